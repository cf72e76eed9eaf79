#include "Command.h"
#include "catalogue/TCheckDoc.h"
#include "catalogue/TCheckIE.h"

namespace {

const char* const kValidateUsage = "  repcli validate cpf|cnpj VALOR\n"
                                   "  repcli validate ie UF VALOR";

// Prints "valid" (exit 0) or "invalid" (exit 1).
int verdict(bool valid)
{
    repcli::out() << (valid ? "valid" : "invalid") << Qt::endl;
    return valid ? 0 : 1;
}

int runValidate(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& pos = options.positional();
    const QString kind = pos.value(0);
    if ((kind == "cpf" || kind == "cnpj") && pos.size() == 2)
        return verdict(ValidateDocument(pos[1], kind == "cpf" ? moCPF : moCNPJ));
    if (kind == "ie" && pos.size() == 3)
        return verdict(ValidateStateRegistration(pos[2], pos[1]));
    return repcli::usageError(QStringLiteral("uso:\n") + kValidateUsage);
}

const repcli::Registration validate{{"validate", kValidateUsage, runValidate}};

} // namespace
