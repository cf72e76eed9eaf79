#pragma once

#include <QString>
#include <array>
#include <cstddef>

// File in AppDir that overrides the built-in server endpoints (values enciphered).
inline constexpr const char* kServerSettingsFileName = "Servidor.ini";

// The two server endpoints (two hosts, one port) and the REST credentials, each kept as the
// hexadecimal text of the program's cipher under the fixed key; deciphered only when a
// connection is established.
struct ServerEndpoints
{
    QString host1;
    QString host2;
    QString port;
    QString user;
    QString password;
    // PEM file of a private certificate authority for "https://" hosts (Servidor.ini's
    // CertificadoCA, a path, relative to AppDir); empty: the system's authorities.
    QString caFile;
    // Why Servidor.ini was not used (unreadable, or a value that does not decipher); empty when
    // the file was used or is absent. Named in connection failure messages.
    QString settingsProblem;

    // The deployment's defaults, enciphered when the program is built.
    static ServerEndpoints BuiltIn();
    static ServerEndpoints FromPlain(const QString& host1, const QString& host2, const QString& port,
                                     const QString& user, const QString& password);
};

// The built-in endpoints overridden by each value present in AppDir's Servidor.ini.
// A file that cannot be read, or with a value that does not decipher (or a port that is not a
// number), is ignored as a whole: the built-in endpoints are used and settingsProblem says why.
ServerEndpoints LoadServerEndpoints(const QString& appDir);
// Writes the enciphered values to AppDir's Servidor.ini (temporary file and rename).
bool SaveServerEndpoints(const QString& appDir, const ServerEndpoints& endpoints, QString* error = nullptr);

// The program's cipher of an ASCII literal at compile time: the text reversed, each character
// XOR-ed with key character (position mod key length) + position (1-based) mod 256, written
// as two upper-case hexadecimal digits.
template <std::size_t N> struct CipherHex
{
    std::array<char, 2 * (N - 1) + 1> text{};
    const char* c_str() const { return text.data(); }
};

template <std::size_t N, std::size_t K>
constexpr CipherHex<N> EncipherLiteral(const char (&plain)[N], const char (&key)[K])
{
    constexpr char digits[] = "0123456789ABCDEF";
    CipherHex<N> result;
    constexpr std::size_t length = N - 1;
    constexpr std::size_t keyLength = K - 1;
    for (std::size_t i = 0; i < length; ++i) {
        const auto ch = static_cast<unsigned char>(plain[length - 1 - i]);
        if (ch >= 0x80)
            throw "only ASCII texts are enciphered at compile time";
        const std::size_t position = i + 1;
        const unsigned keyByte = (static_cast<unsigned char>(key[position % keyLength]) + position) % 256;
        const unsigned value = (ch ^ keyByte) & 0xFF;
        result.text[2 * i] = digits[value >> 4];
        result.text[2 * i + 1] = digits[value & 0x0F];
    }
    return result;
}
