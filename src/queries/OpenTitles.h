#pragma once

#include "common/AppContext.h"
#include "store/ProductFields.h"

#include <QDate>
#include <QString>

class QJsonArray;
class QJsonObject;
class TClientModule;
class TSMClient;

namespace queries {

inline constexpr const char* kSlipOfflineText =
    "Necessário conexão com a internet para consultar status dos pedidos.";
inline constexpr const char* kSlipCheckFailedText = "Falha na conexão ao servidor.";
inline constexpr const char* kSlipNotFoundText =
    "Documento não localizado. Favor entrar em contato com o departamento de cobrança";
inline constexpr const char* kSlipErrorText = "Erro ao receber o documento: ";

// The open titles of one customer, only the representative's own unless the user is a supervisor,
// with the days overdue counted to `today`. Throws store::DbError.
store::OpenTitleRows LoadCustomerTitles(store::Database& db, const QString& customer, const QDate& today);

// "Total: R$ 1.234,50 - 2 documentos" ("documento" for one); empty without titles.
QString OpenTitlesTotalLine(double total, int count);

// The folder of the bank slips: AppDir + "Boletos", where they are saved and attached from.
QString SlipFolder(const QString& appDir);

// The title whose slip is asked for.
struct SlipRequest
{
    QString numero;  // NUMERO
    QString cliente; // CODIGOCLIENTE
    double controle = 0;
};

// The parameters of SegundaViaBoletoJSON for the seller of `app`.
QJsonObject SlipParameters(const SlipRequest& request, const AppContext& app);

// Why the server's answer [bytes text, count, file name] cannot be saved, or an empty text: the
// name must be a plain file name ending in ".pdf" (no folder part, "..", drive or device name),
// and the text must hold exactly `count` numbers of 0 to 255.
QString SlipAnswerProblem(const QJsonArray& answer);

// Saves the slip into `folder` (created when missing) through a temporary file that then replaces
// one of the same name; returns the file name. Throws FileError, writing nothing, for an answer
// SlipAnswerProblem refuses.
QString SaveSlip(const QJsonArray& answer, const QString& folder);

enum class SlipEnd
{
    Saved,
    NotFound,    // the server answered null
    CheckFailed, // the server check failed
    Failed,      // the call or the file failed: message tells why
};

struct SlipOutcome
{
    SlipEnd end = SlipEnd::Failed;
    QString fileName; // Saved: the name in the slip folder
    QString message;  // Failed: the reason
};

// The worker of "PDF Boleto": the server check on its own connection to the local database, the
// call and the file. Never throws.
SlipOutcome FetchSlip(TClientModule& server, const QString& databasePath, AppContext app,
                      const SlipRequest& request);

// The message of an outcome other than Saved.
QString SlipOutcomeText(const SlipOutcome& outcome);

} // namespace queries
