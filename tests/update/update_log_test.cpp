// update.log, the support log beside the updater: one line per call, and no
// more than about its last 64 KiB kept, cut at a line start.
#include "test_files.h"
#include "update/update_log.h"

#include <gtest/gtest.h>

#include <string>

TEST(UpdateLog, AppendsOneTimedLinePerCall)
{
    ScopedTempFolder folder(L"log");
    AppendUpdateLog(folder.Path(), "start", "signed packages only");
    AppendUpdateLog(folder.Path(), "install", "refused", "release 41 is older than the installed 42");
    const std::string log = ReadFileBytes(folder / L"update.log");
    const size_t end = log.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    // "yyyy-mm-dd hh:mm:ss " before each line's text.
    EXPECT_EQ(log.substr(20, end - 20), "start signed packages only");
    EXPECT_EQ(log[4], '-');
    EXPECT_EQ(log[13], ':');
    EXPECT_EQ(log.substr(end + 2 + 20),
              "install refused: release 41 is older than the installed 42\r\n");
}

TEST(UpdateLog, KeepsOnlyItsLastLinesOnceItGrowsPast64KiB)
{
    ScopedTempFolder folder(L"log");
    std::string old;
    for (int i = 0; old.size() < 70 * 1024; ++i)
        old += "2026-01-01 00:00:00 download done: line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(WriteFileBytes(folder / L"update.log", old));
    AppendUpdateLog(folder.Path(), "install", "done", "release 2");
    const std::string log = ReadFileBytes(folder / L"update.log");
    const std::string last = "install done: release 2\r\n";
    EXPECT_LE(log.size(), 64u * 1024);
    EXPECT_GE(log.size(), 40u * 1024);
    ASSERT_GT(log.size(), last.size() + 20);
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
    // What is kept of the old lines is their end, from a line start.
    const std::string kept = log.substr(0, log.size() - last.size() - 20);
    EXPECT_EQ(old.substr(old.size() - kept.size()), kept);
    EXPECT_EQ(kept.compare(0, 20, "2026-01-01 00:00:00 "), 0) << kept.substr(0, 40);
}
