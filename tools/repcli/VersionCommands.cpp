/*
 * Provides version, which prints kProgramVersion, and cipher, which runs EncryptText or
 * DecryptText on one text with a key.
 */
#include "Command.h"
#include "common/AppContext.h"
#include "common/TCriptografa.h"

namespace {

int runVersion(const QStringList&)
{
    repcli::out() << kProgramVersion << Qt::endl;
    return 0;
}

int runCipher(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& pos = options.positional();
    // Exactly two positional words: the direction, encrypt or decrypt, and the text.
    if (pos.size() != 2 || (pos[0] != "encrypt" && pos[0] != "decrypt"))
        return repcli::usageError("uso: repcli cipher encrypt|decrypt TEXTO [--key CHAVE]");
    // Without --key, the built-in kCipherKey is used.
    const QString key = options.value("key", QString::fromLatin1(kCipherKey));
    if (key.isEmpty())
        return repcli::usageError("a chave não pode ser vazia");
    const QString result = pos[0] == "encrypt" ? EncryptText(pos[1], key) : DecryptText(pos[1], key);
    repcli::out() << result << Qt::endl;
    return 0;
}

const repcli::Registration version{{"version", "  repcli version", runVersion}};
const repcli::Registration cipher{
    {"cipher", "  repcli cipher encrypt|decrypt TEXTO [--key CHAVE]", runCipher}};

} // namespace
