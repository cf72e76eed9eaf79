/*
 * Checks the text helpers: ToAscii folds accented letters to plain ASCII and marks anything else
 * with '?', KeepPrintable and KeepDigits filter characters, RemoveChars drops a given set,
 * IsDigits and IsValidEmail validate input. Each test runs a table of inputs and expected results.
 */
#include "common/Text.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(Text, ToAsciiFoldsAccentsAndMarksTheRest)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Ação", "Acao"},
        {"ÁÉÍÓÚ àèìòù âêô ãõ ç Ç ü ñ", "AEIOU aeiou aeo ao c C u n"},
        {"São Paulo - SP", "Sao Paulo - SP"},
        {"ß€", "??"},
        {"a😀b", "a?b"}, // one character outside the BMP gives one '?'
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToAscii(QString::fromUtf8(c.in)), QString(c.out)) << c.in;
    // Already decomposed input folds the same way.
    EXPECT_EQ(ToAscii(QString::fromUtf8("Ação").normalized(QString::NormalizationForm_D)), QString("Acao"));
}

TEST(Text, KeepPrintableAndKeepDigits)
{
    // Without folding, letters outside ASCII, quotes, ampersand, caret, backtick, bar, tilde, tab
    // and newline are dropped while spaces and braces stay; with folding, the accented letter is
    // kept as its plain form.
    EXPECT_EQ(KeepPrintable(QString::fromUtf8("Peça \"A\" & 'B' ^`| {x}~\t\n"), false),
              QString("Pea A  B  {x}"));
    EXPECT_EQ(KeepPrintable(QString::fromUtf8("Peça \"A\""), true), QString("Peca A"));
    // Only ASCII digits are kept; the final non-ASCII digit is dropped.
    EXPECT_EQ(KeepDigits(QString::fromUtf8("12.345.678/0001-90 ٣")), QString("12345678000190"));
    EXPECT_EQ(RemoveChars("12.345-6/7", "./-"), QString("1234567"));
    EXPECT_EQ(RemoveChars("abc", ""), QString("abc"));
}

TEST(Text, IsDigits)
{
    // Empty and blank text count as digits and surrounding spaces are ignored.
    for (const char* yes : {"", "  ", "0123", " 42 "})
        EXPECT_TRUE(IsDigits(yes)) << yes;
    for (const char* no : {"1 2", "12a", "-1", "1,0", "٣"})
        EXPECT_FALSE(IsDigits(QString::fromUtf8(no))) << no;
}

TEST(Text, IsValidEmail)
{
    for (const char* yes : {"ana@ab.cd", "joao.silva@norvex.com.br", "a_b-c@x-y.com", "a@bc.def"})
        EXPECT_TRUE(IsValidEmail(yes)) << yes;
    // Rejected forms include missing parts, spaces, a second at sign, commas or semicolons, and
    // letters outside ASCII.
    const char* no[] = {
        "",           "ana",        "@abc.de",     "ana@a.bc", // only four characters after the at sign
        "ana@abcd.e", "ana@abcde.", "ana@abcdef",  "a na@ab.cd",  "ana@ab.cd ",
        "ana@b@c.de", "ção@ab.cd",  "ana@ab,c.de", "ana;b@ab.cd",
    };
    for (const char* text : no)
        EXPECT_FALSE(IsValidEmail(QString::fromUtf8(text))) << text;
}
