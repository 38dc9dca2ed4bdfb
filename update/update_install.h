#pragma once
// Installing the downloaded package over the program folder: unpacking and
// checking it, stopping the product, moving aside what the copy will
// overwrite, the Xcopy, and checking or undoing what it did. No toolkit:
// each step may take long on a slow disk, so the window runs them off its
// thread (background_step.h) and shows what they return.
#include "archive/package_unpacker.h"
#include "common/scoped_handle.h"
#include "package_manifest.h"
#include "package_signature.h"
#include "product_lock.h"
#include "product_replace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "Xcopy " + quoted unpack folder + two blanks + quoted program folder + two
// blanks + "/e /i /h /y": every subfolder, empty ones too (/e), the target
// taken as a folder (/i), hidden and system files (/h), no overwrite prompt (/y).
std::string BuildXcopyCommand(const std::string& unpackFolder, const std::string& programFolder);

// How the start of an install ended.
enum class InstallStart {
    CopyStarted,     // the old files are aside and the copy runs
    EarlierFailed,   // the replace of the click before failed when it was checked (Outcome())
    FolderNotWhole,  // a replace cut off before could not be finished or undone
    Refused,         // the package failed a check; nothing was stopped or changed
    NotMovedAside,   // a file of the product could not be moved aside (Outcome())
};

class UpdateInstall {
public:
    // lock: the product folder's, handed to the copy; seam: tests stop a
    // replace half-way through it.
    UpdateInstall(const ProductLock* lock, ReplaceSeam seam);
    UpdateInstall(const UpdateInstall&) = delete;
    UpdateInstall& operator=(const UpdateInstall&) = delete;

    // Checks the signed package "update.zip" in folder as soon as its
    // download has ended, and keeps it open so that nothing can change it:
    // the next Start unpacks it without reading it twice. One that fails is
    // checked again, and refused with the reason logged, by that Start.
    void CheckPackage(const std::wstring& folder, const UpdatePublicKey& key);

    // The package "update.zip" in folder over folder. With a key, only a
    // package signed with it is taken, checked against its signed manifest,
    // and none of an older release or product than the installed one.
    // A replace still pending from an earlier start is checked first.
    InstallStart Start(const std::wstring& folder, const std::optional<UpdatePublicKey>& key);
    // Once the copy has ended: checks it and keeps or undoes the replace.
    ReplaceOutcome Finish();

    bool CopyRunning() const;
    ReplaceOutcome Outcome() const { return m_outcome; }    // of the last replace checked
    HANDLE CopyProcess() const { return m_copy.Get(); }
    int32_t ArchiveResult() const { return m_unpacker.m_nArchiveResult; }

private:
    // A signed package that passed VerifyPackage, held open since.
    struct CheckedPackage {
        std::wstring folder;
        ScopedHandle held;
        PackageManifest manifest;
    };
    static std::optional<CheckedPackage> Checked(const std::wstring& folder, const UpdatePublicKey& key,
                                                 std::string& reason);
    bool StagePackage(const std::optional<UpdatePublicKey>& key, std::vector<PackageItem>& package,
                      std::string& reason);
    bool PackageIsOlder(const std::optional<UpdatePublicKey>& key) const;
    bool StartReplace(std::vector<PackageItem> package);

    const ProductLock* m_lock;
    ReplaceSeam m_seam;
    std::wstring m_folder;                     // of the install started last
    CPackageUnpacker m_unpacker;               // unpacks "update.zip" and lists what it held
    std::optional<CheckedPackage> m_checked;   // by CheckPackage, until a Start takes it
    std::optional<CProductReplace> m_replace;  // the replace the copy belongs to
    ScopedHandle m_copy;                       // the Xcopy over the product, until it is checked
    uint32_t m_packageRelease = 0;             // of the signed package being installed
    ReplaceOutcome m_outcome = ReplaceOutcome::Replaced;
};
