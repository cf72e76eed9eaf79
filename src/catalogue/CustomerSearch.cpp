/*
 * Turns the search boxes into the conditions of a customer query, reads the matching customers and
 * reorders them. It also serves the side data of the customer screen: the seller list, one note
 * per customer and monthly sales for the chart. BuildCustomerSearch yields the CustomerQuery that
 * LoadCustomerList runs, plus a last-purchase flag, and SortCustomerList reorders the loaded rows
 * in place. Typed filter values enter the SQL through QuoteSql, while the notes statements use
 * bound parameters.
 */
#include "catalogue/CustomerSearch.h"

#include "common/SqlText.h"

#include <algorithm>

namespace {

// A document box holding only its mask's separators and blanks is empty.
bool HasDocument(const QString& text)
{
    // A box holding only mask characters such as dots, slashes and blanks has no letter or digit,
    // so it adds no document filter.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

CustomerSearch BuildCustomerSearch(const CustomerFilters& f, const store::SellerRestriction& restriction,
                                   const QDate& today)
{
    CustomerSearch search;
    QString outer = QStringLiteral("(CODIGO IS NOT NULL)");
    // The code goes through CustomerCodeText before quoting, so the comparison uses that form
    // rather than the raw typed text.
    if (const QString code = f.code.trimmed(); !code.isEmpty())
        outer += QStringLiteral(" AND (CODIGO = ") + QuoteSql(store::CustomerCodeText(code)) + u')';
    const std::pair<const char*, const QString*> words[] = {
        {"RAZAO", &f.razao}, {"FANTASIA", &f.fantasia}, {"CIDADE", &f.cidade}};
    // Each non-blank word box adds its own trimmed, accent-blind filter on its column, joined to
    // the rest with AND.
    for (const auto& [column, typed] : words)
        if (!typed->trimmed().isEmpty())
            outer += QStringLiteral(" AND ") +
                     store::AccentBlindWordsFilter(QLatin1String(column), typed->trimmed());
    if (!f.vendedor.trimmed().isEmpty())
        outer += QStringLiteral(" AND (VENDEDOR = ") + QuoteSql(f.vendedor) + u')';
    if (!f.fisicaJuridica.trimmed().isEmpty())
        outer += QStringLiteral(" AND (FISICAJURIDICA = ") + QuoteSql(f.fisicaJuridica) + u')';
    // The document is compared as typed, punctuation included, against both CNPJ and CPF, so a
    // match in either column is enough.
    if (const QString document = f.documento.trimmed(); HasDocument(document))
        outer += QStringLiteral(" AND ((CNPJ = ") + QuoteSql(document) + QStringLiteral(") OR (CPF = ") +
                 QuoteSql(document) + QStringLiteral("))");

    // Only the customers and documents conditions name the seller column as TB_CLIENTE.VENDEDOR;
    // the outer condition keeps the bare name. The documents condition also keeps only positive
    // open documents and adds the seller restriction.
    search.query.customersCondition =
        QString(outer).replace(QStringLiteral("AND (VENDEDOR"), QStringLiteral("AND (TB_CLIENTE.VENDEDOR"));
    search.query.documentsCondition = search.query.customersCondition +
                                      QStringLiteral(" AND (TB_DOCUMENTOS_ABERTOS.VALOR > 0)") +
                                      restriction.condition();

    // The last-purchase filter is added after both inner conditions were copied, so it narrows
    // only the outer condition. With days "30" the limit is today less 30 days as yyyyMMdd, and
    // customers with no search date or one on or before that limit stay. Text that is not a whole
    // number adds nothing.
    bool ok = false;
    const int days = f.days.trimmed().toInt(&ok);
    if (ok && !f.days.trimmed().isEmpty()) {
        const QString limit = today.addDays(-days).toString(QStringLiteral("yyyyMMdd"));
        outer += QStringLiteral(" AND ((ULTIMACOMPRABUSCA IS NULL) OR (ULTIMACOMPRABUSCA <= ") +
                 QuoteSql(limit) + QStringLiteral("))");
        search.byLastPurchase = true;
    }
    search.query.outerCondition = outer;
    return search;
}

std::vector<CustomerListRow> LoadCustomerList(store::Database& db, const store::CustomerQuery& query)
{
    std::vector<CustomerListRow> rows;
    store::UseAccentFolding(db);
    store::Statement st = db.prepare(query.text());
    // A NULL in VALOR or LIMITE becomes an empty optional, so the list can tell a missing value
    // from 0.
    const auto optionalNumber = [&st](const char* column) -> std::optional<double> {
        if (st.isNull(QLatin1String(column)))
            return std::nullopt;
        return st.number(QLatin1String(column));
    };
    while (st.step()) {
        CustomerListRow r;
        r.CODIGO = st.text("CODIGO");
        r.RAZAO = st.text("RAZAO");
        r.FANTASIA = st.text("FANTASIA");
        r.ENDERECO = st.text("ENDERECO");
        r.BAIRRO = st.text("BAIRRO");
        r.CIDADE = st.text("CIDADE");
        r.ESTADO = st.text("ESTADO");
        r.CEP = st.text("CEP");
        r.CNPJ = st.text("CNPJ");
        r.CPF = st.text("CPF");
        r.INSCRICAOESTADUAL = st.text("INSCRICAOESTADUAL");
        r.TELEFONE1 = st.text("TELEFONE1");
        r.TELEFONE2 = st.text("TELEFONE2");
        r.TELEFONE3 = st.text("TELEFONE3");
        r.EMAIL = st.text("EMAIL");
        r.CONTATO = st.text("CONTATO");
        r.FISICAJURIDICA = st.text("FISICAJURIDICA");
        r.VENDEDOR = st.text("VENDEDOR");
        r.ULTIMACOMPRA = st.text("ULTIMACOMPRA");
        r.ULTIMACOMPRABUSCA = st.text("ULTIMACOMPRABUSCA");
        r.CONCEITO = st.text("CONCEITO");
        r.VALOR = optionalNumber("VALOR");
        r.LIMITE = optionalNumber("LIMITE");
        r.TOTALABERTO = st.number("TOTALABERTO");
        r.DISPONIVEL = st.number("DISPONIVEL");
        r.DOCUMENTOS = int(st.integer("DOCUMENTOS"));
        r.ATRASADOS = int(st.integer("ATRASADOS"));
        rows.push_back(std::move(r));
    }
    return rows;
}

void SortCustomerList(std::vector<CustomerListRow>& rows, CustomerOrder order)
{
    switch (order) {
    case CustomerOrder::Razao:
        std::stable_sort(rows.begin(), rows.end(), [](const CustomerListRow& a, const CustomerListRow& b) {
            return a.RAZAO < b.RAZAO;
        });
        break;
    case CustomerOrder::UltimaCompra:
        // Newest first; customers without a purchase date last.
        std::stable_sort(rows.begin(), rows.end(), [](const CustomerListRow& a, const CustomerListRow& b) {
            // When exactly one of the two has no date, the dated one comes first. A blank a
            // against a dated b returns false, and a dated a against a blank b returns true.
            if (a.ULTIMACOMPRABUSCA.isEmpty() != b.ULTIMACOMPRABUSCA.isEmpty())
                return b.ULTIMACOMPRABUSCA.isEmpty();
            return a.ULTIMACOMPRABUSCA > b.ULTIMACOMPRABUSCA;
        });
        break;
    case CustomerOrder::UltimaCompraAsc:
        // Plain string order, so customers without a date, being empty strings, come first here.
        // The stable sort keeps the query's order among equal dates.
        std::stable_sort(rows.begin(), rows.end(), [](const CustomerListRow& a, const CustomerListRow& b) {
            return a.ULTIMACOMPRABUSCA < b.ULTIMACOMPRABUSCA;
        });
        break;
    }
}

QStringList CustomerSellers(store::Database& db)
{
    QStringList sellers;
    const store::Rows rows =
        db.select(QStringLiteral("SELECT DISTINCT VENDEDOR FROM TB_CLIENTE WHERE VENDEDOR IS NOT NULL AND "
                                 "VENDEDOR <> '' ORDER BY VENDEDOR"));
    for (int i = 0; i < rows.size(); ++i)
        sellers << rows.text(i, QStringLiteral("VENDEDOR"));
    return sellers;
}

QString LoadCustomerNotes(store::Database& db, const QString& code)
{
    // With several rows for a code, the lowest rowid is read. SaveCustomerNotes leaves only one
    // row per code.
    return db
        .scalar(
            QStringLiteral("SELECT ANOTACOES FROM TB_ANOTACOES_CLIENTE WHERE CODIGO = :CODIGO ORDER BY rowid "
                           "LIMIT 1"),
            {{QStringLiteral(":CODIGO"), code}})
        .toString();
}

void SaveCustomerNotes(store::Database& db, const QString& code, const QString& notes)
{
    store::Transaction transaction(db);
    // Deleting every row of the code before the insert, in the same transaction, leaves a single
    // note row for the customer.
    db.run(QStringLiteral("DELETE FROM TB_ANOTACOES_CLIENTE WHERE CODIGO = :CODIGO"),
           {{QStringLiteral(":CODIGO"), code}});
    db.run(
        QStringLiteral("INSERT INTO TB_ANOTACOES_CLIENTE (CODIGO, ANOTACOES) VALUES (:CODIGO, :ANOTACOES)"),
        {{QStringLiteral(":CODIGO"), code}, {QStringLiteral(":ANOTACOES"), notes}});
    transaction.commit();
}

std::vector<MonthSales> LoadMonthlySales(store::Database& db, const QString& code)
{
    // A prefix match: code "12" also takes customers whose CLIENTE begins with "123". Grouping by
    // CLIENTE keeps those as separate rows.
    const QString condition =
        QStringLiteral("(CLIENTE LIKE ") + QuoteSql(code.trimmed() + u'%') + QStringLiteral(")");
    // Each customer-month group is placed by its earliest DATA_BUSCA, not by the month name.
    const store::Rows rows = db.select(
        QStringLiteral(
            "SELECT CLIENTE, MESNOME, SUM(VALOR) AS TOTAL FROM TB_VENDAS WHERE %1 GROUP BY CLIENTE, "
            "MESNOME ORDER BY MIN(DATA_BUSCA)")
            .arg(condition));
    std::vector<MonthSales> sales;
    for (int i = 0; i < rows.size(); ++i)
        sales.push_back({rows.text(i, QStringLiteral("CLIENTE")), rows.text(i, QStringLiteral("MESNOME")),
                         rows.number(i, QStringLiteral("TOTAL"))});
    return sales;
}
