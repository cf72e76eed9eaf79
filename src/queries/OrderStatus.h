#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class DataSetContainer;
class TSMClient;
struct AppContext;
namespace store {
class Database;
}

namespace queries {

inline constexpr const char* kStatusOfflineText =
    "Necessário conexão com a internet para consultar status dos pedidos.";
inline constexpr const char* kStatusFailedText = "Erro ao consultar os pedidos: ";

// One part of an order at the distributor, as ConsultaPedidosJSON tells where it stands. A stage
// date is invalid while that stage is still ahead.
struct StatusOrder
{
    double PEDIDO = 0;
    double DESDOB = 0;
    QString SEQUENCIA;
    double VALOR = 0;
    QDateTime DATA;
    QDateTime DATA_RECEBIDO;
    QDateTime DATA_PROCESSADO;
    QDateTime DATA_CREDITO;
    QDateTime DATA_LIBERACAO_VENDAS;
    QDateTime DATA_INICIO_SEP;
    QDateTime DATA_FATURAMENTO;
    QString DATA_SEP;
    QString DATA_CONF;
    QString STATUS;
};

// An item of an order part that was not (fully) delivered.
struct StatusItem
{
    double PEDIDO = 0;
    double DESDOB = 0;
    QString CODIGO;
    double QTDE_PED = 0;
    double QTDE_ENV = 0;
    QString DESRICAO;
    QString APLICACAO;
    double ESTOQUE = 0;
    double SALDO = 0;
    double EMBALAGEM = 0;
    QString UNIDADE;
    QString infEstoque; // the product search's stock text, without the release test
};

struct OrderStatusAnswer
{
    std::vector<StatusOrder> orders; // newest first, as the server's rows taken from the last
    std::vector<StatusItem> items;   // in the server's order
};

// The stage columns of the orders grid, in their order.
enum class OrderStage
{
    Recebido,
    Processado,
    Credito,
    LiberacaoVendas,
    Separacao,
    Conferencia,
    Faturamento,
};
inline constexpr OrderStage kOrderStages[] = {
    OrderStage::Recebido,  OrderStage::Processado,  OrderStage::Credito,    OrderStage::LiberacaoVendas,
    OrderStage::Separacao, OrderStage::Conferencia, OrderStage::Faturamento};

// Whether the stage's cell shows a tick: its date or mark is there; separation and checking also
// count as done once the order is invoiced (a date of invoicing or the stage "FATURAMENTO").
bool StageReached(const StatusOrder& order, OrderStage stage);

// Reads the answer, which must hold exactly two datasets (the orders, then their items); anything
// else throws ServerError. `mostraEstoqueReal` chooses the stock text of the items.
OrderStatusAnswer ReadOrderStatusAnswer(const DataSetContainer& answer, const QString& mostraEstoqueReal);

// Asks the server (after the caller's server check) for the customer's orders, as the seller of
// `app` and with its stock-text setting.
OrderStatusAnswer ConsultaPedidos(const TSMClient& client, double customer, const AppContext& app);

// The items of one order part.
std::vector<StatusItem> ItemsOf(const std::vector<StatusItem>& items, const StatusOrder& order);

// A product and the quantity still owed, for a new order.
struct OwedLine
{
    QString codigo;
    double saldo = 0;
};
// The items of `items` that still have a balance.
std::vector<OwedLine> LinesWithBalance(const std::vector<StatusItem>& items);

// The new local order that takes over what an order still owes: a header with the customer's
// billing code, payment terms and carrier. The id is the row the insert made.
struct NewOrderOutcome
{
    qint64 id = 0; // > 0 when stored
    QString error; // why it was not
};
NewOrderOutcome CreateOrderForCustomer(store::Database& db, double customer, const QString& lastUpdate,
                                       const QDate& today);

} // namespace queries
