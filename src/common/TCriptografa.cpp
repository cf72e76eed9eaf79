/*
 * Enciphers text by reversing its characters and XOR-ing each one with a key byte that depends on
 * the key and on the 1-based position; deciphering undoes these steps in the opposite order. The
 * hex forms write each ciphered character as two uppercase hex digits of its low byte, and read
 * pairs of digits back before deciphering. The Bin methods return an empty text, or any text under
 * an empty key, unchanged.
 */
#include "TCriptografa.h"

#include <algorithm>

// Key byte of a 1-based position: the key character at 0-based index (position mod length),
// as its 16-bit code, plus the position, modulo 256.
char16_t TCriptografa::keyByte(qsizetype position) const
{
    const char16_t code = m_key.at(position % m_key.size()).unicode();
    // Adding the position spreads the key: a key character with code 65 at position 200 gives 265
    // % 256 = 9. The result is always 0..255, so the XOR changes only a character's low byte.
    return static_cast<char16_t>((code + position) % 256);
}

QString TCriptografa::xorWithKey(const QString& text) const
{
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = QChar(static_cast<char16_t>(text.at(i).unicode() ^ keyByte(i + 1)));
    return result;
}

QString TCriptografa::TextToCriptoBin(const QString& text) const
{
    if (text.isEmpty() || m_key.isEmpty())
        return text;
    QString reversed = text;
    // Because the reversal comes first, the key byte of position 1 falls on the text's last
    // character; CriptoBinToText must XOR first and reverse after.
    std::reverse(reversed.begin(), reversed.end());
    return xorWithKey(reversed);
}

QString TCriptografa::CriptoBinToText(const QString& bin) const
{
    if (bin.isEmpty() || m_key.isEmpty())
        return bin;
    QString result = xorWithKey(bin);
    std::reverse(result.begin(), result.end());
    return result;
}

QString TCriptografa::TextToCriptoHex(const QString& text) const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const QString bin = TextToCriptoBin(text);
    QString hex;
    hex.reserve(bin.size() * 2);
    for (const QChar c : bin) {
        const int low = c.unicode() & 0xFF;
        hex.append(QLatin1Char(digits[low >> 4]));
        hex.append(QLatin1Char(digits[low & 0x0F]));
    }
    return hex;
}

QString TCriptografa::CriptoHexToText(const QString& hex) const
{
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    const QString upper = hex.toUpper();
    QString bin;
    bin.reserve(upper.size() / 2);
    for (qsizetype i = 0; i + 1 < upper.size(); i += 2) {
        // A non-hex character gives indexOf -1, and the double modulo keeps the result in 0..255:
        // "G0" gives -16, stored as 240. A lone last digit is dropped by the loop bound.
        const int value = 16 * digits.indexOf(upper.at(i)) + digits.indexOf(upper.at(i + 1));
        bin.append(QChar(static_cast<char16_t>(((value % 256) + 256) % 256)));
    }
    return CriptoBinToText(bin);
}

QString EncryptText(const QString& text, const QString& key)
{
    return TCriptografa(key).TextToCriptoHex(text);
}

QString DecryptText(const QString& hex, const QString& key)
{
    return TCriptografa(key).CriptoHexToText(hex);
}
