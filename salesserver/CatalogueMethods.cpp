// Download methods: the catalogue, the seller's customers and the settings tables.
#include "ServerMethods.h"
#include "server/DataSetContainer.h"
#include "server/DownloadFields.h"
#include "store/Database.h"

namespace salesserver {

namespace {

// The listed fields of a method's dataset as a SELECT list, with some fields given by expressions.
QString SelectList(QStringView method, int index, const QHash<QString, QString>& expressions = {})
{
    // Fields follow the order of DownloadDataSetOf's list for this method and dataset index. A
    // field named in expressions becomes "expression AS name", so the column keeps its listed
    // name: PR_DESCRI becomes "CASE ... END AS PR_DESCRI". Any other field is selected by its bare
    // name.
    QStringList parts;
    for (const DownloadField& field : DownloadDataSetOf(method, index).fields)
        parts << (expressions.contains(field.name)
                      ? expressions.value(field.name) + QStringLiteral(" AS ") + field.name
                      : field.name);
    return parts.join(QStringLiteral(", "));
}

// A supervisor sees every customer; a seller only his own.
const QString kSellerFilter = QStringLiteral("(C.CL_REPRES = :VENDEDOR OR EXISTS (SELECT 1 FROM VENDEDOR S "
                                             "WHERE S.VD_CODVEN = :VENDEDOR AND S.SUPERVISOR = 'S'))");

// The answer has a single element: a container holding this one dataset.
ResultElements Container(DataSet set)
{
    std::vector<DataSet> sets;
    sets.push_back(std::move(set));
    return {ContainerJson(std::move(sets))};
}

// A method that answers one dataset from one query with the seller code of URL parameter 0 bound
// to :VENDEDOR (when the query names it); the rows are sent as they are read.
ServerMethod Simple(const char* name, QString sql, bool post = false)
{
    const QString method = QString::fromLatin1(name);
    // The handler sits in the fourth slot and returns a StreamedResult, while the in-memory
    // methods below put theirs in the third. The SQL is captured by value, so every call runs the
    // same text.
    return {method, post, {}, [sql](CallContext& call) {
                store::Params params;
                // Each placeholder is bound only when the text names it, so a query without
                // :VENDEDOR never reads URL parameter 0.
                if (sql.contains(QLatin1String(":VENDEDOR")))
                    params.append({QStringLiteral(":VENDEDOR"), call.number(0)});
                if (sql.contains(QLatin1String(":HOJE")))
                    params.append({QStringLiteral(":HOJE"), call.clock.today().toString(Qt::ISODate)});
                // :DESDE is six months before the server clock's day. QDate::addMonths clamps to
                // the last valid day, so a 31st lands on the 30th or on the end of February.
                if (sql.contains(QLatin1String(":DESDE")))
                    params.append(
                        {QStringLiteral(":DESDE"), call.clock.today().addMonths(-6).toString(Qt::ISODate)});
                // No elements come before the data; there is one dataset, index 0 of the method,
                // read from this query.
                return StreamedResult{{}, {{0, sql, params}}};
            }};
}

// Columns are renamed (VD_CODVEN to CODIGO, VD_NOMVEN to NOME, VD_EMAIL to EMAIL), and login and
// password are compared after upper-casing both sides.
QString UserQuery()
{
    return QStringLiteral(
        "SELECT VD_CODVEN AS CODIGO, VD_NOMVEN AS NOME, VD_EMAIL AS EMAIL, SUPERVISOR, ESTADO, "
        "APAGA_INF_NOTEBOOK, DESCONTO01, DESCONTO02, DESCONTO03, DESCONTO04, DESCONTO05, "
        "DESCONTO06, DESCONTO07, CODFAT FROM VENDEDOR "
        "WHERE UPPER(LOGIN) = UPPER(:LOGIN) AND UPPER(SENHA) = UPPER(:SENHA)");
}

DataSet UserDataSet(CallContext& call, const QString& method)
{
    // Parameter 0 is the login, trimmed of surrounding spaces; parameter 1 is the password, taken
    // as sent. A wrong pair gives an empty dataset rather than an error.
    return QueryDataSet(
        call.db, method, 0, UserQuery(),
        {{QStringLiteral(":LOGIN"), call.text(0).trimmed()}, {QStringLiteral(":SENHA"), call.text(1)}});
}

StreamedResult Products(CallContext& call)
{
    const QString method = QStringLiteral("AtualizaProdutoJSON");
    // The mark is taken before the rows are read, so a change made meanwhile comes again next time.
    const QDateTime mark = call.clock.now();
    const QString dateText = call.text(0).trimmed();
    const QString select =
        SelectList(method, 0,
                   {{QStringLiteral("PR_DESCRI"),
                     QStringLiteral("CASE WHEN EXCLUIDO = 1 THEN 'EXCLUIR' ELSE PR_DESCRI END")}});
    StreamedDataSet set;
    // "INICIAL" in any case, or no date at all, asks for the full list, which leaves out deleted
    // products.
    if (dateText.compare(QLatin1String("INICIAL"), Qt::CaseInsensitive) == 0 || dateText.isEmpty()) {
        set.sql = QStringLiteral("SELECT %1 FROM PRODUTO WHERE EXCLUIDO = 0 ORDER BY PR_ID").arg(select);
    } else {
        // Otherwise the text and URL parameters 3 to 6 give the moment of the last update. An
        // invalid moment is refused with status 400 before any query runs.
        const QDateTime since = ServerClock::MarkMoment(dateText, call.integer(3), call.integer(4),
                                                        call.integer(5), call.integer(6));
        if (!since.isValid())
            throw MethodError(400, QStringLiteral("Marca de atualização inválida: %1").arg(dateText));
        // The incremental query keeps deleted products, and the CASE in select sends their
        // description as 'EXCLUIR', so the client can tell a removal from a change.
        set.sql =
            QStringLiteral("SELECT %1 FROM PRODUTO WHERE ALTERACAO >= :DESDE ORDER BY PR_ID").arg(select);
        set.params = {{QStringLiteral(":DESDE"), since.toMSecsSinceEpoch()}};
    }
    // The first element is the new mark for the client's next call, followed by the one dataset.
    return {{JsonText(ServerClock::FormatMark(mark))}, {set}};
}

} // namespace

void AddCatalogueMethods(std::vector<ServerMethod>& t)
{
    // Both elements are always sent: on success an empty message and the user's row, otherwise the
    // refusal message and an empty dataset.
    t.push_back({QStringLiteral("AutenticaUsuarioJSON"), false, [](CallContext& call) {
                     DataSet user = UserDataSet(call, QStringLiteral("AutenticaUsuarioJSON"));
                     const QString message =
                         user.isEmpty() ? QStringLiteral("Usuário ou senha inválidos.") : QString();
                     std::vector<DataSet> sets;
                     sets.push_back(std::move(user));
                     return ResultElements{JsonText(message), ContainerJson(std::move(sets))};
                 }});
    // This runs the same query as AutenticaUsuarioJSON but answers only the container, with no
    // message.
    t.push_back({QStringLiteral("LiberaUsuarioJSON"), false, [](CallContext& call) {
                     return Container(UserDataSet(call, QStringLiteral("LiberaUsuarioJSON")));
                 }});
    t.push_back(Simple("AtualizaEmpresaJSON", QStringLiteral("SELECT * FROM EMPRESA")));
    t.push_back({QStringLiteral("AtualizaProdutoJSON"), false, {}, Products});
    t.push_back(Simple("AtualizaPrecosPromocaoJSON",
                       QStringLiteral("SELECT M.* FROM PROMOCAO M JOIN PRODUTO P ON P.PR_CODPRO = M.CODPRO "
                                      "WHERE P.EXCLUIDO = 0 ORDER BY P.PR_ID")));
    t.push_back(Simple(
        "AtualizaEstoqueJSON",
        QStringLiteral("SELECT PR_CODPRO, PR_QTDPRO1 FROM PRODUTO WHERE EXCLUIDO = 0 ORDER BY PR_ID")));
    // Negotiated prices are limited to customers the seller may see, through kSellerFilter on the
    // joined CLIENTE.
    t.push_back(
        Simple("AtualizaPrecosNegociadosJSON",
               QStringLiteral("SELECT N.* FROM NEGOCIADO N JOIN CLIENTE C ON C.CL_SEQCLI = N.CODCLI WHERE ") +
                   kSellerFilter));
    t.push_back(
        Simple("AtualizaCodigoOriginalJSON",
               QStringLiteral("SELECT O.* FROM CODIGO_ORIGINAL O JOIN PRODUTO P ON P.PR_CODPRO = O.OR_CODPRO "
                              "WHERE P.EXCLUIDO = 0")));
    t.push_back(Simple("AtualizaFornecedorJSON", QStringLiteral("SELECT * FROM FORNECEDOR_PRODUTO")));
    t.push_back(Simple("AtualizaMarcasJSON", QStringLiteral("SELECT * FROM MARCA ORDER BY FORNECEDOR")));
    t.push_back(
        Simple("AtualizaConcorrenteJSON", QStringLiteral("SELECT * FROM CONCORRENTE ORDER BY CO_CODCON")));
    t.push_back(Simple("AtualizaItensConcorrenteJSON", QStringLiteral("SELECT * FROM ITEM_CONCORRENTE")));
    // Two datasets come from one call, both bound to today's date: the offers still valid, and the
    // items of those same offers. The join leaves out any item of an expired offer.
    t.push_back(
        {QStringLiteral("AtualizaOfertasJSON"), false, {}, [](CallContext& call) {
             const store::Params today{{QStringLiteral(":HOJE"), call.clock.today().toString(Qt::ISODate)}};
             return StreamedResult{
                 {},
                 {{0, QStringLiteral("SELECT * FROM OFERTA WHERE MO_VALIDADE >= :HOJE ORDER BY MO_ID"),
                   today},
                  {1,
                   QStringLiteral("SELECT I.* FROM OFERTA_ITEM I JOIN OFERTA O ON O.MO_ID = I.IM_IDOFERTA "
                                  "WHERE O.MO_VALIDADE >= :HOJE"),
                   today}}};
         }});
    t.push_back(
        Simple("AtualizaClienteJSON",
               QStringLiteral("SELECT C.*, V.VD_NOMVEN, V.VD_EMAIL FROM CLIENTE C LEFT JOIN VENDEDOR V "
                              "ON V.VD_CODVEN = C.CL_REPRES WHERE ") +
                   kSellerFilter + QStringLiteral(" ORDER BY C.CL_SEQCLI")));
    // ATRASADO is 'S' for a document whose due date is before today and 'N' otherwise.
    t.push_back(
        Simple("AtualizaDocumentosJSON",
               QStringLiteral("SELECT D.*, V.VD_NOMVEN, CASE WHEN D.CR_DATVEN < :HOJE THEN 'S' ELSE 'N' END "
                              "AS ATRASADO FROM DOCUMENTO D JOIN CLIENTE C ON C.CL_SEQCLI = D.CR_CODCLI "
                              "LEFT JOIN VENDEDOR V ON V.VD_CODVEN = D.CR_CODVEN WHERE ") +
                   kSellerFilter + QStringLiteral(" ORDER BY D.CR_DATVEN")));
    // These are orders placed since :DESDE, six months back, by customers the seller may see.
    t.push_back(Simple(
        "AtualizaHistoricoPedidosJSON",
        QStringLiteral("SELECT P.*, V.VD_NOMVEN FROM PEDIDO P JOIN CLIENTE C ON C.CL_SEQCLI = P.PD_CODCLI "
                       "LEFT JOIN VENDEDOR V ON V.VD_CODVEN = P.PD_CODVEN WHERE P.PD_DATPED >= :DESDE "
                       "AND ") +
            kSellerFilter + QStringLiteral(" ORDER BY P.PD_NUMPED")));
    // Only invoiced orders are sent: a null PD_FATURAM is excluded explicitly as well as by the
    // date bound.
    t.push_back(
        Simple("AtualizaVendasJSON",
               QStringLiteral("SELECT P.*, C.CL_RAZAO, V.VD_NOMVEN FROM PEDIDO P JOIN CLIENTE C ON "
                              "C.CL_SEQCLI = P.PD_CODCLI LEFT JOIN VENDEDOR V ON V.VD_CODVEN = P.PD_CODVEN "
                              "WHERE P.PD_FATURAM IS NOT NULL AND P.PD_FATURAM >= :DESDE AND ") +
                   kSellerFilter + QStringLiteral(" ORDER BY P.PD_FATURAM")));
    // The inner query numbers each customer's purchases of each product from the newest date,
    // breaking ties by the higher order number, and ORDEM = 1 keeps only the latest. Example: if a
    // customer bought a product in orders 10 and 12 on the same day, only the row of order 12 is
    // sent.
    t.push_back(Simple(
        "AtualizaUltimasVendasJSON",
        QStringLiteral("SELECT CLIENTE, PEDIDO, CODIGO, QTDE_PED, VALOR, DATA_COMPRA FROM ("
                       "SELECT CAST(P.PD_CODCLI AS TEXT) AS CLIENTE, CAST(P.PD_NUMPED AS TEXT) AS PEDIDO, "
                       "I.IT_CODPRO AS CODIGO, I.IT_QTDPED AS QTDE_PED, I.IT_VALOR AS VALOR, "
                       "P.PD_DATPED AS DATA_COMPRA, ROW_NUMBER() OVER (PARTITION BY P.PD_CODCLI, "
                       "I.IT_CODPRO ORDER BY P.PD_DATPED DESC, P.PD_NUMPED DESC) AS ORDEM "
                       "FROM PEDIDO_ITEM I JOIN PEDIDO P ON P.PD_NUMPED = I.PD_NUMPED "
                       "JOIN CLIENTE C ON C.CL_SEQCLI = P.PD_CODCLI WHERE ") +
            kSellerFilter + QStringLiteral(") WHERE ORDEM = 1")));
    t.push_back(
        Simple("AtualizaTabConvClienteProdJSON",
               QStringLiteral("SELECT T.IDCLIENTE, T.CODPROD, T.CODCLINPROD FROM CONV_CLIENTE_PROD T JOIN "
                              "CLIENTE C ON C.CL_SEQCLI = T.IDCLIENTE WHERE ") +
                   kSellerFilter + QStringLiteral(" ORDER BY T.ID")));
    t.push_back(Simple("AtualizaEstadoJSON", QStringLiteral("SELECT * FROM ESTADO ORDER BY CL_ESTADO")));
    t.push_back(Simple("AtualizaProtocolosJSON", QStringLiteral("SELECT * FROM PROTOCOLO")));
    t.push_back(Simple("AtualizaPrazoJSON", QStringLiteral("SELECT * FROM PRAZO ORDER BY PZ_ID")));
    t.push_back(Simple("AtualizaDescontoAvJSON", QStringLiteral("SELECT * FROM DESCONTO_AV ORDER BY DE_ID")));
    t.push_back(Simple("AtualizaTransportadoraJSON",
                       QStringLiteral("SELECT * FROM TRANSPORTADORA ORDER BY TR_CODTRAN")));
    t.push_back(
        Simple("AtualizaCodigoFatJSON", QStringLiteral("SELECT * FROM CODIGO_FAT ORDER BY CF_CODFAT")));
    // Notices with no seller go to everyone; the others go only to the seller in URL parameter 0.
    t.push_back(
        Simple("AtualizaAvisosJSON",
               QStringLiteral("SELECT AVISOREP FROM AVISO WHERE VENDEDOR IS NULL OR VENDEDOR = :VENDEDOR "
                              "ORDER BY ID")));
    t.push_back(Simple("AtualizaImagensJSON",
                       QStringLiteral("SELECT NOME_ARQUIVO FROM ARQUIVO_IMAGEM ORDER BY NOME_ARQUIVO")));
    t.push_back(
        Simple("DataViradaListaJSON", QStringLiteral("SELECT DATA_VIRADA_LISTA AS DATA FROM EMPRESA")));
    // These two pass true as Simple's post flag, unlike every other method registered here.
    t.push_back(Simple("EstruturaKits", QStringLiteral("SELECT * FROM KIT"), true));
    t.push_back(Simple("AtualizaFretes", QStringLiteral("SELECT * FROM FRETE ORDER BY ROWID"), true));
}

} // namespace salesserver
