// Unpacking the kit appended to the built setup, in process: the folder
// then holds the kit exactly; changed or cut bytes are refused.
#include "payload_unpack.h"

#include "kit_fixture.h"
#include "zip_writer.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

// change edits the whole setup image; programSize is where the appended payload starts.
struct PayloadCase {
    const char* name;
    void (*change)(std::string& bytes, size_t programSize);
    PayloadOutcome outcome;
};

void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

// For a 1000-byte image whose program is 600 bytes this gives 600 + 400 / 2 = 800.
size_t PayloadMiddle(const std::string& bytes, size_t programSize)
{
    return programSize + (bytes.size() - programSize) / 2;
}

const PayloadCase kCases[] = {
    {"AsBuilt", [](std::string&, size_t) {}, PayloadOutcome::Unpacked},
    // Where a signature goes: after everything, padded to 8 bytes.
    {"SignatureLikeDataAfterIt", [](std::string& b, size_t) { b.append(6 + 4096, '\x30'); },
     PayloadOutcome::Unpacked},
    {"FirstHeaderChanged", [](std::string& b, size_t p) { b[p + 8] ^= 0x40; }, PayloadOutcome::Damaged},
    {"ByteInTheMiddleFlipped", [](std::string& b, size_t p) { b[PayloadMiddle(b, p)] ^= 0x01; },
     PayloadOutcome::Damaged},
    {"CutInTheMiddle", [](std::string& b, size_t p) { b.resize(PayloadMiddle(b, p)); }, PayloadOutcome::Damaged},
    {"EndRecordCut", [](std::string& b, size_t) { b.resize(b.size() - 10); }, PayloadOutcome::Damaged},
    {"NoPayload", [](std::string& b, size_t p) { b.resize(p); }, PayloadOutcome::Damaged},
};

class Payload : public testing::TestWithParam<PayloadCase> {};

}  // namespace

TEST_P(Payload, UnpacksTheKitExactlyOrIsRefused)
{
    const PayloadCase& c = GetParam();
    ScopedTempFolder work(L"payload");
    std::string bytes = ReadFileBytes(BinFile(L"Morvane-Setup.exe"));
    // The payload is taken to begin where the plain setup.exe ends; the assertion guards against
    // an image with nothing appended.
    const size_t programSize = ReadFileBytes(BinFile(L"setup.exe")).size();
    ASSERT_GT(bytes.size(), programSize);
    c.change(bytes, programSize);
    ASSERT_TRUE(WriteFileBytes(work / L"setup.exe", bytes));
    CreateFolders(work / L"out");

    // Each progress report is kept; on success the last one must have done equal to total.
    std::vector<std::pair<uint64_t, uint64_t>> steps;
    const PayloadOutcome outcome = UnpackPayload(
        work / L"setup.exe", work / L"out", [&](uint64_t done, uint64_t total) { steps.emplace_back(done, total); });

    EXPECT_EQ(outcome, c.outcome);
    if (c.outcome == PayloadOutcome::Unpacked) {
        // Only unpacked cases compare the output with the built kit; refused cases check the
        // outcome alone.
        EXPECT_EQ(FolderState(work / L"out"), FolderState(BuiltKitFolder()));
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().first, steps.back().second);
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, Payload, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

namespace {

// A kit archive made byte by byte, appended to the setup program as a
// download changed on its way might bring it. A name from the root or with a
// drive is taken below the folder, as the archive reader takes every name.
struct HostileCase {
    const char* name;
    ZipEntryPlan entry;
    PayloadOutcome outcome;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Every entry holds the same short deflated text; fault, when given, changes the plan after that.
ZipEntryPlan Entry(const std::string& name, void (*fault)(ZipEntryPlan&) = nullptr)
{
    ZipEntryPlan plan;
    plan.name = name;
    plan.data = "planted";
    plan.deflate = true;
    if (fault != nullptr)
        fault(plan);
    return plan;
}

// A name climbing out with "../" and a device name are refused; names from the root or with a
// drive are unpacked, and the test below checks they stay inside the output folder.
const HostileCase kHostile[] = {
    {"NameLeavingTheFolder", Entry("../outside.txt"), PayloadOutcome::Damaged},
    {"NameFromTheRoot", Entry("/outside.txt"), PayloadOutcome::Unpacked},
    {"DriveName", Entry("C:/outside.txt"), PayloadOutcome::Unpacked},
    {"DeviceName", Entry("con.txt"), PayloadOutcome::Damaged},
    {"DataNotMatchingItsCrc", Entry("install.exe", [](ZipEntryPlan& p) { p.crcXor = 1; }), PayloadOutcome::Damaged},
    {"CorruptDeflatedData", Entry("install.exe", [](ZipEntryPlan& p) { p.corruptDataByte = 1; }), PayloadOutcome::Damaged},
    {"EncryptedEntry", Entry("install.exe", [](ZipEntryPlan& p) { p.password = "secret"; }), PayloadOutcome::Damaged},
    {"UnreadableMethod", Entry("install.exe", [](ZipEntryPlan& p) { p.methodOverride = 14; }), PayloadOutcome::Damaged},
    {"LocalHeaderDisagreeing", Entry("install.exe", [](ZipEntryPlan& p) { p.badLocalSignature = true; }), PayloadOutcome::Damaged},
};

class HostilePayload : public testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(HostilePayload, IsRefusedOrStaysInItsFolder)
{
    ScopedTempFolder work(L"hostile-payload");
    // A valid first entry is followed by the case's entry, so a refusal must come from the second
    // one.
    const std::string bytes = ReadFileBytes(BinFile(L"setup.exe")) +
                              BuildZip({Entry("Vemora/readme.txt"), GetParam().entry});
    ASSERT_TRUE(WriteFileBytes(work / L"setup.exe", bytes));
    // The output sits inside nest, so an entry that climbs one level would land in nest and be
    // caught by the entry check below.
    CreateFolders(work / L"nest\\out");

    EXPECT_EQ(UnpackPayload(work / L"setup.exe", work / L"nest\\out", nullptr), GetParam().outcome);
    EXPECT_EQ(FolderEntries(work / L"nest"), std::vector<std::wstring>{L"out"});
    // Several hostile entries are named install.exe; a refused one must leave no such file.
    EXPECT_FALSE(FileExists(work / L"nest\\out\\install.exe"));
    EXPECT_FALSE(FileExists(L"C:\\outside.txt"));
}

INSTANTIATE_TEST_SUITE_P(Setups, HostilePayload, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });
