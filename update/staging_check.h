#pragma once
// The staging folder against the signed manifest, after unpacking and before
// the product is stopped or anything is moved: whatever a zip reader made of
// the package, only what the publisher signed may reach the product.
#include "archive/package_unpacker.h"
#include "package_manifest.h"

#include <string>
#include <vector>

// True when the folder holds exactly the manifest's files and folders and
// nothing else, each file with the manifest's size and with the SHA-256 that
// its unpacking computed (written); otherwise false, with the first
// difference as the reason.
bool StagingMatchesManifest(const std::wstring& folder, const PackageManifest& manifest,
                            const std::vector<UnpackedFile>& written, std::string& reason);
