/*
 * Table-driven checks of the Brazilian number helpers: parsing with ',' as the decimal mark and
 * '.' for thousands, integer parsing, formatting with rounding, reformatting of decimal text, date
 * normalization against a reference year, and key filters for input fields. Rejected text raises
 * ConversionError with a Portuguese message.
 */
#include "common/Numbers.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(Numbers, ParseNumberReadsBrazilianText)
{
    // Blank text reads as 0 and dots are dropped wherever they stand, so "1.2.3,4" is 123.4. An
    // exponent may follow the comma, as in "1,5E3" = 1500.
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        {"1.234,5", 1234.5},    {"", 0},          {"   ", 0},
        {" 12 ", 12},           {"-0,25", -0.25}, {"+3", 3},
        {"1.234.567", 1234567}, {",5", 0.5},      {"7,", 7},
        {"1,5E3", 1500},        {"0,1", 0.1},     {"1.2.3,4", 123.4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Numbers, MalformedNumbersThrowAPortugueseMessage)
{
    // Rejected inputs include two commas, an inner space, a doubled sign, an overflow, the words
    // inf and nan, a hex prefix and a lone comma. The message quotes the original text.
    for (const char* text : {"abc", "1,2,3", "12a", "1 2", "--1", "1e999", "inf", "nan", "0x10", ","}) {
        try {
            ParseNumber(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), QString("'%1' não é um número válido").arg(text));
        }
    }
}

// Typed numbers are read one way: a dot only ever separates thousands.
TEST(Numbers, ParseTypedNumberReadsOnlyTheBrazilianWay)
{
    // A dot must start a group of exactly three digits. The second list therefore rejects "1.5",
    // "1.00", "12.3456", ".5", a trailing dot, and "1,000.5" with the comma before the dot.
    const std::pair<const char*, double> read[] = {
        {"1.000", 1000}, {"10.000,00", 10000}, {"1.000,5", 1000.5},    {"1000,5", 1000.5},
        {" 2,5 ", 2.5},  {"-3", -3},           {"1.234.567", 1234567}, {"1e3", 1000},
    };
    for (const auto& [text, value] : read)
        EXPECT_EQ(ParseTypedNumber(text), value) << text;
    for (const char* text : {"1.5", "1,000.5", "1.00", "12.3456", ".5", "", "1.000.", "nan"})
        EXPECT_THROW(ParseTypedNumber(text), ConversionError) << text;
}

TEST(Numbers, ParseInteger)
{
    EXPECT_EQ(ParseInteger("1.234"), 1234);
    EXPECT_EQ(ParseInteger(" -12 "), -12);
    // The largest int, 2147483647, is accepted and one more is rejected; a comma or an exponent is
    // rejected too.
    EXPECT_EQ(ParseInteger("2.147.483.647"), 2147483647);
    for (const char* text : {"", "1,5", "x", "2147483648", "1e3"})
        EXPECT_THROW(ParseInteger(text), ConversionError) << text;
}

TEST(Numbers, FormatNumber)
{
    // sql mode ignores thousands and uses '.'. Per these cases, 0.125 and 5.125, which are exact
    // in binary, round up to ,13, while 1.005 is stored just below the half and gives 1,00. -0.001
    // prints without a sign, and 999.5 with no decimals carries over to "1.000".
    const struct
    {
        int decimals;
        bool thousands;
        bool sql;
        double value;
        const char* text;
    } cases[] = {
        {2, false, true, 1234.5, "1234.50"},
        {2, true, true, 1234.5, "1234.50"},
        {2, true, false, 1234.5, "1.234,50"},
        {2, false, false, 1234.5, "1234,50"},
        {2, true, false, -1234567.891, "-1.234.567,89"},
        {0, true, false, 999.5, "1.000"},
        {2, true, false, 0.125, "0,13"},
        {2, true, false, 5.125, "5,13"},
        {2, true, false, 1.005, "1,00"},        // stored just below the half
        {2, true, false, 0.1249999999, "0,12"}, // just below a half
        {2, true, false, -0.001, "0,00"},
        {4, true, false, 100, "100,0000"},
        {3, true, false, 123456, "123.456,000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.decimals, c.thousands, c.sql, c.value), QString(c.text)) << c.value;
}

TEST(Numbers, FormatDecimalText)
{
    // Text that is not a number yields "Erro" instead of throwing, and blankIsEmpty turns blank
    // input into "" instead of zero. With keepZeros, leading zeros stay, e.g. "007" becomes
    // "007,00" instead of "7,00", and "0012.345" with no decimals comes back unchanged.
    const struct
    {
        const char* text;
        int decimals;
        bool blankIsEmpty;
        bool keepZeros;
        const char* result;
    } cases[] = {
        {"", 2, false, false, "0,00"},
        {"  ", 0, false, false, "0"},
        {" ", 2, true, false, ""},
        {"1234,5", 2, false, false, "1.234,50"},
        {" 1.234,567 ", 2, false, false, "1.234,57"},
        {"abc", 2, false, false, "Erro"},
        {"007", 2, false, true, "007,00"},
        {"0012.345", 0, false, true, "0012.345"},
        {"0,5", 2, false, true, "0,50"},
        {"-007,5", 1, false, true, "-007,5"},
        {"00,0", 2, false, true, "00,0"},
        {"0.000", 2, false, true, "0000"},
        {"007", 2, false, false, "7,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimalText(c.text, c.decimals, c.blankIsEmpty, c.keepZeros), QString(c.result))
            << '"' << c.text << '"';
}

TEST(Numbers, NormalizeDate)
{
    // Two-digit years are placed using the reference year 2025: 24 gives 2024, 75 gives 1975 and
    // 74 gives 2074. Impossible dates, such as 29/02/2023 or month 13, and other separators give
    // "".
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"1/2/2024", "01/02/2024"},
        {" 31/12/1999 ", "31/12/1999"},
        {"29/02/2024", "29/02/2024"},
        {"29/02/2023", ""},
        {"31/04/2024", ""},
        {"01/13/2024", ""},
        {"", ""},
        {"01-02-2024", ""},
        {"01/02/202", ""},
        {"05/06/24", "05/06/2024"},
        {"05/06/75", "05/06/1975"},
        {"05/06/74", "05/06/2074"},
        {"aa/bb/cccc", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeDate(c.text, 2025), QString(c.result)) << c.text;
}

TEST(Numbers, FilterDecimalKey)
{
    // A result of 0 means the key is rejected. With signs allowed, '.' becomes ',' only after
    // digits and when no comma is present yet. Without signs, the minus, the comma and the dot are
    // refused. The control keys 8, 13 and 27 and '"' pass through, and an Arabic-Indic digit is
    // refused.
    const struct
    {
        bool signs;
        char16_t key;
        const char* current;
        char16_t result;
    } cases[] = {
        {true, u'.', "", 0},
        {true, u'.', "12", u','},
        {true, u',', "12", u','},
        {true, u',', "1,2", 0},
        {true, u'.', "1,2", 0},
        {true, u'-', "", u'-'},
        {false, u'-', "", 0},
        {false, u',', "12", 0},
        {false, u'.', "12", 0},
        {false, u'5', "", u'5'},
        {false, KeyCode::Backspace, "", 8},
        {false, KeyCode::Enter, "", 13},
        {false, KeyCode::Escape, "", 27},
        {false, u'"', "", u'"'},
        {true, u'a', "1", 0},
        {true, u' ', "1", 0},
        {true, u'٣', "1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterDecimalKey(c.signs, QChar(c.key), c.current).unicode(), c.result)
            << "key " << int(c.key) << " after '" << c.current << "'";
}

TEST(Numbers, FilterEmailKey)
{
    // Letters, digits, '@', '.', '-', '_', ';', '"' and the control keys 8, 13 and 27 pass. Space,
    // comma, 'ç', '!', '+', '/' and tab become QChar(0).
    for (char16_t key : {u'a', u'Z', u'0', u'9', u'@', u'.', u'-', u'_', u';', u'"', char16_t(8),
                         char16_t(13), char16_t(27)})
        EXPECT_EQ(FilterEmailKey(QChar(key)), QChar(key)) << int(key);
    for (char16_t key : {u' ', u',', u'ç', u'!', u'+', u'/', char16_t(9)})
        EXPECT_EQ(FilterEmailKey(QChar(key)), QChar(0)) << int(key);
}
