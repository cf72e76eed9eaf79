/*
 * Serves a customer's open titles: it reads them from the local database, phrases their total, and
 * fetches a second copy of a payment slip from the server. FetchSlip drives the slip path. It
 * checks the server on a short-lived connection, sends SlipParameters, checks the returned array
 * with SlipAnswerProblem, writes the PDF through SaveSlip into SlipFolder, and records how it
 * ended in a SlipOutcome. SlipOutcomeText turns that outcome into the message to show, which is
 * empty when the file was saved. The answer array holds the comma-separated byte values, then the
 * byte count, then the file name.
 */
#include "queries/OpenTitles.h"

#include "common/Files.h"
#include "common/Numbers.h"
#include "server/TClientModule.h"
#include "server/TSMClient.h"
#include "store/CustomerQueries.h"
#include "store/Database.h"
#include "store/LocalDatabase.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace queries {

store::OpenTitleRows LoadCustomerTitles(store::Database& db, const QString& customer, const QDate& today)
{
    // The seller restriction read from the same database narrows the customer's documents before
    // they are loaded against today's date.
    return store::LoadOpenTitles(
        db, store::OpenDocumentsOfCustomer(customer, store::ReadSellerRestriction(db)), today);
}

QString OpenTitlesTotalLine(double total, int count)
{
    // A zero or negative count yields an empty line rather than a zero total.
    if (count <= 0)
        return {};
    // For a count of 1 the line ends in " - 1 documento", and any other count takes the plural
    // "documentos".
    return QStringLiteral("Total: R$ ") + FormatNumber(2, true, false, total) + QStringLiteral(" - ") +
           QString::number(count) +
           (count == 1 ? QStringLiteral(" documento") : QStringLiteral(" documentos"));
}

QString SlipFolder(const QString& appDir)
{
    return QDir(appDir).filePath(QString::fromLatin1(kBoletosFolder));
}

QJsonObject SlipParameters(const SlipRequest& request, const AppContext& app)
{
    // The slip is identified by document number, customer and control number, plus the long system
    // type name and seller code from the app context.
    return QJsonObject{{QStringLiteral("DOCUMENTO"), request.numero},
                       {QStringLiteral("CLIENTE"), request.cliente},
                       {QStringLiteral("CONTROLE"), request.controle},
                       {QStringLiteral("TIPO"), app.SystemType.NomeLongo},
                       {QStringLiteral("CODIGO"), app.SellerCode}};
}

namespace {

// A JSON string's text without the pair of quotes a doubly encoded value still carries.
QString TextOf(const QJsonValue& value)
{
    // Values that are not strings go through QVariant, so a number sent where text was expected
    // still reads as text.
    QString text = value.isString() ? value.toString() : value.toVariant().toString();
    // Only one outer pair is removed: a lone quote is left as it is, and a value of two quotes
    // becomes empty.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

} // namespace

QString SlipAnswerProblem(const QJsonArray& answer)
{
    // Any of the three entries missing fails at once, before the others are read.
    if (answer.size() < 3)
        return QStringLiteral("resposta do servidor incompleta");
    const QString name = TextOf(answer.at(2)).trimmed();
    // The name is checked first so later messages can quote it, and names containing ".." are
    // refused even when IsPlainFileName accepts them.
    if (name.contains(QLatin1String("..")) || !IsPlainFileName(name))
        return QStringLiteral("nome de arquivo inválido (%1)").arg(name);
    // A bare ".pdf" of size 4 is refused, so the name must have a stem.
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) || name.size() <= 4)
        return QStringLiteral("o arquivo %1 não é um PDF").arg(name);
    bool ok = false;
    const QJsonValue countValue = answer.at(1);
    // The count may arrive as a JSON number or as text, and a number must be a non-negative whole
    // value: 12.0 passes, but 12.5 fails because the truncated 12 differs from it.
    const qint64 count =
        countValue.isDouble() ? qint64(countValue.toDouble()) : TextOf(countValue).toLongLong(&ok);
    if (countValue.isDouble())
        ok = countValue.toDouble() >= 0 && countValue.toDouble() == double(count);
    if (!ok || count < 0)
        return QStringLiteral("tamanho inválido do arquivo %1").arg(name);
    const QString text = TextOf(answer.at(0)).trimmed();
    // Empty text means zero bytes, since splitting it would yield one empty element; "1,2,3" gives
    // three values to compare with the count.
    const QStringList values = text.isEmpty() ? QStringList() : text.split(u',');
    if (values.size() != count)
        return QStringLiteral("o arquivo %1 veio com %2 bytes em vez de %3")
            .arg(name)
            .arg(values.size())
            .arg(count);
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Each value must parse after trimming as an integer from 0 to 255, and the reported
        // position is 1-based.
        const int value = QStringView(values[i]).trimmed().toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return QStringLiteral("o arquivo %1 veio com um valor inválido na posição %2")
                .arg(name)
                .arg(i + 1);
    }
    return {};
}

QString SaveSlip(const QJsonArray& answer, const QString& folder)
{
    // Checking here as well lets SaveSlip be called on its own, and any problem is thrown as a
    // FileError.
    if (const QString problem = SlipAnswerProblem(answer); !problem.isEmpty())
        throw FileError(problem);
    QJsonArray cleaned = answer;
    // The stored name is the trimmed, unquoted one, so the file is written under the name the
    // checks accepted.
    cleaned[2] = TextOf(answer.at(2)).trimmed();
    return SaveJsonByteFile(cleaned, folder);
}

SlipOutcome FetchSlip(TClientModule& server, const QString& databasePath, AppContext app,
                      const SlipRequest& request)
{
    SlipOutcome outcome;
    try {
        {
            // The connection goes out of scope at the end of this block, before the slip request
            // is sent.
            store::Database db = store::OpenConnection(databasePath);
            if (!server.VerificaServidor(db, app)) {
                outcome.end = SlipEnd::CheckFailed;
                return outcome;
            }
        }
        const QJsonArray answer = server.GetSMClient().SegundaViaBoletoJSON(SlipParameters(request, app));
        // An empty array is read as no slip for that document, not as an error.
        if (answer.isEmpty()) {
            outcome.end = SlipEnd::NotFound;
            return outcome;
        }
        outcome.fileName = SaveSlip(answer, SlipFolder(app.AppDir));
        outcome.end = SlipEnd::Saved;
    } catch (const std::exception& e) {
        outcome.end = SlipEnd::Failed;
        outcome.message = QString::fromUtf8(e.what());
    }
    return outcome;
}

QString SlipOutcomeText(const SlipOutcome& outcome)
{
    switch (outcome.end) {
    case SlipEnd::Saved:
        return {};
    case SlipEnd::NotFound:
        return QString::fromUtf8(kSlipNotFoundText);
    case SlipEnd::CheckFailed:
        return QString::fromUtf8(kSlipCheckFailedText);
    case SlipEnd::Failed:
        break;
    }
    // Failed reaches here and gets the error text followed by the kept exception message.
    return QString::fromUtf8(kSlipErrorText) + outcome.message;
}

} // namespace queries
