// The setup's flow in process, on a recording UI, where it ends before the
// installer: what the user is told, and that the temporary folder is left
// as it was found.
#include "setup_flow.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

class RecordingUi : public SetupUi {
public:
    void Unpacking(uint64_t, uint64_t) override {}
    void Unpacked() override { ++unpackedCalls; }
    void Tell(const std::wstring& message) override { told.push_back(message); }

    int unpackedCalls = 0;
    std::vector<std::wstring> told;
};

struct EndCase {
    const char* name;
    std::string setupBytes;  // the "downloaded" file
    bool parentThere;        // the temporary folder exists
    std::wstring message;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

const EndCase kEnds[] = {
    {"DamagedDownload", "MZ not a setup at all", true, L"安装包已损坏，请重新下载。"},
    {"NoTemporaryFolder", "MZ", false, L"无法在系统临时文件夹中解压安装文件。请以管理员身份重新运行安装包。"},
};

class SetupEnd : public testing::TestWithParam<EndCase> {};

}  // namespace

TEST_P(SetupEnd, TellsTheUserOnceAndLeavesTheTemporaryFolderAsItWas)
{
    const EndCase& c = GetParam();
    ScopedTempFolder work(L"setup-flow");
    ASSERT_TRUE(WriteFileBytes(work / L"Morvane-Setup.exe", c.setupBytes));
    const std::wstring temp = work / L"temp";
    if (c.parentThere)
        CreateFolders(temp);
    RecordingUi ui;

    EXPECT_EQ(RunSetup(work / L"Morvane-Setup.exe", temp, ui), 1);
    EXPECT_EQ(ui.told, std::vector<std::wstring>{c.message});
    EXPECT_EQ(ui.unpackedCalls, 1);
    EXPECT_EQ(FolderExists(temp), c.parentThere);
    EXPECT_EQ(FolderEntries(temp), std::vector<std::wstring>{});
}

INSTANTIATE_TEST_SUITE_P(Setups, SetupEnd, testing::ValuesIn(kEnds),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });
