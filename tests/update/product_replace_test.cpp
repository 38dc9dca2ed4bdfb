// Replacing the product folder's files: what the copy overwrites is moved
// aside first, a copy that is not whole is undone, and the folder ends
// either wholly new or byte for byte as it was; and the recovery of a
// replace whose process ended at any step.
#include "child_process.h"
#include "kit_fixture.h"
#include "test_files.h"
#include "update/folder_tree.h"
#include "update/product_replace.h"
#include "update/replace_recovery.h"
#include "update/running_product.h"
#include "update/updater_start.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>

namespace {

// Every file and folder below a folder: path, then "<folder>" or the file's
// attributes and bytes.
std::map<std::wstring, std::string> TreeState(const std::wstring& folder,
                                              const std::wstring& relative = L"")
{
    std::map<std::wstring, std::string> state;
    const std::wstring here = relative.empty() ? folder : folder + L"\\" + relative;
    for (const std::wstring& name : FolderEntries(here)) {
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        const DWORD attributes = GetFileAttributesW((folder + L"\\" + path).c_str());
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            state[path] = "<folder>";
            for (const auto& below : TreeState(folder, path))
                state.insert(below);
        } else {
            state[path] = std::to_string(attributes & FILE_ATTRIBUTE_READONLY) + ":" +
                          ReadFileBytes(folder + L"\\" + path);
        }
    }
    return state;
}

uint32_t Crc(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                       reinterpret_cast<const Bytef*>(bytes.data()),
                                       static_cast<uInt>(bytes.size())));
}

// A file that another program holds open without sharing.
class HeldOpen {
public:
    explicit HeldOpen(const std::wstring& path)
        : m_file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {
        EXPECT_NE(m_file, INVALID_HANDLE_VALUE) << ToUtf8(path);
    }
    ~HeldOpen() { CloseHandle(m_file); }

private:
    HANDLE m_file;
};

// An installed product, and a package that replaces two of its files (one
// of them read-only), leaves one alone and adds a folder tree.
class ProductReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write(L"Morvane.exe", "version 1");
        Write(L"keep.txt", "the user's");
        Write(L"mainSkin\\resource.xml", "<old/>");
        Write(L"readonly.dat", "old, read-only");
        SetFileAttributesW((m_product / L"readonly.dat").c_str(), FILE_ATTRIBUTE_READONLY);
        Package(L"Morvane.exe", "version 2, longer");
        Package(L"mainSkin\\resource.xml", "<new/>");
        Package(L"readonly.dat", "new");
        PackageFolder(L"data");
        Package(L"data\\deep\\notes.txt", "notes");
        PackageFolder(L"empty");
        m_before = TreeState(m_product.Path());
    }

    void Write(const std::wstring& name, const std::string& bytes)
    {
        CreateFolders(m_product.Path() + L"\\" + name.substr(0, name.find_last_of(L'\\') + 1));
        ASSERT_TRUE(WriteFileBytes(m_product / name, bytes));
    }
    void Package(const std::wstring& name, const std::string& bytes)
    {
        m_package.push_back({name, false, bytes.size(), Crc(bytes)});
        m_contents[name] = bytes;
    }
    void PackageFolder(const std::wstring& name) { m_package.push_back({name, true, 0, 0}); }

    // What Xcopy does: every folder and file of the package written in place.
    void Copy()
    {
        for (const PackageItem& item : m_package) {
            if (item.folder)
                CreateFolders(m_product / item.name);
            else
                Write(item.name, m_contents[item.name]);
        }
    }
    CProductReplace Replace(ReplaceSeam seam = {})
    {
        return CProductReplace(m_product.Path(), m_product / L"skin", m_package, m_updater,
                               std::move(seam));
    }
    std::vector<std::wstring> Backups() const
    {
        std::vector<std::wstring> found;
        for (const std::wstring& name : FolderEntries(m_product.Path())) {
            if (name.compare(0, 13, L"update.backup") == 0)
                found.push_back(name);
        }
        return found;
    }

    ScopedTempFolder m_product{L"product"};
    std::wstring m_updater = m_product / L"update.exe";
    std::vector<PackageItem> m_package;
    std::map<std::wstring, std::string> m_contents;
    std::map<std::wstring, std::string> m_before;
};

}  // namespace

TEST_F(ProductReplace, AWholeCopyKeepsTheNewFilesAndDropsTheBackup)
{
    CProductReplace replace = Replace();
    ASSERT_TRUE(replace.Prepare());
    // Before the copy, what it will overwrite has moved aside.
    EXPECT_FALSE(FileExists(m_product / L"Morvane.exe"));
    EXPECT_EQ(ReadFileBytes(replace.BackupFolder() + L"\\mainSkin\\resource.xml"), "<old/>");
    Copy();
    EXPECT_EQ(replace.Finish(true), ReplaceOutcome::Replaced);

    std::map<std::wstring, std::string> after = TreeState(m_product.Path());
    EXPECT_EQ(after[L"Morvane.exe"], "0:version 2, longer");
    EXPECT_EQ(after[L"readonly.dat"], "0:new");
    EXPECT_EQ(after[L"data\\deep\\notes.txt"], "0:notes");
    EXPECT_EQ(after[L"empty"], "<folder>");
    EXPECT_EQ(after[L"keep.txt"], "0:the user's");
    EXPECT_TRUE(Backups().empty());
}

TEST_F(ProductReplace, ACopyThatIsNotWholePutsEverythingBack)
{
    enum class Fault { ExitCode, NoCopy, FileMissing, SameSizeOtherBytes, OtherSize, FolderMissing };
    for (Fault fault : {Fault::ExitCode, Fault::NoCopy, Fault::FileMissing,
                        Fault::SameSizeOtherBytes, Fault::OtherSize, Fault::FolderMissing}) {
        SCOPED_TRACE(static_cast<int>(fault));
        CProductReplace replace = Replace();
        ASSERT_TRUE(replace.Prepare());
        if (fault != Fault::NoCopy)
            Copy();
        if (fault == Fault::FileMissing)
            DeleteFileW((m_product / L"data\\deep\\notes.txt").c_str());
        if (fault == Fault::SameSizeOtherBytes)
            Write(L"mainSkin\\resource.xml", "<odd/>");
        if (fault == Fault::OtherSize)
            Write(L"Morvane.exe", "version 2");
        if (fault == Fault::FolderMissing)
            RemoveDirectoryW((m_product / L"empty").c_str());
        EXPECT_EQ(replace.Finish(fault != Fault::ExitCode), ReplaceOutcome::Restored);
        EXPECT_EQ(TreeState(m_product.Path()), m_before);
    }
}

TEST_F(ProductReplace, AFileHeldOpenStopsItBeforeAnythingIsCopied)
{
    // Moved in package order: Morvane.exe goes aside first, then the held
    // file refuses, and Morvane.exe comes back.
    CProductReplace replace = Replace();
    {
        HeldOpen held(m_product / L"readonly.dat");
        EXPECT_FALSE(replace.Prepare());
    }
    EXPECT_EQ(replace.Outcome(), ReplaceOutcome::Restored);
    EXPECT_EQ(TreeState(m_product.Path()), m_before);
}

TEST_F(ProductReplace, AFolderWhereThePackageHasAFileIsNotReplaced)
{
    CreateFolders(m_product / L"notes");
    Package(L"notes", "a file where a folder is");
    m_before = TreeState(m_product.Path());
    CProductReplace replace = Replace();
    EXPECT_FALSE(replace.Prepare());
    EXPECT_EQ(replace.Outcome(), ReplaceOutcome::Restored);
    EXPECT_EQ(TreeState(m_product.Path()), m_before);
}

// The running updater is renamed aside and a copy of it takes its name, so
// the folder always holds a startable updater; the package's one then
// overwrites the copy.
TEST_F(ProductReplace, TheUpdatersOwnFileIsRenamedAndACopyTakesItsPlace)
{
    Write(L"update.exe", "running updater");
    m_before = TreeState(m_product.Path());
    Package(L"UPDATE.EXE", "new updater");  // names compare without case

    CProductReplace failing = Replace();
    ASSERT_TRUE(failing.Prepare());
    EXPECT_EQ(ReadFileBytes(m_product / L"update.exe.old"), "running updater");
    EXPECT_EQ(ReadFileBytes(m_product / L"update.exe"), "running updater");
    Copy();
    EXPECT_EQ(failing.Finish(false), ReplaceOutcome::Restored);
    EXPECT_EQ(TreeState(m_product.Path()), m_before);

    CProductReplace replace = Replace();
    ASSERT_TRUE(replace.Prepare());
    Copy();
    EXPECT_EQ(replace.Finish(true), ReplaceOutcome::Replaced);
    EXPECT_EQ(ReadFileBytes(m_product / L"update.exe"), "new updater");
    // Not running here, the old image went with the rest.
    EXPECT_FALSE(FileExists(m_product / L"update.exe.old"));
    EXPECT_FALSE(FileExists(JournalPath(m_product.Path())));

    // A second click of the same run: the running image is "update.exe.old"
    // now, which cannot go, so the updater goes aside under a number.
    ASSERT_TRUE(WriteFileBytes(m_product / L"update.exe.old", "running updater"));
    {
        HeldOpen running(m_product / L"update.exe.old");
        CProductReplace again = Replace();
        ASSERT_TRUE(again.Prepare());
        EXPECT_EQ(ReadFileBytes(m_product / L"update.exe.old.1"), "new updater");
        Copy();
        EXPECT_EQ(again.Finish(true), ReplaceOutcome::Replaced);
    }
    EXPECT_FALSE(FileExists(m_product / L"update.exe.old.1"));
    EXPECT_EQ(ReadFileBytes(m_product / L"update.exe.old"), "running updater");
}

TEST_F(ProductReplace, ARestoreThatCannotCompleteKeepsTheBackup)
{
    CProductReplace replace = Replace();
    ASSERT_TRUE(replace.Prepare());
    Copy();
    {
        HeldOpen held(m_product / L"Morvane.exe");  // the new one cannot be replaced now
        EXPECT_EQ(replace.Finish(false), ReplaceOutcome::RestoreFailed);
    }
    ASSERT_EQ(Backups().size(), 1u);
    EXPECT_EQ(ReadFileBytes(m_product / (Backups()[0] + L"\\Morvane.exe")), "version 1");
    // What could go back, did; the journal stays for the next start, which
    // then completes it.
    EXPECT_EQ(ReadFileBytes(m_product / L"mainSkin\\resource.xml"), "<old/>");
    EXPECT_FALSE(FolderExists(m_product / L"data"));
    EXPECT_TRUE(FileExists(JournalPath(m_product.Path())));
    {
        HeldOpen held(m_product / L"Morvane.exe");
        EXPECT_EQ(RecoverInterruptedReplace(m_product.Path(), L""), Recovery::Incomplete);
        EXPECT_EQ(ReadFileBytes(m_product / (Backups()[0] + L"\\Morvane.exe")), "version 1");
    }
    EXPECT_EQ(RecoverInterruptedReplace(m_product.Path(), L""), Recovery::RolledBack);
    EXPECT_EQ(TreeState(m_product.Path()), m_before);
}

// Each start that finds a cut-off update says in the updater's log what it
// did: support reads there why a product went back to its old version.
TEST_F(ProductReplace, EachRecoveryThatActsIsWrittenToTheLog)
{
    {
        CProductReplace replace = Replace();
        ASSERT_TRUE(replace.Prepare());
        Copy();
    }  // the process ends before the copy is verified
    {
        HeldOpen held(m_product / L"Morvane.exe");
        EXPECT_EQ(RecoverProductFolder(m_product.Path(), L""), Recovery::Incomplete);
    }
    EXPECT_EQ(RecoverProductFolder(m_product.Path(), L""), Recovery::RolledBack);
    EXPECT_EQ(RecoverProductFolder(m_product.Path(), L""), Recovery::NothingPending);
    const std::string log = ReadFileBytes(m_product / L"update.log");
    const size_t failed = log.find(" recovery failed: ");
    const size_t rolledBack = log.find(" recovery rolled back: ");
    ASSERT_NE(failed, std::string::npos) << log;
    ASSERT_NE(rolledBack, std::string::npos) << log;
    EXPECT_LT(failed, rolledBack);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

TEST_F(ProductReplace, AnEarlierBackupIsNeverTouched)
{
    Write(L"update.backup\\Morvane.exe", "the only good copy");
    Package(L"update.backup.1\\x.txt", "the package uses this name");
    m_before = TreeState(m_product.Path());
    for (bool copySucceeds : {false, true}) {
        CProductReplace replace = Replace();
        ASSERT_TRUE(replace.Prepare());
        EXPECT_EQ(replace.BackupFolder(), m_product / L"update.backup.2");
        Copy();
        replace.Finish(copySucceeds);
        EXPECT_EQ(ReadFileBytes(m_product / L"update.backup\\Morvane.exe"), "the only good copy");
    }
    EXPECT_FALSE(FolderExists(m_product / L"update.backup.2"));
}

// Where a replace stops, as if its process had ended there: at a step
// boundary reached for the given time, or, with the replace prepared, with
// the copy done up to the given share of the package's items.
struct StopCase {
    const char* name;
    ReplaceStep step;
    int occurrence;        // 0: the replace is not stopped at a step
    int copiedOf4;         // quarters of the package copied before the stop
    bool finished;         // Finish(true) runs and stops at `step`
    bool newVersionStays;  // the copy was verified
};

const StopCase kStops[] = {
    {"AfterTheJournal", ReplaceStep::JournalWritten, 1, 0, false, false},
    {"AfterTheUpdatersCopy", ReplaceStep::UpdaterCopied, 1, 0, false, false},
    {"AfterTheUpdaterWasReplaced", ReplaceStep::UpdaterReplaced, 1, 0, false, false},
    {"AfterTheFirstMoveAside", ReplaceStep::FileMovedAside, 1, 0, false, false},
    {"AfterTheSecondMoveAside", ReplaceStep::FileMovedAside, 2, 0, false, false},
    {"AfterTheLastMoveAside", ReplaceStep::FileMovedAside, 3, 0, false, false},
    {"BeforeTheCopy", ReplaceStep::JournalWritten, 0, 0, false, false},
    {"MidCopy", ReplaceStep::JournalWritten, 0, 2, false, false},
    {"AfterTheCopy", ReplaceStep::JournalWritten, 0, 4, false, false},
    {"AfterVerification", ReplaceStep::CopyVerified, 1, 4, true, true},
    {"AfterTheBackupWasRemoved", ReplaceStep::BackupRemoved, 1, 4, true, true},
    {"AfterTheStagingFolderWasRemoved", ReplaceStep::StagingRemoved, 1, 4, true, true},
};

class InterruptedReplace : public ProductReplace, public ::testing::WithParamInterface<StopCase> {
protected:
    // The package also brings the updater and the uninstaller, and the
    // folder holds the user's own files, one inside a folder of the kit.
    void SetUp() override
    {
        ProductReplace::SetUp();
        Write(L"update.exe", "updater 1");
        Write(L"uninstall.exe", "uninstaller 1");
        Write(L"mainSkin\\mine.png", "the user's picture");
        Package(L"update.exe", "updater 2");
        Package(L"uninstall.exe", "uninstaller 2");
        m_before = TreeState(m_product.Path());
        // The unpacked package, which the replace removes with its backup.
        for (const auto& file : m_contents) {
            const std::wstring path = m_product / (L"skin\\" + file.first);
            CreateFolders(path.substr(0, path.find_last_of(L'\\')));
            ASSERT_TRUE(WriteFileBytes(path, file.second));
        }
    }

    std::map<std::wstring, std::string> NewVersion() const
    {
        std::map<std::wstring, std::string> state = m_before;
        for (const PackageItem& item : m_package) {
            const std::wstring folder = item.folder ? item.name : item.name.substr(0, item.name.find_last_of(L'\\') + 1);
            for (size_t at = folder.find(L'\\'); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
                state[folder.substr(0, at)] = "<folder>";
            if (item.folder)
                state[item.name] = "<folder>";
            else
                state[item.name] = "0:" + m_contents.at(item.name);
        }
        return state;
    }

    void CopyQuarters(int quarters)
    {
        const size_t count = m_package.size() * quarters / 4;
        for (size_t i = 0; i < count; ++i) {
            const PackageItem& item = m_package[i];
            if (item.folder)
                CreateFolders(m_product / item.name);
            else
                Write(item.name, m_contents[item.name]);
        }
    }
};

TEST_P(InterruptedReplace, TheNextStartLeavesTheOldOrTheVerifiedNewVersionWhole)
{
    const StopCase& stop = GetParam();
    int reached = 0;
    bool stopped = false;
    ReplaceSeam seam = [&](ReplaceStep step) {
        if (stop.occurrence == 0 || step != stop.step || ++reached != stop.occurrence)
            return true;
        // Whatever step it stops at, the folder has a startable updater.
        EXPECT_FALSE(ReadFileBytes(m_updater).empty()) << "no update.exe";
        stopped = true;
        return false;
    };
    {
        CProductReplace replace = Replace(seam);
        const bool prepared = replace.Prepare();
        EXPECT_EQ(prepared, stop.occurrence == 0 || stop.finished);
        if (prepared) {
            CopyQuarters(stop.copiedOf4);
            if (stop.finished) {
                EXPECT_EQ(replace.Finish(true), ReplaceOutcome::Interrupted);
            }
        }
        EXPECT_EQ(stopped, stop.occurrence != 0);
        EXPECT_TRUE(FileExists(JournalPath(m_product.Path())));
    }  // the process ends

    EXPECT_EQ(RecoverInterruptedReplace(m_product.Path(), m_product / L"uninstall.exe"),
              stop.newVersionStays ? Recovery::Completed : Recovery::RolledBack);
    EXPECT_EQ(TreeState(m_product.Path()), stop.newVersionStays ? NewVersion() : m_before);
    // Nothing of the replace is left, so a second start finds nothing to do.
    EXPECT_EQ(RecoverInterruptedReplace(m_product.Path(), L""), Recovery::NothingPending);
    EXPECT_EQ(TreeState(m_product.Path()), stop.newVersionStays ? NewVersion() : m_before);
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedReplace, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// A journal is read only whole, and one that names a place outside the
// product folder is never acted on.
TEST_F(ProductReplace, AJournalThatIsCutShortOrPointsOutsideIsNotActedOn)
{
    ScopedTempFolder outside(L"outside");
    ASSERT_TRUE(WriteFileBytes(outside / L"victim.txt", "keep me"));
    const std::string head = "morvane replace journal 1\nstate unverified\nbackup update.backup\n"
                             "staging skin\n";
    const std::string journals[] = {
        head,                                             // cut short
        head + "added ..\\..\\victim.txt\nend\n",         // climbs out
        head + "added " + ToUtf8(outside / L"victim.txt") + "\nend\n",  // a full path
        head + "moved a:b\nend\n",                        // a stream
        "morvane replace journal 1\nstate unverified\nbackup ..\nstaging skin\nend\n",
        head + "end\ntrailing\n",
        std::string("\xff\xfe") + head + "end\n",
    };
    for (const std::string& journal : journals) {
        SCOPED_TRACE(journal);
        ASSERT_TRUE(WriteFileBytes(JournalPath(m_product.Path()), journal));
        EXPECT_EQ(RecoverInterruptedReplace(m_product.Path(), L""), Recovery::Incomplete);
        EXPECT_TRUE(FileExists(JournalPath(m_product.Path())));
        EXPECT_EQ(TreeState(m_product.Path()).size(), m_before.size() + 1);
        EXPECT_EQ(ReadFileBytes(outside / L"victim.txt"), "keep me");
    }
}

// Without a journal, what updaters before it left goes: every backup, the
// renamed updater, its copy, a journal never put in place, an unpacked
// package; the user's look-alikes stay.
TEST_F(ProductReplace, LeftoversOfEarlierUpdatersGo)
{
    for (const wchar_t* name : {L"update.backup\\Morvane.exe", L"update.backup.1\\a\\b.txt",
                                L"update.exe.old", L"update.exe.old.3", L"update.exe.new",
                                L"update.journal.new", L"skin\\data\\notes.txt"})
        Write(name, "left over");
    for (const wchar_t* name : {L"update.backup.old\\notes.txt", L"update.backups\\x.txt",
                                L"update.exe.older"})
        Write(name, "the user's");
    std::map<std::wstring, std::string> expected = TreeState(m_product.Path());
    for (const wchar_t* name : {L"update.backup", L"update.backup\\Morvane.exe", L"update.backup.1",
                                L"update.backup.1\\a", L"update.backup.1\\a\\b.txt", L"update.exe.old",
                                L"update.exe.old.3", L"update.exe.new", L"update.journal.new",
                                L"skin", L"skin\\data", L"skin\\data\\notes.txt"})
        expected.erase(name);
    EXPECT_EQ(RecoverInterruptedReplace(m_product.Path(), L""), Recovery::NothingPending);
    EXPECT_EQ(TreeState(m_product.Path()), expected);
}

TEST(FolderTree, RemovesReadOnlyFilesAndNestedFolders)
{
    ScopedTempFolder temp(L"tree");
    const std::wstring root = temp / L"skin";
    CreateFolders(root + L"\\a\\b\\c");
    ASSERT_TRUE(WriteFileBytes(root + L"\\a\\b\\c\\f.txt", "x"));
    ASSERT_TRUE(WriteFileBytes(root + L"\\top.txt", "y"));
    SetFileAttributesW((root + L"\\top.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(RemoveFolderTree(root));
    EXPECT_FALSE(FolderExists(root));
    EXPECT_TRUE(RemoveFolderTree(root));  // nothing there is no failure
    ASSERT_TRUE(WriteFileBytes(temp / L"file", "z"));
    EXPECT_FALSE(RemoveFolderTree(temp / L"file"));  // a file is no folder tree
    EXPECT_TRUE(FileExists(temp / L"file"));
}

TEST(RunningProduct, WaitsOnlyForTheProgramFoldersOwnImage)
{
    ScopedTempFolder product(L"product");
    ScopedTempFolder elsewhere(L"elsewhere");
    ASSERT_TRUE(CopyFileTo(BinFile(L"Morvane.exe"), product / L"Morvane.exe"));
    ChildProcess running;
    ASSERT_TRUE(running.Start(product / L"Morvane.exe", L""));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(product / L"Morvane.log"); }, kStepWaitMs));

    EXPECT_TRUE(WaitUntilImageFree(elsewhere / L"Morvane.exe", 0));
    EXPECT_FALSE(WaitUntilImageFree(product / L"Morvane.exe", 100));
    EXPECT_TRUE(running.IsRunning());

    EXPECT_TRUE(StopProduct(product.Path(), kStepWaitMs));
    EXPECT_TRUE(running.WaitForExit(0));
}
