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
    if (record.release < installedRelease) {
        reason = "release " + std::to_string(record.release) + " is older than the installed " +
                 std::to_string(installedRelease);
        return false;
    }
    return true;
}
