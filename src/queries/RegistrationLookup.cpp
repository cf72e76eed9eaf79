/*
 * Turns the registration window's filters into a server condition text and turns the server's
 * answer into rows. BuildRegistrationCondition adds one AND clause per filled criterion to a fixed
 * start and reports no condition when nothing was added. ReadRegistrationAnswer reads each row of
 * the single dataset and derives its Obs text through RegistrationObs.
 */
#include "queries/RegistrationLookup.h"

#include "common/SqlText.h"
#include "server/DataSetContainer.h"

#include <algorithm>

std::optional<QString> BuildRegistrationCondition(const RegistrationFilters& f)
{
    const QString start = QStringLiteral("(CL_SEQCLI IS NOT NULL)");
    QString condition = start;
    if (const QString name = f.name.trimmed(); !name.isEmpty())
        condition += QStringLiteral(" AND (") + BuildWordsFilter(QStringLiteral("CL_RAZAO"), name) +
                     QStringLiteral(" OR (") + BuildWordsFilter(QStringLiteral("CL_FANTASIA"), name) +
                     QStringLiteral("))");
    // The box shows no mask; a text of separators only counts as empty.
    const QString document = f.document.trimmed();
    // Only a letter or digit makes the document count, so a box holding nothing but dots, slashes
    // and dashes such as "../-" adds no clause.
    if (std::any_of(document.begin(), document.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        condition += QStringLiteral(" AND (CL_CGCPF = ") + QuoteSql(document) + u')';
    if (const QString city = f.city.trimmed(); !city.isEmpty())
        condition += QStringLiteral(" AND ") + BuildWordsFilter(QStringLiteral("CL_CIDADE"), city);
    if (const QString state = f.state.trimmed(); !state.isEmpty())
        condition += QStringLiteral(" AND (CL_ESTADO = ") + QuoteSql(state) + u')';
    // Comparing with the start tells whether any clause was added. With only the state SP filled,
    // the result is the start followed by " AND (CL_ESTADO = ", the quoted SP and ")".
    if (condition == start)
        return std::nullopt;
    return condition;
}

QString RegistrationObs(const QString& tipo)
{
    // The code is trimmed, so "N " still reads as NEGATIVADO. Any other code, blank included,
    // gives an empty text.
    const QString t = tipo.trimmed();
    if (t == QLatin1String("N"))
        return QStringLiteral("NEGATIVADO");
    if (t == QLatin1String("I"))
        return QStringLiteral("INATIVO");
    return {};
}

std::vector<RegistrationRow> ReadRegistrationAnswer(const DataSetContainer& answer)
{
    const DataSet& set = RequireSingle(answer);
    std::vector<RegistrationRow> rows;
    rows.reserve(size_t(set.rowCount()));
    for (qsizetype i = 0; i < set.rowCount(); ++i) {
        RegistrationRow r;
        r.CL_SEQCLI = set.field(i, "CL_SEQCLI").asDouble();
        r.CL_RAZAO = set.field(i, "CL_RAZAO").asString();
        r.CL_DATULTC = set.field(i, "CL_DATULTC").asDateTime();
        r.VD_NOMVEN = set.field(i, "VD_NOMVEN").asString();
        r.CL_TIPO = set.field(i, "CL_TIPO").asString();
        r.DOCOUMENTOS = set.field(i, "DOCOUMENTOS").asInt();
        r.Obs = RegistrationObs(r.CL_TIPO);
        rows.push_back(std::move(r));
    }
    return rows;
}
