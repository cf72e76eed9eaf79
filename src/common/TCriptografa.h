#pragma once

#include "AppContext.h"

#include <QString>

// The program's reversible text cipher. Texts are sequences of 16-bit characters; a ciphered
// text can hold any code, NUL included, so it is only ever carried as a QString.
class TCriptografa
{
public:
    explicit TCriptografa(QString key = QString::fromLatin1(kCipherKey)) : m_key(std::move(key)) {}

    const QString& Key() const { return m_key; }
    void SetKey(const QString& key) { m_key = key; }

    QString TextToCriptoBin(const QString& text) const;
    QString CriptoBinToText(const QString& bin) const;
    QString TextToCriptoHex(const QString& text) const;
    QString CriptoHexToText(const QString& hex) const;

private:
    char16_t keyByte(qsizetype position) const;
    QString xorWithKey(const QString& text) const;

    QString m_key;
};

QString EncryptText(const QString& text, const QString& key = QString::fromLatin1(kCipherKey));
QString DecryptText(const QString& hex, const QString& key = QString::fromLatin1(kCipherKey));
