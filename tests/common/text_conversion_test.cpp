/*
 * Checks the conversions between int, the ANSI code page the process was started with, and wide
 * text. The suite runs under code page 1252 by default and again under 936, so the exactness cases
 * give an expected result for each of the two. The lossy conversion is checked against what
 * WideCharToMultiByte itself produces for the same input, not against bytes written out here.
 */
#include "common/text_conversion.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>

TEST(IntToWide, DecimalTextWithoutPaddingOrGrouping)
{
    EXPECT_EQ(IntToWide(0), L"0");
    EXPECT_EQ(IntToWide(-5), L"-5");
    EXPECT_EQ(IntToWide(2147483647), L"2147483647");
    // The most negative int, whose magnitude does not fit in an int, must still come out in full.
    EXPECT_EQ(IntToWide(INT32_MIN), L"-2147483648");
    EXPECT_EQ(IntToWide(1234567), L"1234567");
}

TEST(AnsiToWide, EmptyTextConvertsToEmptyText)
{
    // Starting from non-empty text shows that empty input replaces the output rather than leaving
    // or extending it.
    std::wstring out = L"old";
    EXPECT_TRUE(AnsiToWide("", out));
    EXPECT_EQ(out, L"");
}

TEST(AnsiToWide, RoundTripsPlainPath)
{
    std::wstring wide;
    ASSERT_TRUE(AnsiToWide("C:\\Program Files (x86)\\Vemora", wide));
    EXPECT_EQ(wide, L"C:\\Program Files (x86)\\Vemora");
    std::string ansi;
    ASSERT_TRUE(WideToAnsi(wide, ansi));
    EXPECT_EQ(ansi, "C:\\Program Files (x86)\\Vemora");
}

TEST(WideToAnsi, CharacterOutsideTheCodePageBecomesTheDefaultCharacter)
{
    // U+10348 (a surrogate pair) exists in no ANSI code page, 936 included.
    std::string out;
    // The lossy conversion still reports success even though one character cannot be represented.
    ASSERT_TRUE(WideToAnsi(L"a\xD800\xDF48z", out));
    BOOL usedDefault = FALSE;
    char expected[16] = {};
    // A length of -1 converts the terminator too, so expected ends in a zero and compares as a C
    // string; usedDefault proves the code page really had to substitute something.
    WideCharToMultiByte(CP_ACP, 0, L"a\xD800\xDF48z", -1, expected, sizeof expected, nullptr,
                        &usedDefault);
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.front(), 'a');
    EXPECT_EQ(out.back(), 'z');
    // The substitute lands between the two kept letters as at least one question mark.
    EXPECT_NE(out.find('?'), std::string::npos);
}

namespace {

// One text, with whether each of the two run code pages can hold it exactly.
struct ExactCase {
    const char* name;
    const wchar_t* text;
    bool fitsIn1252;
    bool fitsIn936;
};
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class WideToAnsiExactly : public testing::TestWithParam<ExactCase> {};

}  // namespace

// What the default run's code page (1252) and the code page 936 run hold.
TEST_P(WideToAnsiExactly, RefusesWhatTheCodePageWouldReplace)
{
    // Only the two code pages the suite is run under have expectations; any other stops the case.
    const UINT codePage = GetACP();
    ASSERT_TRUE(codePage == 1252 || codePage == 936) << "code page " << codePage;
    const bool fits = codePage == 1252 ? GetParam().fitsIn1252 : GetParam().fitsIn936;
    // A marker value: a refused conversion must leave the output exactly as it found it.
    std::string out = "untouched";
    EXPECT_EQ(WideToAnsiExact(GetParam().text, out), fits);
    if (fits) {
        std::wstring back;
        // Fitting means exact: converting the bytes back must give the original wide text.
        ASSERT_TRUE(AnsiToWide(out, back));
        EXPECT_EQ(back, GetParam().text);
    } else {
        EXPECT_EQ(out, "untouched");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WideToAnsiExactly,
    testing::Values(ExactCase{"PlainRoute", L"C:\\Program Files (x86)", true, true},
                    ExactCase{"Empty", L"", true, true},
                    ExactCase{"LatinLetters", L"C:\\Route \x00E9 \x00FC", true, true},
                    ExactCase{"Chinese", L"C:\\\x8DEF\x5F84", false, true},
                    // Not in 1252, where it has the look-alike "a" instead.
                    ExactCase{"LookAlikeOnly", L"C:\\\x0101pps", false, true},
                    ExactCase{"OutsideEveryCodePage", L"C:\\a\xD800\xDF48z", false, false}),
    [](const testing::TestParamInfo<ExactCase>& info) { return info.param.name; });
