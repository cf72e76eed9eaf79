// Orders sent by the program, the open-order report and the freshness checks.
#include "ServerMethods.h"
#include "server/DataSetContainer.h"
#include "server/DownloadFields.h"
#include "store/Database.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <map>

// Log category for received and repeated orders. Its messages can be turned on or off under the
// name salesserver.orders through Qt's logging rules.
Q_LOGGING_CATEGORY(lcOrders, "salesserver.orders")

namespace salesserver {

namespace {

// What tells one order of a laptop from another. The local id restarts with a new database file
// on the same computer, so the same seller, station, id and day may be another order: its
// customer and total tell them apart (a send repeated because its answer was lost carries the
// order exactly as it went).
struct OrderIdentity
{
    // The first URL parameter of the call, read by call.integer(0).
    int seller;
    // The second URL parameter of the call, read by call.text(1).
    QString station;
    // IDPEDIDO of header row 0. IdentityOf refuses zero or negative values.
    qint64 localId;
    // DATAPEDIDO of header row 0, trimmed. IdentityOf refuses it when empty.
    QString placedAt;
    // Kept as the raw text of CODIGOCLIENTE. ExistingOrder converts it to an integer only for the
    // comparison.
    QString customer;
    // VALOR of header row 0. ExistingOrder compares it after rounding to two decimals.
    double value = 0;
};

// The number already given to this order, or 0.
qint64 ExistingOrder(store::Database& db, const OrderIdentity& id)
{
    // A customer text that is not a number binds :C to a null QVariant. In SQL, "PD_CODCLI = NULL"
    // is never true, so no row matches and the order counts as new; CustomerCode in InsertHeader
    // then refuses it. The rounding makes 10.004 and 10.0 both 10.00, so they match. With no row,
    // scalar gives an invalid QVariant, whose toLongLong is 0. ORIGEM IS NOT NULL limits the match
    // to orders stored by InsertHeader.
    bool numeric = false;
    const int customer = id.customer.trimmed().toInt(&numeric);
    return db
        .scalar(
            QStringLiteral("SELECT PD_NUMPED FROM PEDIDO WHERE ORIGEM IS NOT NULL AND PD_CODVEN = :V AND "
                           "ESTACAO = :E AND IDPEDIDO_REP = :I AND DATAPEDIDO_REP = :D AND PD_CODCLI = :C "
                           "AND ROUND(PD_VLRTOT, 2) = ROUND(:VALOR, 2)"),
            {{QStringLiteral(":V"), id.seller},
             {QStringLiteral(":E"), id.station},
             {QStringLiteral(":I"), id.localId},
             {QStringLiteral(":D"), id.placedAt},
             {QStringLiteral(":C"), numeric ? QVariant(customer) : QVariant()},
             {QStringLiteral(":VALOR"), id.value}})
        .toLongLong();
}

// Parses the customer code, so " 42 " gives 42, and throws 400 when the text is not a number. Code
// 0 is accepted without a lookup. Any other code must exist in CLIENTE, or the call is refused
// with 400.
int CustomerCode(store::Database& db, const QString& text)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    if (!ok)
        throw MethodError(400, QStringLiteral("Código de cliente inválido no pedido: %1").arg(text));
    if (code != 0 && !db.scalar(QStringLiteral("SELECT 1 FROM CLIENTE WHERE CL_SEQCLI = :C"),
                                {{QStringLiteral(":C"), code}})
                          .isValid())
        throw MethodError(400, QStringLiteral("Cliente %1 não cadastrado.").arg(text.trimmed()));
    return code;
}

// The product must exist and not be marked deleted (EXCLUIDO = 0). Otherwise it throws 400. Inside
// the order methods, that throw happens before transaction.commit(), so none of the order's rows
// are committed.
void RequireProduct(store::Database& db, const QString& code)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM PRODUTO WHERE PR_CODPRO = :P AND EXCLUIDO = 0"),
                   {{QStringLiteral(":P"), code}})
             .isValid())
        throw MethodError(400, QStringLiteral("Produto %1 não cadastrado.").arg(code));
}

// Stores the header (from `header`, row `row`) and returns the new number.
qint64 InsertHeader(CallContext& call, const OrderIdentity& id, const DataSet& header, qsizetype row,
                    const QString& method)
{
    // The customer is checked here, not in IdentityOf, so a repeated order is answered before this
    // check runs.
    const int customer = CustomerCode(
        call.db, header.field(row, RequiredColumn(header, QStringLiteral("CODIGOCLIENTE"))).asString());
    // The order's own date goes to DATAPEDIDO_REP. PD_DATPED and PD_DATADIG both take today's
    // server date through :DATA. PD_VLRNF and PD_VLROS start at 0 and the status at RECEBIDO.
    // ORIGEM is the third URL parameter, or "MR" when that is empty.
    const double value = header.field(row, RequiredColumn(header, QStringLiteral("VALOR"))).asDouble();
    // The clock is read once, so the stored date and the DATA_RECEBIDO timestamp describe the same
    // moment.
    const QDateTime now = call.clock.now();
    call.db.run(
        QStringLiteral("INSERT INTO PEDIDO (PD_DATPED, PD_DATADIG, PD_VLRTOT, PD_VLRNF, PD_VLROS, PD_STATUS, "
                       "PD_CODVEN, PD_CODCLI, DATA_RECEBIDO, ORIGEM, ESTACAO, IDPEDIDO_REP, DATAPEDIDO_REP, "
                       "METODO, CABECALHO) VALUES (:DATA, :DATA, :VALOR, 0, 0, 'RECEBIDO', :V, :C, :AGORA, "
                       ":ORIGEM, :E, :I, :D, :M, :CAB)"),
        {{QStringLiteral(":DATA"), now.date().toString(Qt::ISODate)},
         {QStringLiteral(":VALOR"), value},
         {QStringLiteral(":V"), id.seller},
         {QStringLiteral(":C"), customer},
         {QStringLiteral(":AGORA"), now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
         {QStringLiteral(":ORIGEM"), call.text(2).isEmpty() ? QStringLiteral("MR") : call.text(2)},
         {QStringLiteral(":E"), id.station},
         {QStringLiteral(":I"), id.localId},
         {QStringLiteral(":D"), id.placedAt},
         {QStringLiteral(":M"), method},
         {QStringLiteral(":CAB"), QString::fromUtf8(RowJson(header, row))}});
    // The new order number is the id of the row just inserted. No other insert on call.db may come
    // between the INSERT and this read.
    return call.db.lastInsertRowId();
}

// Only row 0 of the data set is read, so a header with more rows still yields one identity. An
// empty data set is refused before any column is read.
OrderIdentity IdentityOf(CallContext& call, const DataSet& header)
{
    if (header.isEmpty())
        throw MethodError(400, QStringLiteral("Pedido sem cabeçalho."));
    OrderIdentity id;
    id.seller = call.integer(0);
    id.station = call.text(1);
    id.localId = header.field(0, RequiredColumn(header, QStringLiteral("IDPEDIDO"))).asInt64();
    id.placedAt = header.field(0, RequiredColumn(header, QStringLiteral("DATAPEDIDO"))).asString().trimmed();
    id.customer = header.field(0, RequiredColumn(header, QStringLiteral("CODIGOCLIENTE"))).asString();
    id.value = header.field(0, RequiredColumn(header, QStringLiteral("VALOR"))).asDouble();
    // For example, IDPEDIDO 0 or a blank DATAPEDIDO is refused with 400.
    if (id.localId <= 0 || id.placedAt.isEmpty())
        throw MethodError(400, QStringLiteral("Pedido sem IDPEDIDO ou DATAPEDIDO."));
    return id;
}

// The body must hold exactly two data sets: a header with one row and items with at least one row.
// Every required column is looked up before the transaction opens, so a missing column fails
// before anything is written.
ResultElements ReceiveOrder(CallContext& call)
{
    const DataSetContainer& container = call.bodyContainer(0);
    if (container.count() != 2)
        throw MethodError(400,
                          QStringLiteral("O pedido deve ter dois conjuntos de dados: cabeçalho e itens."));
    const DataSet& header = container.at(0);
    const DataSet& items = container.at(1);
    if (header.rowCount() != 1)
        throw MethodError(400, QStringLiteral("O cabeçalho do pedido deve ter uma linha."));
    if (items.isEmpty())
        throw MethodError(400, QStringLiteral("Pedido sem itens."));
    const OrderIdentity id = IdentityOf(call, header);
    const int product = RequiredColumn(items, QStringLiteral("CODIGOPRODUTO"));
    const int quantity = RequiredColumn(items, QStringLiteral("QUANTIDADE"));
    const int unit = RequiredColumn(items, QStringLiteral("VALORUNITARIO"));
    const int nf = items.findColumn(QStringLiteral("QUANTIDADENF"));
    // findColumn gives a negative index when a column is absent. QUANTIDADENF and QUANTIDADEOS are
    // optional.
    const int os = items.findColumn(QStringLiteral("QUANTIDADEOS"));

    // The transaction is opened before the duplicate check, so the check and the insert happen
    // inside one transaction.
    WriteTransaction transaction(call.db);
    // A repeated send gets back the number it was first given, and nothing is inserted again. The
    // program therefore sees the same answer as on the first send.
    if (const qint64 existing = ExistingOrder(call.db, id)) {
        qCInfo(lcOrders) << "pedido repetido" << id.localId << "do vendedor" << id.seller << "-> número"
                         << existing;
        return {QByteArray::number(existing)};
    }
    const qint64 number = InsertHeader(call, id, header, 0, QStringLiteral("RecebePedidoJSON"));
    store::Statement insert = call.db.prepare(QStringLiteral(
        "INSERT INTO PEDIDO_ITEM (PD_NUMPED, IT_CODPRO, IT_QTDPED, IT_QTDENV, IT_QTDNF, IT_QTDOS, "
        "IT_VALOR, LINHA) VALUES (:N, :P, :Q, 0, :NF, :OS, :U, :L)"));
    for (qsizetype r = 0; r < items.rowCount(); ++r) {
        const QString code = items.field(r, product).asString().trimmed();
        const double qty = items.field(r, quantity).asDouble();
        // A quantity of zero or less refuses the whole order. Items already inserted are left
        // uncommitted by the throw.
        if (qty <= 0)
            throw MethodError(400, QStringLiteral("Quantidade inválida no item %1 do pedido.").arg(code));
        RequireProduct(call.db, code);
        insert.bind(QStringLiteral(":N"), number)
            .bind(QStringLiteral(":P"), code)
            .bind(QStringLiteral(":Q"), qty);
        // Without QUANTIDADENF, the whole quantity counts as NF. Without QUANTIDADEOS, the OS
        // quantity is 0. For example, an item of 5 with neither column is stored as NF 5, OS 0,
        // and always sent 0.
        insert.bind(QStringLiteral(":NF"), nf >= 0 ? items.field(r, nf).asDouble() : qty);
        insert.bind(QStringLiteral(":OS"), os >= 0 ? items.field(r, os).asDouble() : 0.0);
        insert.bind(QStringLiteral(":U"), items.field(r, unit).asDouble());
        // LINHA keeps the item row exactly as received, as JSON.
        insert.bind(QStringLiteral(":L"), QString::fromUtf8(RowJson(items, r)));
        insert.execute();
    }
    // The commit is reached only after every item has passed its checks and been inserted.
    transaction.commit();
    qCInfo(lcOrders) << "pedido" << id.localId << "do vendedor" << id.seller << "gravado com o número"
                     << number;
    return {QByteArray::number(number)};
}

// Takes one data set in which every row repeats the order's header columns and carries one
// branch's quantity of one item. The identity and the header come from row 0.
ResultElements ReceiveBranchOrder(CallContext& call)
{
    const DataSetContainer& container = call.bodyContainer(0);
    if (container.count() != 1)
        throw MethodError(400, QStringLiteral("O pedido por filial deve ter um conjunto de dados."));
    const DataSet& lines = container.at(0);
    const OrderIdentity id = IdentityOf(call, lines);
    const int product = RequiredColumn(lines, QStringLiteral("CODIGOPRODUTO"));
    const int total = RequiredColumn(lines, QStringLiteral("QTDETOTAL"));
    const int unit = RequiredColumn(lines, QStringLiteral("VALORUNITARIO"));
    const int branchQuantity = RequiredColumn(lines, QStringLiteral("QUANTIDADE"));
    const int branch = RequiredColumn(lines, QStringLiteral("FILIAL"));
    const int lineId = lines.findColumn(QStringLiteral("IDITENSPEDIDO"));

    WriteTransaction transaction(call.db);
    // Unlike ReceiveOrder, a repeated branch order is answered with its number without writing a
    // log line.
    if (const qint64 existing = ExistingOrder(call.db, id))
        return {QByteArray::number(existing)};
    const qint64 number = InsertHeader(call, id, lines, 0, QStringLiteral("RecebePedidoFilialJSON"));
    // The key is IDITENSPEDIDO when that column is present, otherwise the product code. Only the
    // first row seen for each key creates the PEDIDO_ITEM row.
    std::map<QString, qsizetype> firstRowOfLine; // one order line per item id (or product)
    store::Statement perBranch = call.db.prepare(
        QStringLiteral("INSERT INTO PEDIDO_ITEM_FILIAL (PD_NUMPED, IT_CODPRO, FILIAL, QUANTIDADE, LINHA) "
                       "VALUES (:N, :P, :F, :Q, :L)"));
    store::Statement item = call.db.prepare(QStringLiteral(
        "INSERT INTO PEDIDO_ITEM (PD_NUMPED, IT_CODPRO, IT_QTDPED, IT_QTDENV, IT_QTDNF, IT_QTDOS, "
        "IT_VALOR, LINHA) VALUES (:N, :P, :Q, 0, :Q, 0, :U, :L)"));
    // For example, rows (item 7, branch 1, 3) and (item 7, branch 2, 2) with QTDETOTAL 5 give one
    // PEDIDO_ITEM of 5 and two PEDIDO_ITEM_FILIAL rows, of 3 and 2.
    for (qsizetype r = 0; r < lines.rowCount(); ++r) {
        const QString code = lines.field(r, product).asString().trimmed();
        RequireProduct(call.db, code);
        const QString key = lineId >= 0 ? lines.field(r, lineId).asString() : code;
        const QString json = QString::fromUtf8(RowJson(lines, r));
        if (firstRowOfLine.emplace(key, r).second) {
            item.bind(QStringLiteral(":N"), number).bind(QStringLiteral(":P"), code);
            // QTDETOTAL is bound once to :Q and fills both IT_QTDPED and IT_QTDNF. The statement
            // fixes IT_QTDENV and IT_QTDOS at 0.
            item.bind(QStringLiteral(":Q"), lines.field(r, total).asDouble());
            item.bind(QStringLiteral(":U"), lines.field(r, unit).asDouble()).bind(QStringLiteral(":L"), json);
            item.execute();
        }
        perBranch.bind(QStringLiteral(":N"), number).bind(QStringLiteral(":P"), code);
        perBranch.bind(QStringLiteral(":F"), lines.field(r, branch).asInt64());
        perBranch.bind(QStringLiteral(":Q"), lines.field(r, branchQuantity).asDouble());
        // A per-branch row is inserted for every row, including the rows whose item line already
        // exists.
        perBranch.bind(QStringLiteral(":L"), json).execute();
    }
    transaction.commit();
    return {QByteArray::number(number)};
}

// True when the catalogue or the price list changed at or after the program's last mark.
ResultElements NeedsUpdate(CallContext& call)
{
    // The mark is read from DATA of the first body object.
    const QString mark = call.bodyObject(0).value(QStringLiteral("DATA")).toString();
    const QDateTime since = ServerClock::ParseMark(mark);
    // A missing or unparsable mark answers true, so the program updates.
    if (!since.isValid())
        return {JsonBool(true)};
    // PRODUTO.ALTERACAO is compared as milliseconds since the epoch, while
    // EMPRESA.DATA_VIRADA_LISTA is compared as ISO text. Both values stand for the same instant.
    // The ">=" makes a change at exactly the mark count as a change.
    const bool changed =
        call.db
            .scalar(QStringLiteral(
                        "SELECT EXISTS (SELECT 1 FROM PRODUTO WHERE ALTERACAO >= :MS) OR EXISTS (SELECT 1 "
                        "FROM EMPRESA WHERE DATA_VIRADA_LISTA >= :ISO)"),
                    {{QStringLiteral(":MS"), since.toMSecsSinceEpoch()},
                     {QStringLiteral(":ISO"), since.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))}})
            .toInt() != 0;
    return {JsonBool(changed)};
}

ResultElements OpenOrders(CallContext& call)
{
    const QJsonObject parameters = call.bodyObject(0);
    // CODIGO is read through QVariant, so a JSON number or numeric text both work. Anything else
    // becomes seller 0.
    const int seller = parameters.value(QStringLiteral("CODIGO")).toVariant().toInt();
    // The rows come from body element 1, while the parameters come from element 0.
    const DataSetContainer& container = call.bodyContainer(1);
    if (container.count() != 1)
        throw MethodError(400, QStringLiteral("Nenhum pedido recebido."));
    const DataSet& rows = container.at(0);
    const int localId = RequiredColumn(rows, QStringLiteral("IDPEDIDO"));
    const int customer = RequiredColumn(rows, QStringLiteral("CODIGOCLIENTE"));
    const int name = RequiredColumn(rows, QStringLiteral("NOMECLIENTE"));
    const int kind = RequiredColumn(rows, QStringLiteral("TIPOATUALIZACAO"));
    const int value = RequiredColumn(rows, QStringLiteral("VALORPEDIDO"));

    DataSet answer = MakeDownloadDataSet(QStringLiteral("PedidosAbertoJSON"));
    WriteTransaction transaction(call.db);
    // Rows are keyed by (VENDEDOR, IDPEDIDO). Sending the same order again replaces its customer,
    // name, kind, value and time instead of adding a row.
    store::Statement upsert = call.db.prepare(QStringLiteral(
        "INSERT INTO PEDIDO_ABERTO (VENDEDOR, IDPEDIDO, CODIGOCLIENTE, NOMECLIENTE, TIPOATUALIZACAO, "
        "VALORPEDIDO, ATUALIZADO_EM) VALUES (:V, :I, :C, :N, :T, :VAL, :AGORA) "
        "ON CONFLICT (VENDEDOR, IDPEDIDO) DO UPDATE SET CODIGOCLIENTE = excluded.CODIGOCLIENTE, "
        "NOMECLIENTE = excluded.NOMECLIENTE, TIPOATUALIZACAO = excluded.TIPOATUALIZACAO, "
        "VALORPEDIDO = excluded.VALORPEDIDO, ATUALIZADO_EM = excluded.ATUALIZADO_EM"));
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        const qint64 id = rows.field(r, localId).asInt64();
        upsert.bind(QStringLiteral(":V"), seller).bind(QStringLiteral(":I"), id);
        upsert.bind(QStringLiteral(":C"), rows.field(r, customer).asString());
        upsert.bind(QStringLiteral(":N"), rows.field(r, name).asString());
        upsert.bind(QStringLiteral(":T"), rows.field(r, kind).asString());
        upsert.bind(QStringLiteral(":VAL"), rows.field(r, value).asDouble());
        // The clock is read once per row, so the rows of one call can carry slightly different
        // times.
        upsert.bind(QStringLiteral(":AGORA"), call.clock.now().toString(Qt::ISODate)).execute();
        // IDINTERNO is read back by key after each upsert. This works whether the row was inserted
        // or updated.
        const qint64 internal =
            call.db
                .scalar(QStringLiteral("SELECT IDINTERNO FROM PEDIDO_ABERTO WHERE VENDEDOR = :V "
                                       "AND IDPEDIDO = :I"),
                        {{QStringLiteral(":V"), seller}, {QStringLiteral(":I"), id}})
                .toLongLong();
        // Each answer row pairs the program's IDPEDIDO (column 0) with the server's IDINTERNO
        // (column 1), in the order the rows were received.
        const qsizetype out = answer.appendRow();
        answer.setInteger(out, 0, id);
        answer.setInteger(out, 1, internal);
    }
    transaction.commit();
    std::vector<DataSet> sets;
    sets.push_back(std::move(answer));
    return {ContainerJson(std::move(sets))};
}

} // namespace

// Appends the four order methods to the table under the names the program calls. Each entry gives
// the name, the flag and the handler.
void AddOrderMethods(std::vector<ServerMethod>& t)
{
    t.push_back({QStringLiteral("RecebePedidoJSON"), true, ReceiveOrder});
    t.push_back({QStringLiteral("RecebePedidoFilialJSON"), true, ReceiveBranchOrder});
    t.push_back({QStringLiteral("PrecisaAtualizar"), true, NeedsUpdate});
    t.push_back({QStringLiteral("PedidosAbertoJSON"), true, OpenOrders});
}

} // namespace salesserver
