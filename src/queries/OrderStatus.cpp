/*
 * Reads the server's order-status answer into lists of orders and their items, decides which stage
 * an order has reached, and picks out an order's items and the lines still owed. It also inserts a
 * new open order for a customer into the local TB_PEDIDO. ConsultaPedidos calls the server and
 * hands the answer to ReadOrderStatusAnswer, which throws ServerError unless exactly two data sets
 * came back. Items belong to an order when both PEDIDO and DESDOB match.
 */
#include "queries/OrderStatus.h"

#include "common/AppContext.h"
#include "server/DataSetContainer.h"
#include "server/ServerError.h"
#include "server/TSMClient.h"
#include "store/Database.h"
#include "store/ProductFields.h"

namespace queries {

namespace {

// A stage date is copied only when the server's text is not blank.
QDateTime StageDate(const DataSet& set, qsizetype row, const char* column)
{
    // A null or blank field gives an invalid QDateTime, which StageReached reads as not reached.
    const FieldRef field = set.field(row, column);
    if (field.isNull() || field.asString().trimmed().isEmpty())
        return {};
    return field.asDateTime();
}

bool Blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

bool StageReached(const StatusOrder& order, OrderStage stage)
{
    // An order counts as invoiced either by its date or by a STATUS of "FATURAMENTO".
    const bool invoiced =
        order.DATA_FATURAMENTO.isValid() || order.STATUS.trimmed() == QLatin1String("FATURAMENTO");
    switch (stage) {
    case OrderStage::Recebido:
        return order.DATA_RECEBIDO.isValid();
    case OrderStage::Processado:
        return order.DATA_PROCESSADO.isValid();
    case OrderStage::Credito:
        return order.DATA_CREDITO.isValid();
    case OrderStage::LiberacaoVendas:
        return order.DATA_LIBERACAO_VENDAS.isValid();
    case OrderStage::Separacao:
        // DATA_SEP and DATA_CONF are kept as text and tested for blankness; an invoiced order
        // counts as past these stages even when they are blank.
        return !Blank(order.DATA_SEP) || invoiced;
    case OrderStage::Conferencia:
        return !Blank(order.DATA_CONF) || invoiced;
    case OrderStage::Faturamento:
        // Unlike the two stages above, invoicing itself needs the date; the STATUS alone is not
        // enough.
        return order.DATA_FATURAMENTO.isValid();
    }
    // Reached only for a value outside the enum.
    return false;
}

OrderStatusAnswer ReadOrderStatusAnswer(const DataSetContainer& answer, const QString& mostraEstoqueReal)
{
    // Checked before at(0) and at(1) are used; the message carries the number of sets received.
    if (answer.count() != 2)
        throw ServerError(QStringLiteral("a resposta do servidor trouxe %1 conjunto(s) de dados em vez de 2")
                              .arg(answer.count()));
    OrderStatusAnswer result;
    const DataSet& orders = answer.at(0);
    result.orders.reserve(size_t(orders.rowCount()));
    // Runs from the last row to the first, so orders come out in the reverse of the server's
    // order, while items keep it.
    for (qsizetype i = orders.rowCount() - 1; i >= 0; --i) {
        StatusOrder o;
        o.PEDIDO = orders.field(i, "PEDIDO").asDouble();
        o.DESDOB = orders.field(i, "DESDOB").asDouble();
        o.VALOR = orders.field(i, "VALOR").asDouble();
        // DATA is read directly rather than through StageDate, so its blank text is not screened.
        o.DATA = orders.field(i, "DATA").asDateTime();
        o.DATA_RECEBIDO = StageDate(orders, i, "DATA_RECEBIDO");
        o.DATA_PROCESSADO = StageDate(orders, i, "DATA_PROCESSADO");
        o.DATA_CREDITO = StageDate(orders, i, "DATA_CREDITO");
        o.DATA_LIBERACAO_VENDAS = StageDate(orders, i, "DATA_LIBERACAO_VENDAS");
        o.DATA_INICIO_SEP = StageDate(orders, i, "DATA_INICIO_SEP");
        o.DATA_FATURAMENTO = StageDate(orders, i, "DATA_FATURAMENTO");
        o.STATUS = orders.field(i, "STATUS").asString();
        o.DATA_SEP = orders.field(i, "DATA_SEP").asString();
        o.DATA_CONF = orders.field(i, "DATA_CONF").asString();
        o.SEQUENCIA = orders.field(i, "SEQUENCIA").asString();
        result.orders.push_back(std::move(o));
    }
    const DataSet& items = answer.at(1);
    result.items.reserve(size_t(items.rowCount()));
    for (qsizetype i = 0; i < items.rowCount(); ++i) {
        StatusItem it;
        it.PEDIDO = items.field(i, "PEDIDO").asDouble();
        it.DESDOB = items.field(i, "DESDOB").asDouble();
        it.QTDE_PED = items.field(i, "QTDE_PED").asDouble();
        it.QTDE_ENV = items.field(i, "QTDE_ENV").asDouble();
        it.ESTOQUE = items.field(i, "ESTOQUE").asDouble();
        it.SALDO = items.field(i, "SALDO").asDouble();
        it.EMBALAGEM = items.field(i, "EMBALAGEM").asDouble();
        it.CODIGO = items.field(i, "CODIGO").asString();
        it.DESRICAO = items.field(i, "DESRICAO").asString();
        it.APLICACAO = items.field(i, "APLICACAO").asString();
        // The unit is cut to three characters before StockText uses it.
        it.UNIDADE = items.field(i, "UNIDADE").asString().left(3);
        it.infEstoque = store::StockText(mostraEstoqueReal, QString(), it.ESTOQUE, it.EMBALAGEM, it.UNIDADE);
        result.items.push_back(std::move(it));
    }
    return result;
}

OrderStatusAnswer ConsultaPedidos(const TSMClient& client, double customer, const AppContext& app)
{
    return ReadOrderStatusAnswer(client.ConsultaPedidosJSON(customer, app.SystemType.NomeLongo),
                                 app.MostraEstoqueReal);
}

// Copies the matching items in their original order; the exact double comparison relies on both
// values coming from the same answer.
std::vector<StatusItem> ItemsOf(const std::vector<StatusItem>& items, const StatusOrder& order)
{
    std::vector<StatusItem> result;
    for (const StatusItem& item : items)
        if (item.PEDIDO == order.PEDIDO && item.DESDOB == order.DESDOB)
            result.push_back(item);
    return result;
}

// Keeps only items with a positive balance and a non-blank code; the code is trimmed.
std::vector<OwedLine> LinesWithBalance(const std::vector<StatusItem>& items)
{
    std::vector<OwedLine> lines;
    for (const StatusItem& item : items)
        if (item.SALDO > 0 && !item.CODIGO.trimmed().isEmpty())
            lines.push_back({item.CODIGO.trimmed(), item.SALDO});
    return lines;
}

NewOrderOutcome CreateOrderForCustomer(store::Database& db, double customer, const QString& lastUpdate,
                                       const QDate& today)
{
    NewOrderOutcome outcome;
    // The customer number is cast to an integer, dropping any fraction, and zero-padded to six
    // digits: 12 gives "000012".
    const QString code = QStringLiteral("%1").arg(qint64(customer), 6, 10, QLatin1Char('0'));
    try {
        const store::Rows c = db.select(
            QStringLiteral("SELECT CODFAT, CONDPGTO, TRANSPORTADORA FROM TB_CLIENTE WHERE CODIGO = :C"),
            {{QStringLiteral(":C"), code}});
        // With no customer row, CODFAT and the terms are empty and the carrier is 0. The insert
        // then puts in carrier 1, billing code "10000" and NULL terms.
        const QString codfat = c.isEmpty() ? QString() : c.text(0, QStringLiteral("CODFAT")).trimmed();
        const QString terms = c.isEmpty() ? QString() : c.text(0, QStringLiteral("CONDPGTO"));
        const double carrier = c.isEmpty() ? 0 : c.number(0, QStringLiteral("TRANSPORTADORA"));
        const QVariant termsValue = terms.isEmpty() ? QVariant() : QVariant(terms);
        // Both date columns come from the same day: DATAPEDIDO as "dd/MM/yyyy" and DATABUSCA as
        // "yyyyMMdd", the form SearchLocalOrders uses for its range. The order starts as 'Aberto'
        // with value 0 and FILIAL -1.
        db.run(
            QStringLiteral(
                "INSERT INTO TB_PEDIDO (DATAPEDIDO, ENVIADO, VALOR, STATUS_PEDIDO, CODIGOCLIENTE, "
                "CONDICAOPAGAMENTONF, CONDICAOPAGAMENTOOS, CODIGOTRANSPORTADORA, CODIGOFATURAMENTO, COTACAO, "
                "RETIRA, PICADO, COMPLEMENTO, AVISTA, ADICIONAL, DESCONTOMANGA, MIFF, TIPOFRETE, "
                "FISICAJURIDICA, ATIVO, DATABUSCA, DESCONTO_AVISTA, ATUALIZACAO, FILIAL) VALUES (:DATA, 'N', "
                "0, "
                "'Aberto', :CLIENTE, :COND, :COND, :TRANSP, :CODFAT, 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', "
                "'FOB', 'J', 'S', :BUSCA, 0, :ATUALIZACAO, -1)"),
            {{QStringLiteral(":DATA"), today.toString(QStringLiteral("dd/MM/yyyy"))},
             {QStringLiteral(":CLIENTE"), code},
             {QStringLiteral(":COND"), termsValue},
             {QStringLiteral(":TRANSP"), carrier == 0 ? 1.0 : carrier},
             {QStringLiteral(":CODFAT"), codfat.isEmpty() ? QStringLiteral("10000") : codfat},
             {QStringLiteral(":BUSCA"), today.toString(QStringLiteral("yyyyMMdd"))},
             {QStringLiteral(":ATUALIZACAO"), lastUpdate.isEmpty() ? QVariant() : QVariant(lastUpdate)}});
        // The row this insert made, whatever other rows the table holds.
        outcome.id = db.lastInsertRowId();
    } catch (const store::DbError& e) {
        // Any DbError, from the select or the insert, is caught here: id 0 together with the error
        // text reports the failure instead of an exception.
        outcome.id = 0;
        outcome.error = QString::fromUtf8(e.what());
    }
    return outcome;
}

} // namespace queries
