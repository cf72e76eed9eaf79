#pragma once

// The product ranking asked of the server (VendasProdutosJSON): the products, groups or brands
// that sold most in pieces, for a customer, a seller and a state; its listing; and a new promotion
// made of the ranked products.
//
//   analytics::ProductCriteria criteria{.customer = "7097", .seller = "00012-ANA", .type = "Produtos"};
//   const QJsonObject parameters = analytics::ProductRankingParameters(criteria);
//   const auto rows = analytics::ReadProductRanking(client.VendasProdutosJSON(parameters));
//   analytics::ProductTotalsText(rows, criteria.type);   // "120 Produtos - 3.415 peças"

#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"
#include "server/ServerQuery.h"
#include "store/Database.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

class DataSetContainer;
class TClientModule;

namespace analytics {

// The window's criteria as typed: the customer code box, the seller entry ("00012-ANA", blank for
// all), the type ("Produtos", "Grupos", "Marcas") and the state (may be blank).
struct ProductCriteria
{
    QString customer{};
    QString seller{};
    QString type = QStringLiteral("Produtos");
    QString state{};
};

// "Produtos", "Grupos", "Marcas", in the list's order.
const QStringList& ProductRankingTypes();
// The description column of the type: "Descrição", "Grupo" or "Marca".
QString DescriptionTitle(const QString& type);

// "Vendedor:": every distinct TB_CLIENTE.VENDEDOR, sorted, after a blank entry for all sellers;
// without the blank entry for a user who sees only his own customers (SUPERVISOR "F" or "N").
QStringList ProductRankingSellers(store::Database& db);
// "UF:": a blank entry, then every distinct TB_ESTADO.SIGLA, sorted.
QStringList ProductRankingStates(store::Database& db);

// The server's parameters: "Vendedor" the seller's first five characters or "TODOS", "Cliente"
// the code as typed or "TODOS", "Tipo" and "UF" as they are.
QJsonObject ProductRankingParameters(const ProductCriteria& criteria);

struct ProductRankingRow
{
    QString Posicao; // "1º", "2º", ... in the order the server sent the rows
    QString IT_CODPRO;
    QString PR_DESCRI;
    double TOTAL = 0; // pieces
};

// The rows of the answer, which must hold exactly one dataset (else ServerError).
std::vector<ProductRankingRow> ReadProductRanking(const DataSetContainer& answer);

// One query of the ranking (the worker's job): the server check on a connection of its own, then
// VendasProdutosJSON. Each query starts from a fresh result, so its failure text is its own.
struct ProductRankingAnswer
{
    ServerQueryResult query;
    std::vector<ProductRankingRow> rows;
};
ProductRankingAnswer QueryProductRanking(TClientModule& server, const QString& databasePath, AppContext app,
                                         const ProductCriteria& criteria);

// "120 Produtos - 3.415 peças"; empty when the pieces add up to 0 or less.
QString ProductTotalsText(const std::vector<ProductRankingRow>& rows, const QString& type);

// "Ranking de Produtos[ Cliente: 7097-NAME][  Vendedor: 00012-ANA]".
QString ProductRankingTitle(const ProductCriteria& criteria, const QString& customerName);

// The listing: "Código" (products only), "Posição", the description column, "Peças", then
// "Total de " + type with the number of rows and the sum of the pieces.
reports::ReportDocument ProductRankingReport(const std::vector<ProductRankingRow>& rows, const QString& type,
                                             const QString& title, const reports::FrameOptions& frame);

// A new promotion named `description` (upper-cased) holding the products of the rows in their
// order (each product once), written in one transaction: its IDPROMOCAO, or the reason it was not written
// ("Tamanho da descrição inválido." for a blank name or one over 40 characters, or the engine's
// error, with nothing written).
struct NewPromotion
{
    qint64 id = 0;
    QString error;
    bool ok() const { return id > 0; }
};
NewPromotion CreatePromotionFromRanking(store::Database& db, const QString& description,
                                        const std::vector<ProductRankingRow>& rows);

} // namespace analytics
