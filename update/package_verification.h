#pragma once
// What a signed package must pass before anything of it is unpacked: the
// signature record at its end, an end no zip reader can read two ways, the
// signature over the archive, the release number and the manifest's hash,
// a manifest of this product and release, and a release number not below
// the installed one (an equal one installs: a repair).
#include "package_manifest.h"
#include "package_signature.h"

#include <cstdint>
#include <string>

// False with the reason ("signature missing", "release 41 is older than the
// installed 42", ...) for the log.
bool VerifyPackage(HANDLE package, const UpdatePublicKey& key, uint32_t installedRelease,
                   PackageManifest& manifest, std::string& reason);

// False, with the reason, for a release below the installed one.
bool ReleaseNotOlder(uint32_t release, uint32_t installedRelease, std::string& reason);
