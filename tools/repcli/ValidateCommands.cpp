/*
 * Implements validate, which checks CPF or CNPJ numbers with ValidateDocument and state
 * registrations with ValidateStateRegistration for a given state. runValidate picks the check from
 * the positional words, and validateValues applies it to one value or to each line of standard
 * input, printing one verdict per value; the exit code is 0 only when every value checked is
 * valid.
 */
#include "Command.h"
#include "catalogue/TCheckDoc.h"
#include "catalogue/TCheckIE.h"

#include <QTextStream>
#include <cstdio>
#include <functional>

namespace {

const char* const kValidateUsage = "  repcli validate cpf|cnpj VALOR|-\n"
                                   "  repcli validate ie UF VALOR|-\n"
                                   "    (-: um valor por linha da entrada padrão, um veredito por linha)";

// Prints "valid" (exit 0) or "invalid" (exit 1).
int verdict(bool valid)
{
    repcli::out() << (valid ? "valid" : "invalid") << Qt::endl;
    return valid ? 0 : 1;
}

// One value, or with "-" every line of the standard input: one verdict per line, exit 1 when any
// value is invalid.
int validateValues(const QString& value, const std::function<bool(const QString&)>& check)
{
    if (value != QLatin1String("-"))
        return verdict(check(value));
    QTextStream in(stdin);
    QTextStream& out = repcli::out();
    bool allValid = true;
    QString line;
    while (in.readLineInto(&line)) {
        // A trailing carriage return is dropped so CRLF input gets the same verdicts; an empty
        // line is still checked and gets a verdict.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const bool valid = check(line);
        // Reading goes on after an invalid line, so every line gets its verdict; allValid only
        // records that one failed.
        allValid = allValid && valid;
        out << (valid ? "valid\n" : "invalid\n");
    }
    out.flush();
    return allValid ? 0 : 1;
}

int runValidate(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& pos = options.positional();
    const QString kind = pos.value(0);
    // cpf and cnpj take exactly one value, ie takes a state then a value; any other shape gets the
    // usage text.
    if ((kind == "cpf" || kind == "cnpj") && pos.size() == 2) {
        const TMode mode = kind == "cpf" ? moCPF : moCNPJ;
        return validateValues(pos[1], [mode](const QString& text) { return ValidateDocument(text, mode); });
    }
    if (kind == "ie" && pos.size() == 3) {
        const QString state = pos[1];
        // state is captured by reference, which holds because validateValues finishes before
        // runValidate returns.
        return validateValues(
            pos[2], [&state](const QString& text) { return ValidateStateRegistration(text, state); });
    }
    return repcli::usageError(QStringLiteral("uso:\n") + kValidateUsage);
}

const repcli::Registration validate{{"validate", kValidateUsage, runValidate}};

} // namespace
