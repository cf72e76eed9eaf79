/*
 * Builds the server endpoints from values enciphered at build time, lets Servidor.ini in the
 * application directory override them key by key, and writes them back to that file. The kKeys
 * table maps each ini key to a member of ServerEndpoints, so loading and saving walk the same five
 * keys in one loop. Loading starts from the built-in values and checks each value present with
 * Deciphers before taking it. One value that fails discards the whole file in favour of fresh
 * built-in values that carry settingsProblem. The values stay enciphered throughout, and only the
 * check deciphers them here.
 */
#include "ServerEndpoints.h"

#include "ServerLog.h"
#include "common/AppContext.h"
#include "common/IniFile.h"
#include "common/TCriptografa.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// Deployment values from the build (CMake cache REP_SERVER_*).
#ifndef REP_SERVER_HOST1
#define REP_SERVER_HOST1 "localhost"
#endif
#ifndef REP_SERVER_HOST2
#define REP_SERVER_HOST2 "localhost"
#endif
#ifndef REP_SERVER_PORT
// The port default is text too, because each of these values goes through EncipherLiteral, which
// takes string literals.
#define REP_SERVER_PORT "53160"
#endif
#ifndef REP_SERVER_USER
#define REP_SERVER_USER ""
#endif
#ifndef REP_SERVER_PASSWORD
#define REP_SERVER_PASSWORD ""
#endif

namespace {

// Only the enciphered texts reach the executable.
constexpr auto kHost1 = EncipherLiteral(REP_SERVER_HOST1, "804263");
// These are constexpr, so EncipherLiteral's throw on a non-ASCII character makes a bad
// REP_SERVER_* value fail the build instead of the run.
constexpr auto kHost2 = EncipherLiteral(REP_SERVER_HOST2, "804263");
constexpr auto kPort = EncipherLiteral(REP_SERVER_PORT, "804263");
constexpr auto kUser = EncipherLiteral(REP_SERVER_USER, "804263");
constexpr auto kPassword = EncipherLiteral(REP_SERVER_PASSWORD, "804263");

const QString kSection = QStringLiteral("Servidor");
const QString kCaFileKey = QStringLiteral("CertificadoCA");

// A member pointer lets the load and save loops read and write any of the five enciphered fields
// through endpoints.*key.field; caFile is handled apart and settingsProblem is never stored.
struct Key
{
    const char* name;
    QString ServerEndpoints::*field;
};

constexpr Key kKeys[] = {
    {"Host1", &ServerEndpoints::host1},    {"Host2", &ServerEndpoints::host2},
    {"Porta", &ServerEndpoints::port},     {"Usuario", &ServerEndpoints::user},
    {"Senha", &ServerEndpoints::password},
};

QString settingsPath(const QString& appDir)
{
    return QDir(appDir).filePath(QString::fromLatin1(kServerSettingsFileName));
}

} // namespace

ServerEndpoints ServerEndpoints::BuiltIn()
{
    // The fields are taken in declaration order, so the last two empty braces leave caFile and
    // settingsProblem empty.
    return {QString::fromLatin1(kHost1.c_str()),
            QString::fromLatin1(kHost2.c_str()),
            QString::fromLatin1(kPort.c_str()),
            QString::fromLatin1(kUser.c_str()),
            QString::fromLatin1(kPassword.c_str()),
            {},
            {}};
}

ServerEndpoints ServerEndpoints::FromPlain(const QString& host1, const QString& host2, const QString& port,
                                           const QString& user, const QString& password)
{
    // Enciphers plain texts with EncryptText under kCipherKey, which gives values in the form that
    // LoadServerEndpoints checks with Deciphers.
    const QString key = QString::fromLatin1(kCipherKey);
    return {EncryptText(host1, key),
            EncryptText(host2, key),
            EncryptText(port, key),
            EncryptText(user, key),
            EncryptText(password, key),
            {},
            {}};
}

// True when the text is the cipher of a printable text (of a port number for the port).
bool Deciphers(const QString& hex, bool isPort)
{
    // Only an even count of hexadecimal digits passes, so "ABC" (odd) or "G1" fails before any
    // deciphering.
    static const QRegularExpression hexText(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hexText.match(hex).hasMatch())
        return false;
    const QString plain = DecryptText(hex, QString::fromLatin1(kCipherKey));
    // A deciphered text with C0 control characters, DEL or the C1 range 0x80–0x9F is not taken as
    // a cipher under this key.
    for (const QChar c : plain)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            return false;
    if (!isPort)
        return true;
    bool ok = false;
    // Spaces around the number are allowed: " 8080" passes, while "0" and "70000" fail the range
    // check.
    const int port = plain.trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535;
}

ServerEndpoints LoadServerEndpoints(const QString& appDir)
{
    // Starting from the built-in values lets every key absent from the file keep its default.
    ServerEndpoints endpoints = ServerEndpoints::BuiltIn();
    const QString path = settingsPath(appDir);
    // Returns fresh built-in values rather than `endpoints`, so keys already applied from the file
    // before the failing one are dropped too.
    const auto ignore = [&](const QString& why) {
        qCWarning(lcServer).noquote() << QDir::toNativeSeparators(path) << "ignorado:" << why;
        ServerEndpoints builtIn = ServerEndpoints::BuiltIn();
        builtIn.settingsProblem = QStringLiteral("%1 ignorado: %2").arg(QDir::toNativeSeparators(path), why);
        return builtIn;
    };
    // A directory at that path is reported as not a file rather than handed to IniFile.
    if (QFileInfo(path).isDir())
        return ignore(QStringLiteral("não é um arquivo"));
    IniFile ini(path);
    QString error;
    if (!ini.load(&error))
        return ignore(error);
    for (const Key& key : kKeys) {
        const QString name = QString::fromLatin1(key.name);
        if (!ini.contains(kSection, name))
            continue;
        const QString value = ini.value(kSection, name).trimmed();
        // Only the port key gets the port-number check; the stored value is the trimmed hex text,
        // still enciphered.
        if (!Deciphers(value, key.field == &ServerEndpoints::port))
            return ignore(QStringLiteral("o valor de %1 não pôde ser decifrado").arg(name));
        endpoints.*key.field = value;
    }
    // CertificadoCA is a plain path, not deciphered and not checked, so a wrong path never makes
    // the file ignored; a relative path is resolved against appDir.
    if (const QString caFile = ini.value(kSection, kCaFileKey).trimmed(); !caFile.isEmpty())
        endpoints.caFile = QDir(appDir).absoluteFilePath(caFile);
    return endpoints;
}

bool SaveServerEndpoints(const QString& appDir, const ServerEndpoints& endpoints, QString* error)
{
    // Loads the existing file first so its other sections and keys survive the save; a load
    // failure returns false without writing.
    IniFile ini(settingsPath(appDir));
    if (!ini.load(error))
        return false;
    for (const Key& key : kKeys)
        ini.setValue(kSection, QString::fromLatin1(key.name), endpoints.*key.field);
    // An empty caFile removes the key, so a later load leaves caFile empty.
    if (endpoints.caFile.isEmpty())
        ini.removeKey(kSection, kCaFileKey);
    else
        ini.setValue(kSection, kCaFileKey, endpoints.caFile);
    return ini.save(error);
}
