// The install log's lines: time, step and reason, appended in UTF-8.
#include "install_log.h"

#include "kit_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <regex>

// A fixed SYSTEMTIME gives a predictable line: each field is zero-padded (month 3 becomes "03",
// minute 5 becomes "05"), tabs separate time, step and reason, and CRLF ends it.
TEST(InstallLog, LineIsTimeStepAndReasonSeparatedByTabs)
{
    SYSTEMTIME time = {};
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 7;
    time.wHour = 9;
    time.wMinute = 5;
    time.wSecond = 1;
    EXPECT_EQ(InstallLogLine(time, {L"写入卸载项", L"错误 5：拒绝访问。"}),
              L"2026-03-07 09:05:01\t写入卸载项\t错误 5：拒绝访问。\r\n");
}

TEST(InstallLog, ReasonGivesTheCodeAndTheSystemsMessageOnOneLine)
{
    // The Win32 code is expected in decimal ("5"); the HRESULT is expected in hexadecimal
    // ("0x80070005").
    for (DWORD code : {static_cast<DWORD>(ERROR_ACCESS_DENIED), static_cast<DWORD>(E_ACCESSDENIED)}) {
        const std::wstring reason = FailureReason(code);
        const std::wstring number = code == ERROR_ACCESS_DENIED ? L"5" : L"0x80070005";
        // The prefix is "错误 " plus a full-width colon, four characters besides the number; for
        // code 5 that is five characters.
        EXPECT_EQ(reason.substr(0, 4 + number.size()), L"错误 " + number + L"：") << ToUtf8(reason);
        EXPECT_GT(reason.size(), 4 + number.size()) << "no message";
        // With no CR or LF, the system's message keeps each reason on one log line.
        EXPECT_EQ(reason.find_first_of(L"\r\n"), std::wstring::npos) << ToUtf8(reason);
    }
}

TEST(InstallLog, LinesAreAppendedInUtf8)
{
    ScopedTempFolder product(L"install log");
    ASSERT_TRUE(AppendInstallLog(product.Path(), {L"写入卸载项", L"错误 5：拒绝访问。"}));
    ASSERT_TRUE(AppendInstallLog(product.Path(), {L"创建开始菜单快捷方式", L"错误 0x80070005：拒绝访问。"}));
    const std::vector<std::wstring> lines = LogLines(product / L"install.log");
    ASSERT_EQ(lines.size(), 2u);
    // The clock is not fixed here, so only the time's shape is matched.
    const std::wregex timed(L"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t(.*)");
    std::wsmatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, timed)) << ToUtf8(lines[0]);
    EXPECT_EQ(match[1].str(), L"写入卸载项\t错误 5：拒绝访问。");
    ASSERT_TRUE(std::regex_match(lines[1], match, timed)) << ToUtf8(lines[1]);
    EXPECT_EQ(match[1].str(), L"创建开始菜单快捷方式\t错误 0x80070005：拒绝访问。");
}

TEST(InstallLog, FolderThatIsNotThereIsAFailureNotACrash)
{
    ScopedTempFolder temp(L"install log");
    EXPECT_FALSE(AppendInstallLog(temp / L"missing", {L"写入卸载项", L"x"}));
}
