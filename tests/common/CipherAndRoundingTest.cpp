#include "common/Rounding.h"
#include "common/TCriptografa.h"

#include <QByteArray>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

TEST(TCriptografa, RoundTripsTextsUpToCode255)
{
    for (const QString& text :
         {QString("12345"), QString("Ação São Paulo ç"), QString("a"), QString("DEMO 1234 ~!")}) {
        const QString hex = EncryptText(text);
        EXPECT_EQ(hex.size(), text.size() * 2) << text.toStdString();
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(DecryptText(hex), text) << text.toStdString();
    }
}

TEST(TCriptografa, KnownValuesAndKeyPositions)
{
    // "1" at position 1 uses key[1] = '0' (48) + 1 = 49; 49 XOR 49 = 0: the result holds a NUL.
    TCriptografa cipher;
    const QString bin = cipher.TextToCriptoBin("1");
    ASSERT_EQ(bin.size(), 1);
    EXPECT_EQ(bin.at(0).unicode(), 0);
    EXPECT_EQ(cipher.TextToCriptoHex("1"), "00");
    EXPECT_EQ(cipher.CriptoHexToText("00"), "1");
    // A NUL inside a longer text survives the round trip.
    const QString withNul = QString("A1") + QChar(0) + "B";
    EXPECT_EQ(DecryptText(EncryptText(withNul)), withNul);
    // A one-character key uses that character at every position: byte = ('7' + i) % 256.
    TCriptografa single("7");
    EXPECT_EQ(single.TextToCriptoBin(QString(2, QChar(0))), QString() + QChar(55 + 1) + QChar(55 + 2));
}

TEST(TCriptografa, HexDecodingEdgeCases)
{
    const QString hex = EncryptText("AB");
    // An odd last digit is ignored; lower case reads as upper case.
    EXPECT_EQ(DecryptText(hex.left(3)), DecryptText(hex.left(2)));
    EXPECT_EQ(DecryptText(hex.toLower()), "AB");
    EXPECT_EQ(EncryptText(""), "");
    EXPECT_EQ(DecryptText(""), "");
    // A character above 255 loses its high byte.
    EXPECT_EQ(DecryptText(EncryptText(QString(QChar(0x0141)))), QString(QChar(0x41)));
}

TEST(Rounding, HalvesAwayFromZeroOnTheExactBinaryValue)
{
    struct Case
    {
        double x;
        int n;
        const char* text;
    };
    const Case cases[] = {
        {0.125, 2, "0.13"},
        {5.125, 2, "5.13"},
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.005, 2, "1.00"},
        {0.285, 2, "0.28"},
        {1.015, 2, "1.01"},
        {1234.5, 2, "1234.50"},
        {0.0, 4, "0.0000"},
        {-0.0001, 2, "0.00"},
        {85.5, 4, "85.5000"},
        {1e15, 2, "1000000000000000.00"},
        {0.49999999999999994, 0, "0"},
        {99.995, 2, "100.00"},
        {12.34567, 4, "12.3457"},
        {3.0, 0, "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixedDecimalText(c.x, c.n).toStdString(), c.text) << c.x << " n=" << c.n;
    EXPECT_EQ(RoundTo(0.125, 2), 0.13);
    EXPECT_EQ(RoundTo(1.005, 2), 1.0);
    EXPECT_EQ(RoundTo(-2.5, 0), -3.0);
}

namespace {

// The definition of round(x, n): the fixed decimal text read back as a double.
double RoundedThroughText(double x, int n)
{
    const QByteArray text = FixedDecimalText(x, n).toLatin1();
    double value = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

TEST(Rounding, ComputedValueIsTheTextReadBackBitForBit)
{
    const double edges[] = {0.0,
                            -0.0,
                            0.125,
                            -0.125,
                            1.005,
                            2.5,
                            -2.5,
                            0.49999999999999994,
                            99.995,
                            1e15,
                            -123456789.125,
                            4503599627370495.5, // 2^52 - 0.5: whole at n = 0 only after rounding
                            9007199254740993.0, // above 2^53
                            1e300,
                            5e-324,
                            2.2250738585072014e-308,
                            0.045,
                            1.0e-5,
                            -0.00005,
                            12345678.905,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double x : edges)
        for (int n = -1; n <= 21; ++n)
            EXPECT_TRUE(SameBits(RoundTo(x, n), RoundedThroughText(x, n))) << x << " n=" << n;
    EXPECT_TRUE(std::isnan(RoundTo(std::numeric_limits<double>::quiet_NaN(), 2)));

    // Prices, quantities and discount results of every size and their neighbours.
    std::mt19937_64 random(42);
    for (int i = 0; i < 200000; ++i) {
        const double scale = std::pow(10.0, int(random() % 24) - 8);
        double x = double(random() % 100000000) / 1000.0 * scale;
        if (i % 3 == 0)
            x = std::nextafter(x, i % 2 ? 1e308 : -1e308);
        if (i % 5 == 0)
            x = -x;
        const int n = int(random() % 21);
        ASSERT_TRUE(SameBits(RoundTo(x, n), RoundedThroughText(x, n))) << x << " n=" << n;
    }
}

TEST(Rounding, RoundingKeepsHoldsWhereItSaysSo)
{
    std::mt19937_64 random(7);
    int kept = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = double(random() % 1000000000000) / double(1 + random() % 100000);
        const int a = int(random() % 8);
        const int m = a + int(random() % 8);
        const double rounded = RoundTo(i % 2 ? -x : x, a);
        if (!RoundingKeeps(rounded, m))
            continue;
        ++kept;
        ASSERT_TRUE(SameBits(RoundTo(rounded, m), rounded)) << rounded << " a=" << a << " m=" << m;
    }
    EXPECT_GT(kept, 100000) << "the claim must cover ordinary values";
    EXPECT_FALSE(RoundingKeeps(1e20, 2));
    EXPECT_FALSE(RoundingKeeps(std::numeric_limits<double>::quiet_NaN(), 2));
}

TEST(ApplyDiscountCascade, ExtendedStepsAndTheTwoWaysWithZeroAndNegativeSteps)
{
    struct Case
    {
        double value;
        std::vector<double> discounts;
        int decimals;
        double skipping; // the product list and the pickers
        double applying; // the order calculator: a negative step is a surcharge
    };
    const Case cases[] = {
        {100, {10, 5}, 2, 85.5, 85.5},
        {100, {0, -5, 10}, 2, 90, 94.5},
        {10.125, {0, 0}, 2, 10.125, 10.13}, // a skipped step does not round either
        {99.99, {33}, 0, 67, 67},
        // Results that plain double arithmetic gets one cent off (confirmed with exact rational
        // arithmetic on 64-bit and 53-bit significands).
        {1.05, {10}, 2, 0.95, 0.95},
        {1.65, {10}, 2, 1.48, 1.48},
        {2.70, {15}, 2, 2.29, 2.29},
        {0.70, {5}, 2, 0.66, 0.66},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyDiscountCascade(c.value, c.discounts, c.decimals, NonPositiveSteps::Skip), c.skipping)
            << c.value;
        EXPECT_EQ(ApplyDiscountCascade(c.value, c.discounts, c.decimals, NonPositiveSteps::Apply), c.applying)
            << c.value;
    }
    // The same step in plain double arithmetic lands on the other cent.
    volatile double factor = 100 - 10.0;
    volatile double product = 1.05 * factor;
    EXPECT_EQ(RoundTo(product / 100, 2), 0.94);
}
