/*
 * Runs the signature check, reads the manifest located by the signed record, then requires this
 * product's name, the signed release number and a release not below the installed one; the first
 * failure leaves its reason.
 */
#include "package_verification.h"

namespace {

const wchar_t kProduct[] = L"Morvane";

}  // namespace

bool VerifyPackage(HANDLE package, const UpdatePublicKey& key, uint32_t installedRelease,
                   PackageManifest& manifest, std::string& reason)
{
    PackageRecord record;
    if (CheckPackageSignature(package, key, record, reason) != SignatureCheck::Valid ||
        !ReadManifest(package, record, manifest, reason))
        return false;
    if (manifest.product != kProduct) {
        reason = "manifest: a package of " + NameForLog(manifest.product);
        return false;
    }
    if (manifest.release != record.release) {
        reason = "manifest: its release number is not the signed one";
        return false;
    }
    // An equal release passes: 42 over installed 42 returns true, 41 fails.
    return ReleaseNotOlder(record.release, installedRelease, reason);
}

bool ReleaseNotOlder(uint32_t release, uint32_t installedRelease, std::string& reason)
{
    if (release >= installedRelease)
        return true;
    reason = "release " + std::to_string(release) + " is older than the installed " +
             std::to_string(installedRelease);
    return false;
}
