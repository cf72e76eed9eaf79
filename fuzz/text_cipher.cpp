// The text cipher: any text of characters up to code 255 enciphers to two hexadecimal digits a
// character and deciphers back to itself, under any key; any text given to the decipher is taken
// without fault. (A character above 255 keeps only its low byte, as the stored texts require.)
#include "common/TCriptografa.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte splits the input into a key (UTF-8, any characters) and a text (one
    // character a byte).
    if (size == 0)
        return 0;
    const size_t keyLength = std::min<size_t>(data[0] % 16, size - 1);
    const QString key =
        keyLength == 0 ? QString::fromLatin1(kCipherKey)
                       : QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(keyLength));
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 1 + keyLength),
                                             qsizetype(size - 1 - keyLength));
    const QString hex = EncryptText(text, key);
    if (hex.size() != 2 * text.size() || DecryptText(hex, key) != text)
        std::abort();
    (void)DecryptText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), key);
    return 0;
}
