#pragma once

#include "queries/OrderHistory.h"
#include "server/ServerQuery.h"

#include <QDateTime>
#include <QString>
#include <vector>

class DataSet;
class DataSetContainer;
class TClientModule;
class TSMClient;

namespace agenda {

// The entries of the "Status:" choice, in their order ("Aberto" is preselected).
inline constexpr const char* kStatusTodos = "Todos";
inline constexpr const char* kStatusAberto = "Aberto";
inline constexpr const char* kStatusFechado = "Fechado";

inline constexpr const char* kSearchOfflineText =
    "Necessário conexão com a internet para consultar cadastro de agendamentos.";
inline constexpr const char* kSearchFailedText = "Erro ao consultar os agendamentos: ";
inline constexpr const char* kInvalidFilterDateText = "Data inválida.";

// The list's filters as typed: a customer code, the status entry and the two masked date boxes.
struct AgendaFilters
{
    QString customer = {};
    QString status = QString::fromLatin1(kStatusAberto);
    QString start = {};
    QString end = {};
};

// The condition and ordering texts the server's agenda search takes, or the date box that does
// not hold a date (then nothing is to be sent).
struct AgendaQuery
{
    queries::InvalidDate invalid = queries::InvalidDate::None;
    QString condition;
    QString ordering;
    bool ok() const { return invalid == queries::InvalidDate::None; }
};

// Starts from the seller test; a blank filter adds nothing. A single date bounds that side only.
AgendaQuery BuildAgendaQuery(const AgendaFilters& filters, double sellerCode);

// A customer code as the server compares it: six digits, quoted ("'000012'").
QString QuotedCustomerCode(const QString& code);

// One appointment as the server answers it (CL_RAZAO only in the search's answer).
struct AgendaRow
{
    qint64 AG_ID = 0;
    double AG_IDINTERNO = 0;
    double AG_CODCLI = 0;
    double AG_VENDEDOR = 0;
    QString AG_STATUS;
    QDateTime AG_DATA;
    QString AG_DATA_BUSCA;
    QString AG_MENSAGEM;
    QString AG_RETORNO;
    QDateTime AG_DATA_CADASTRO;
    QDateTime AG_DATA_RETORNO;
    QString CL_RAZAO;

    bool isOpen() const
    {
        return AG_STATUS.trimmed().compare(QLatin1String("ABERTO"), Qt::CaseInsensitive) == 0;
    }
    // A closed appointment (an outcome recorded) can no longer be edited.
    bool isFinished() const { return !AG_RETORNO.trimmed().isEmpty(); }
};

// The rows of the search's answer, which must hold exactly one dataset (else ServerError).
std::vector<AgendaRow> ReadAgendaAnswer(const DataSetContainer& answer);
// The rows of one dataset with the appointment's fields (a missing field throws ServerError).
std::vector<AgendaRow> ReadAgendaRows(const DataSet& set);

// The server call itself: BuscaCadastroAgendaNovoJSON with the two one-member arrays.
std::vector<AgendaRow> BuscaAgenda(const TSMClient& client, double sellerCode, const AgendaQuery& query);

// What the search's worker hands back: the server check and the call's outcome, and the rows.
struct AgendaSearchResult
{
    ServerQueryResult query;
    std::vector<AgendaRow> rows;
};

// The worker's whole job: the server check on its own connection to the local database, then the
// search as `app`'s seller. Never throws.
AgendaSearchResult RunAgendaSearch(TClientModule& server, const QString& databasePath, const AppContext& app,
                                   const AgendaQuery& query);

} // namespace agenda
