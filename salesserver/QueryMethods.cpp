// Queries the program's windows send: registration and agenda searches, order status, invoiced
// products, the product ranking, the customer's own system and second copies of bank slips.
#include "ConditionFilter.h"
#include "DemoFiles.h"
#include "ServerMethods.h"
#include "server/DataSetContainer.h"
#include "server/DownloadFields.h"
#include "store/Database.h"

#include <QJsonDocument>

namespace salesserver {

namespace {

// Wraps a single data set into container JSON and returns it as the only result element.
ResultElements One(DataSet set)
{
    std::vector<DataSet> sets;
    sets.push_back(std::move(set));
    return {ContainerJson(std::move(sets))};
}

// The texts of a search: the member `member` of the first object of body array `index`.
QString SearchText(CallContext& call, int index, const char* member)
{
    // Returns an empty text when the array is empty or its first element is not an object. A
    // missing member also yields an empty text.
    const QJsonArray array = call.bodyArray(index);
    if (array.isEmpty() || !array.first().isObject())
        return {};
    return array.first().toObject().value(QLatin1String(member)).toString();
}

// Turns a condition parse error into a 400 answer that carries the parser's message.
SqlFilter ParseOrRefuse(const QString& text, const FilterColumns& columns)
{
    try {
        return ParseCondition(text, columns);
    } catch (const ConditionError& e) {
        throw MethodError(400, QString::fromUtf8(e.what()));
    }
}

// The seller is bound as the double that call.number gives.
bool KnownSeller(store::Database& db, double seller)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM VENDEDOR WHERE VD_CODVEN = :V"),
                {{QStringLiteral(":V"), seller}})
        .isValid();
}

// Registration lookup: whether a company is registered with the distributor, whoever its seller is.
// The condition is parsed into bound SQL over the listed columns; the caller must be a known seller.
ResultElements SearchRegistrations(CallContext& call)
{
    // Only the names listed here may appear in the condition. Each one maps to its column under
    // the query's aliases C and V.
    static const FilterColumns columns{{},
                                       {{"CL_SEQCLI", "C.CL_SEQCLI"},
                                        {"CL_RAZAO", "C.CL_RAZAO"},
                                        {"CL_FANTASIA", "C.CL_FANTASIA"},
                                        {"CL_CGCPF", "C.CL_CGCPF"},
                                        {"CL_CIDADE", "C.CL_CIDADE"},
                                        {"CL_ESTADO", "C.CL_ESTADO"},
                                        {"CL_TIPO", "C.CL_TIPO"},
                                        {"CL_REPRES", "C.CL_REPRES"},
                                        {"VD_NOMVEN", "V.VD_NOMVEN"}}};
    const double seller = call.number(0);
    // The condition is parsed before the seller is checked, so a malformed condition gets 400 even
    // from an unknown seller.
    const SqlFilter filter = ParseOrRefuse(SearchText(call, 0, "Condicao"), columns);
    if (!KnownSeller(call.db, seller))
        throw MethodError(403, QStringLiteral("Vendedor %1 não cadastrado.").arg(seller));
    // An empty condition is refused with 400 rather than listing every customer.
    if (filter.sql.isEmpty())
        throw MethodError(400, QStringLiteral("Necessário informar parâmetro para busca."));
    store::Params params = filter.values;
    // :HOJE counts each customer's documents whose due date is before today, compared as ISO text.
    // At most 500 customers are returned, ordered by name.
    params.append({QStringLiteral(":HOJE"), call.clock.today().toString(Qt::ISODate)});
    return One(
        QueryDataSet(call.db, QStringLiteral("BuscaCadastroNovoJSON"), 0,
                     QStringLiteral("SELECT C.CL_SEQCLI, C.CL_RAZAO, C.CL_DATULTC, V.VD_NOMVEN, C.CL_TIPO, "
                                    "(SELECT COUNT(*) FROM DOCUMENTO D WHERE D.CR_CODCLI = C.CL_SEQCLI AND "
                                    "D.CR_DATVEN < :HOJE) AS DOCOUMENTOS FROM CLIENTE C LEFT JOIN VENDEDOR V "
                                    "ON V.VD_CODVEN = C.CL_REPRES WHERE (%1) ORDER BY C.CL_RAZAO LIMIT 500")
                         .arg(filter.sql),
                     params));
}

// Agenda search: always restricted to the calling seller, whatever the condition says.
ResultElements SearchAgenda(CallContext& call)
{
    static const FilterColumns columns{QStringLiteral("AGRP"),
                                       {{"AG_ID", "AGRP.AG_ID"},
                                        {"AG_CODCLI", "AGRP.AG_CODCLI"},
                                        {"AG_VENDEDOR", "AGRP.AG_VENDEDOR"},
                                        {"AG_STATUS", "AGRP.AG_STATUS"},
                                        {"AG_DATA_BUSCA", "AGRP.AG_DATA_BUSCA"},
                                        {"AG_MENSAGEM", "AGRP.AG_MENSAGEM"},
                                        {"AG_RETORNO", "AGRP.AG_RETORNO"},
                                        {"CL_RAZAO", "C.CL_RAZAO"}}};
    // The seller is the first URL parameter. It is always bound as :VENDEDOR, whatever the
    // condition says.
    const double seller = call.number(0);
    const SqlFilter filter = ParseOrRefuse(SearchText(call, 0, "Condicao"), columns);
    QString ordering;
    try {
        // The ordering is read from "Ordem" in the second body array. A parse error gets 400, just
        // as for the condition.
        ordering = ParseOrdering(SearchText(call, 1, "Ordem"), columns);
    } catch (const ConditionError& e) {
        throw MethodError(400, QString::fromUtf8(e.what()));
    }
    store::Params params = filter.values;
    params.append({QStringLiteral(":VENDEDOR"), seller});
    // The condition is added in parentheses after the seller test, so "A OR B" becomes
    // "AGRP.AG_VENDEDOR = :VENDEDOR AND (A OR B)" and cannot reach other sellers. With no
    // ordering, rows are sorted by AG_DATA_BUSCA.
    const QString sql =
        QStringLiteral("SELECT AGRP.*, C.CL_RAZAO FROM AGENDA AGRP LEFT JOIN CLIENTE C ON C.CL_SEQCLI "
                       "= AGRP.AG_CODCLI WHERE AGRP.AG_VENDEDOR = :VENDEDOR%1 ORDER BY %2")
            .arg(filter.sql.isEmpty() ? QString() : QStringLiteral(" AND (") + filter.sql + QLatin1Char(')'),
                 ordering.isEmpty() ? QStringLiteral("AGRP.AG_DATA_BUSCA") : ordering);
    return One(QueryDataSet(call.db, QStringLiteral("BuscaCadastroAgendaNovoJSON"), 0, sql, params));
}

// Answers two data sets under one method name, with indexes 0 and 1: all of the customer's orders,
// then only the items not yet fully sent. SALDO is ordered minus sent, so 10 ordered and 4 sent
// gives 6. SEQUENCIA joins the number and the split, as in "123-1".
ResultElements OrderStatus(CallContext& call)
{
    const QString method = QStringLiteral("ConsultaPedidosJSON");
    const store::Params customer{{QStringLiteral(":C"), call.number(0)}};
    std::vector<DataSet> sets;
    sets.push_back(QueryDataSet(
        call.db, method, 0,
        QStringLiteral(
            "SELECT PD_NUMPED AS PEDIDO, PD_DESDOB AS DESDOB, PD_VLRTOT AS VALOR, PD_DATPED AS DATA, "
            "DATA_RECEBIDO, DATA_PROCESSADO, DATA_CREDITO, DATA_LIBERACAO_VENDAS, DATA_INICIO_SEP, "
            "DATA_FATURAMENTO, PD_STATUS AS STATUS, DATA_SEP, DATA_CONF, "
            "CAST(PD_NUMPED AS TEXT) || '-' || PD_DESDOB AS SEQUENCIA FROM PEDIDO WHERE PD_CODCLI = :C "
            "ORDER BY PD_DATPED, PD_NUMPED"),
        customer));
    sets.push_back(QueryDataSet(
        call.db, method, 1,
        QStringLiteral(
            "SELECT I.PD_NUMPED AS PEDIDO, P.PD_DESDOB AS DESDOB, I.IT_CODPRO AS CODIGO, I.IT_QTDPED AS "
            "QTDE_PED, I.IT_QTDENV AS QTDE_ENV, R.PR_DESCRI2 AS DESRICAO, R.PR_APLICACAO AS APLICACAO, "
            "R.PR_QTDPRO1 AS ESTOQUE, I.IT_QTDPED - I.IT_QTDENV AS SALDO, R.PR_EMBALAGEM AS EMBALAGEM, "
            "R.PR_UNIPRO AS UNIDADE FROM PEDIDO_ITEM I JOIN PEDIDO P ON P.PD_NUMPED = I.PD_NUMPED "
            "LEFT JOIN PRODUTO R ON R.PR_CODPRO = I.IT_CODPRO WHERE P.PD_CODCLI = :C AND "
            "I.IT_QTDPED > I.IT_QTDENV ORDER BY I.PD_NUMPED, I.ID"),
        customer));
    return {ContainerJson(std::move(sets))};
}

// The customer is the first URL parameter and the product the second, trimmed. Only invoiced
// orders are listed, newest invoice first.
ResultElements InvoicedProduct(CallContext& call)
{
    return One(QueryDataSet(
        call.db, QStringLiteral("ConsultaFatProJSON"), 0,
        QStringLiteral(
            "SELECT P.PD_FATURAM, P.PD_NUMPED, P.PD_NUMNF, I.IT_CODPRO, I.IT_QTDENV, I.IT_QTDNF, I.IT_QTDOS "
            "FROM PEDIDO_ITEM I JOIN PEDIDO P ON P.PD_NUMPED = I.PD_NUMPED WHERE P.PD_CODCLI = :C AND "
            "I.IT_CODPRO = :P AND P.PD_FATURAM IS NOT NULL ORDER BY P.PD_FATURAM DESC"),
        {{QStringLiteral(":C"), call.number(0)}, {QStringLiteral(":P"), call.text(1).trimmed()}}));
}

// Pieces sold by product, group or brand; "TODOS" (or empty) for no restriction.
ResultElements ProductRanking(CallContext& call)
{
    const QJsonObject p = call.bodyObject(0);
    // "Produtos" groups by product code with the largest description. "Grupos" and "Marcas" group
    // by the group or brand name and leave the code empty. Any other value, empty included, is
    // refused with 400.
    const QString kind = p.value(QStringLiteral("Tipo")).toString();
    QString key = QStringLiteral("I.IT_CODPRO");
    QString label = QStringLiteral("MAX(R.PR_DESCRI2)");
    QString code = QStringLiteral("I.IT_CODPRO");
    if (kind == QLatin1String("Grupos")) {
        key = label = QStringLiteral("R.GRU_DESGRU");
        code = QStringLiteral("''");
    } else if (kind == QLatin1String("Marcas")) {
        key = label = QStringLiteral("R.FR_FANTASIA");
        code = QStringLiteral("''");
    } else if (kind != QLatin1String("Produtos")) {
        throw MethodError(400, QStringLiteral("Tipo de ranking inválido: %1").arg(kind));
    }
    auto filterValue = [&](const char* member) {
        const QString v = p.value(QLatin1String(member)).toVariant().toString().trimmed();
        return v.compare(QLatin1String("TODOS"), Qt::CaseInsensitive) == 0 ? QString() : v;
    };
    const QString seller = filterValue("Vendedor");
    const QString customer = filterValue("Cliente");
    const QString state = filterValue("UF");
    // Only orders invoiced in the last six months, counted from today's server date, are ranked.
    store::Params params{{QStringLiteral(":DESDE"), call.clock.today().addMonths(-6).toString(Qt::ISODate)}};
    QString where = QStringLiteral("P.PD_FATURAM IS NOT NULL AND P.PD_FATURAM >= :DESDE");
    if (!seller.isEmpty()) {
        where += QStringLiteral(" AND P.PD_CODVEN = :V");
        // The seller and customer filters are converted with toInt, so non-numeric text filters by
        // code 0.
        params.append({QStringLiteral(":V"), seller.toInt()});
    }
    if (!customer.isEmpty()) {
        where += QStringLiteral(" AND P.PD_CODCLI = :C");
        params.append({QStringLiteral(":C"), customer.toInt()});
    }
    if (!state.isEmpty()) {
        where += QStringLiteral(" AND C.CL_ESTADO = :UF");
        params.append({QStringLiteral(":UF"), state});
    }
    // TOTAL sums the NF and OS quantities. Equal totals are ordered by the first column. At most
    // 200 rows are returned.
    return One(QueryDataSet(
        call.db, QStringLiteral("VendasProdutosJSON"), 0,
        QStringLiteral("SELECT %1 AS IT_CODPRO, %2 AS PR_DESCRI, SUM(I.IT_QTDNF + I.IT_QTDOS) AS "
                       "TOTAL FROM PEDIDO_ITEM I JOIN PEDIDO P ON P.PD_NUMPED = I.PD_NUMPED JOIN "
                       "PRODUTO R ON R.PR_CODPRO = I.IT_CODPRO JOIN CLIENTE C ON C.CL_SEQCLI = "
                       "P.PD_CODCLI WHERE %3 GROUP BY %4 ORDER BY TOTAL DESC, 1 LIMIT 200")
            .arg(code, label, where, key),
        params));
}

ResultElements CustomerSystem(CallContext& call)
{
    const QString text = call.bodyObject(0).value(QStringLiteral("CLIENTE")).toVariant().toString().trimmed();
    // When no customer matches, the result is invalid: TemSistema is false and Mensagem explains
    // why. A found customer has TemSistema true only when the stored flag is exactly "S".
    const QVariant hasSystem =
        call.db.scalar(QStringLiteral("SELECT TEM_SISTEMA FROM CLIENTE WHERE CL_SEQCLI = :C"),
                       {{QStringLiteral(":C"), text.toInt()}});
    QJsonObject answer;
    answer.insert(QStringLiteral("TemSistema"), hasSystem.toString() == QLatin1String("S"));
    answer.insert(QStringLiteral("Mensagem"),
                  hasSystem.isValid() ? QString() : QStringLiteral("Cliente %1 não localizado.").arg(text));
    return {QJsonDocument(answer).toJson(QJsonDocument::Compact)};
}

// The second copy of a bank slip as the program saves it: the bytes as a text of decimal numbers,
// the byte count and the file name; null when the title is not open for that customer.
ResultElements BankSlip(CallContext& call)
{
    const QJsonObject p = call.bodyObject(0);
    const qint64 control = p.value(QStringLiteral("CONTROLE")).toVariant().toLongLong();
    // CLIENTE may arrive as a number or as text. It is trimmed and converted, and non-numeric text
    // gives 0.
    const int customer = p.value(QStringLiteral("CLIENTE")).toVariant().toString().trimmed().toInt();
    const store::Rows title = call.db.select(
        QStringLiteral(
            "SELECT D.*, C.CL_RAZAO, C.CL_CGCPF, C.CL_ENDERE, C.CL_CIDADE, C.CL_ESTADO FROM DOCUMENTO D "
            "JOIN CLIENTE C ON C.CL_SEQCLI = D.CR_CODCLI WHERE D.CR_CONTROLE = :K AND D.CR_CODCLI = :C"),
        {{QStringLiteral(":K"), control}, {QStringLiteral(":C"), customer}});
    // The title must match both the control number and the customer. Otherwise the answer is JSON
    // null.
    if (title.isEmpty())
        return {QByteArrayLiteral("null")};
    BankSlipData slip;
    slip.document = QStringLiteral("%1/%2").arg(title.text(0, QStringLiteral("CR_NUMDOC")),
                                                title.text(0, QStringLiteral("CR_DESDOB")));
    slip.customer = title.text(0, QStringLiteral("CL_RAZAO"));
    slip.customerDocument = title.text(0, QStringLiteral("CL_CGCPF"));
    slip.address =
        QStringLiteral("%1 - %2/%3")
            .arg(title.text(0, QStringLiteral("CL_ENDERE")), title.text(0, QStringLiteral("CL_CIDADE")),
                 title.text(0, QStringLiteral("CL_ESTADO")));
    slip.issued = QDate::fromString(title.text(0, QStringLiteral("CR_DATEMI")), Qt::ISODate);
    slip.due = QDate::fromString(title.text(0, QStringLiteral("CR_DATVEN")), Qt::ISODate);
    slip.value = title.number(0, QStringLiteral("CR_VLRDOC"));
    slip.control = control;
    const QByteArray pdf = call.files.bankSlipPdf(slip);
    QByteArray numbers;
    // Each byte takes at most three digits and a comma, so four bytes per PDF byte are reserved.
    numbers.reserve(pdf.size() * 4);
    for (int i = 0; i < pdf.size(); ++i) {
        if (i > 0)
            numbers += ',';
        // The cast to quint8 writes bytes above 127 as 128 to 255, not as negatives. For example,
        // bytes 0x25 and 0xFF become "37,255".
        numbers += QByteArray::number(quint8(pdf[i]));
    }
    const QString name =
        QStringLiteral("boleto_%1_%2.pdf")
            .arg(title.text(0, QStringLiteral("CR_NUMDOC")), title.text(0, QStringLiteral("CR_DESDOB")));
    // The answer is a JSON array: the decimal text in quotes, the byte count, then the file name.
    return {QByteArray("[\"") + numbers + "\"," + QByteArray::number(pdf.size()) + ',' + JsonText(name) +
            ']'};
}

} // namespace

// Appends the seven query methods to the table under the names the program calls. Each entry gives
// the name, the flag and the handler.
void AddQueryMethods(std::vector<ServerMethod>& t)
{
    t.push_back({QStringLiteral("BuscaCadastroNovoJSON"), true, SearchRegistrations});
    t.push_back({QStringLiteral("BuscaCadastroAgendaNovoJSON"), true, SearchAgenda});
    t.push_back({QStringLiteral("ConsultaPedidosJSON"), false, OrderStatus});
    t.push_back({QStringLiteral("ConsultaFatProJSON"), false, InvoicedProduct});
    t.push_back({QStringLiteral("VendasProdutosJSON"), true, ProductRanking});
    t.push_back({QStringLiteral("VerificaSistemaClienteJSON"), true, CustomerSystem});
    t.push_back({QStringLiteral("SegundaViaBoletoJSON"), true, BankSlip});
}

} // namespace salesserver
