/*
 * Turns the agenda list's typed filters into the condition and ordering texts the server's agenda
 * search takes, sends them, and reads the answer into AgendaRow values. BuildAgendaQuery runs
 * first: it checks the two date boxes through queries::CheckDates, and any bad date stops it
 * before any text is built. RunAgendaSearch then wraps BuscaAgenda in RunServerQuery, so the
 * worker hands back the server check's outcome together with the rows. ReadAgendaRows is shared
 * with the appointment save, which reads its confirmation row through it.
 */
#include "agenda/AgendaSearch.h"

#include "common/SqlText.h"
#include "server/DataSetContainer.h"
#include "server/TClientModule.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace agenda {

namespace {

// The "yyyymmdd" key of a date box already checked and rewritten "dd/mm/yyyy".
QString DateKey(const QString& normalised)
{
    // The dd/MM/yyyy text is reordered into quoted yyyyMMdd digits, the form stored in
    // AG_DATA_BUSCA, so a plain text comparison orders these keys the way the dates fall.
    return QuoteSql(
        QDate::fromString(normalised, QStringLiteral("dd/MM/yyyy")).toString(QStringLiteral("yyyyMMdd")));
}

} // namespace

QString QuotedCustomerCode(const QString& code)
{
    // Spaces around the code are dropped before the number test, so " 12 " and "12" give the same
    // quoted text.
    const QString trimmed = code.trimmed();
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    // Text that is not a whole number, or is negative, is quoted as typed. For example "abc"
    // becomes 'abc' and "-5" becomes '-5'.
    if (!ok || number < 0)
        return QuoteSql(trimmed);
    // The width 6 is only a minimum: "12" becomes '000012', while "1234567" keeps all seven
    // digits.
    return QuoteSql(QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')));
}

AgendaQuery BuildAgendaQuery(const AgendaFilters& filters, double sellerCode)
{
    AgendaQuery query;
    // The checked dates come back rewritten as dd/mm/yyyy or empty. An invalid one returns a query
    // whose condition and ordering are both empty.
    const queries::CheckedDates dates = queries::CheckDates(filters.start, filters.end);
    if (dates.invalid != queries::InvalidDate::None) {
        query.invalid = dates.invalid;
        return query;
    }
    // The seller code is printed with no decimals, so 7.0 gives "WHERE AGRP.AG_VENDEDOR = 7".
    // Every later test is appended to this one with AND.
    query.condition = QStringLiteral("WHERE AGRP.AG_VENDEDOR = ") + QString::number(sellerCode, 'f', 0);
    if (!filters.customer.trimmed().isEmpty())
        query.condition +=
            QStringLiteral(" AND (AGRP.AG_CODCLI = ") + QuotedCustomerCode(filters.customer) + u')';
    const QString status = filters.status.trimmed();
    if (!status.isEmpty() && status.compare(QLatin1String(kStatusTodos), Qt::CaseInsensitive) != 0)
        query.condition += QStringLiteral(" AND (AGRP.AG_STATUS = ") + QuoteSql(status.toUpper()) + u')';
    // With both dates the range is inclusive at each end. With only one date, that side alone is
    // bounded. With neither, no date test is added.
    if (!dates.start.isEmpty() && !dates.end.isEmpty())
        query.condition += QStringLiteral(" AND (AGRP.AG_DATA_BUSCA BETWEEN ") + DateKey(dates.start) +
                           QStringLiteral(" AND ") + DateKey(dates.end) + u')';
    else if (!dates.start.isEmpty())
        query.condition += QStringLiteral(" AND (AGRP.AG_DATA_BUSCA >= ") + DateKey(dates.start) + u')';
    else if (!dates.end.isEmpty())
        query.condition += QStringLiteral(" AND (AGRP.AG_DATA_BUSCA <= ") + DateKey(dates.end) + u')';
    // The leading space lets the ordering be appended straight after the condition.
    query.ordering = QStringLiteral(" ORDER BY AGRP.AG_DATA_BUSCA");
    return query;
}

std::vector<AgendaRow> ReadAgendaAnswer(const DataSetContainer& answer)
{
    return ReadAgendaRows(RequireSingle(answer));
}

std::vector<AgendaRow> ReadAgendaRows(const DataSet& set)
{
    // CL_RAZAO is read only when the dataset has that column. This lets the save's answer, which
    // has no customer name, go through this same reader.
    const bool withName = set.findColumn(QStringLiteral("CL_RAZAO")) >= 0;
    std::vector<AgendaRow> rows;
    // rowCount is a qsizetype; it is cast to size_t only to reserve room for every row up front.
    rows.reserve(size_t(set.rowCount()));
    for (qsizetype i = 0; i < set.rowCount(); ++i) {
        AgendaRow r;
        r.AG_ID = set.field(i, "AG_ID").asInt64();
        r.AG_IDINTERNO = set.field(i, "AG_IDINTERNO").asDouble();
        r.AG_CODCLI = set.field(i, "AG_CODCLI").asDouble();
        r.AG_VENDEDOR = set.field(i, "AG_VENDEDOR").asDouble();
        r.AG_STATUS = set.field(i, "AG_STATUS").asString();
        r.AG_DATA = set.field(i, "AG_DATA").asDateTime();
        r.AG_DATA_BUSCA = set.field(i, "AG_DATA_BUSCA").asString();
        r.AG_MENSAGEM = set.field(i, "AG_MENSAGEM").asString();
        r.AG_RETORNO = set.field(i, "AG_RETORNO").asString();
        r.AG_DATA_CADASTRO = set.field(i, "AG_DATA_CADASTRO").asDateTime();
        r.AG_DATA_RETORNO = set.field(i, "AG_DATA_RETORNO").asDateTime();
        if (withName)
            r.CL_RAZAO = set.field(i, "CL_RAZAO").asString();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<AgendaRow> BuscaAgenda(const TSMClient& client, double sellerCode, const AgendaQuery& query)
{
    return ReadAgendaAnswer(client.BuscaCadastroAgendaNovoJSON(
        sellerCode, QJsonArray{QJsonObject{{QStringLiteral("Condicao"), query.condition}}},
        QJsonArray{QJsonObject{{QStringLiteral("Ordem"), query.ordering}}}));
}

AgendaSearchResult RunAgendaSearch(TClientModule& server, const QString& databasePath, const AppContext& app,
                                   const AgendaQuery& query)
{
    AgendaSearchResult result;
    // The rows are filled only when RunServerQuery runs this callback. Otherwise they stay empty,
    // and result.query carries the outcome.
    result.query = RunServerQuery(server, databasePath, app, [&](const TSMClient& client) {
        result.rows = BuscaAgenda(client, app.SellerCode, query);
    });
    return result;
}

} // namespace agenda
