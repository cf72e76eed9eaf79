#pragma once

// The items of a promotion as the assembly window lists and prints them: priced for the chosen
// customer (the list prices of its price table, its state discount, its substitution tax and
// IPI as the "Sem ST"/"Com ST" and "Sem IPI"/"Com IPI" choices say), and the products a promotion
// is filled with (one code, or every product of a group, supplier, vehicle maker or offer).
//
//   promotions::PricingCustomer customer = promotions::DefaultPricingCustomer(db);
//   if (auto found = promotions::FindPricingCustomer(db, "123")) customer = *found;
//   auto items = promotions::LoadAssemblyItems(db, promotionId, customer, {.withST = true});

#include "catalogue/PriceListReports.h"
#include "promotions/FlyerReport.h"
#include "store/Database.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace promotions {

// Who the promotion is priced for. Before any customer: the representative's state, a company
// ("J", "ATACADO") that pays ST and IPI, price table 1 and no state discount.
struct PricingCustomer
{
    QString code; // as typed; empty: none
    QString name; // RAZAO; empty: none
    QString state;
    QString personKind = QStringLiteral("J");
    QString customerClass = QStringLiteral("ATACADO");
    bool computeST = true;  // CALCULAST = "S"
    bool computeIPI = true; // CALCULA_IMPOSTO = "S"
    int priceTable = 1;
    double stateDiscount = 0; // DESCONTO of the customer's state
};

PricingCustomer DefaultPricingCustomer(store::Database& db);
// The customer of that code (digits; "12" finds "000012"); nothing when there is none.
std::optional<PricingCustomer> FindPricingCustomer(store::Database& db, const QString& code);

struct TaxChoices
{
    bool withST = false;  // "Com ST"
    bool withIPI = false; // "Com IPI"
};

// One line of the items grid, with what the lists and the flyer print.
struct AssemblyItem
{
    qint64 IDITENS = 0;
    QString CODIGO_PRODUTO;
    QString CODPRODCLIN;
    QString InfEstoque;
    QString LiquidoTela;
    QString ORIGINAL;
    QString DESCRICAO_PRO;
    QString IndiceFolder;
    QString IndiceGrupoMontadoraAplicacao;
    double ESTOQUE = 0;
    double Liquido = 0;
    double ValorST = 0;
    double LiquidoST = 0;
    QString IMAGEM;
    QString MONTADORA;
    QString FORNECEDOR;
};

// The released products of the promotion in code order, priced. Throws store::DbError.
std::vector<AssemblyItem> LoadAssemblyItems(store::Database& db, qint64 promotionId,
                                            const PricingCustomer& customer, const TaxChoices& choices);

// The grid's columns in their order: caption and the value "Ordem:" sorts by.
struct ItemColumn
{
    const char* caption;
    QVariant (*value)(const AssemblyItem& item);
};
const std::vector<ItemColumn>& ItemColumns();
// Items ordered by a column of ItemColumns (numbers as numbers, texts as texts; ties keep their
// order). An index out of range leaves them as they are.
void SortItems(std::vector<AssemblyItem>& items, int column);
// N + " produtos lançados.", empty without items.
QString ItemCountText(int count);

// A product looked up by its code: the text shown beside the code.
struct ProductMatch
{
    QString code;
    QString text; // DESCRICAO + " " + APLICACAO
};
std::optional<ProductMatch> FindProduct(store::Database& db, const QString& code);

// "Adicionar Produto": blank texts and no offer select every product.
struct Criteria
{
    QString group{};
    QString supplier{};
    std::optional<qint64> offerId{};
    QString maker{}; // words, as typed
};
QStringList CandidateCodes(store::Database& db, const Criteria& criteria);
QStringList SupplierList(store::Database& db);

// The photo list of the items: only those in stock when inStockOnly (the printed list), every
// item for the e-mailed file.
QList<PriceListRow> PhotoListRows(const std::vector<AssemblyItem>& items, bool inStockOnly);

struct PhotoListOptions
{
    TModeloLista layout = TModeloLista::tml4C5L;
    QString title;
    QString contact;
    bool showPrice = true;
    QString headerPicture; // the promotion's own header art; empty: logo and title
    QString imagesDir;
    QString imageExtension = QStringLiteral(".jpg");
};
reports::ReportDocument PhotoListDocument(store::Database& db, const QList<PriceListRow>& rows,
                                          const PhotoListOptions& options);

// The flyer's cells: the items in stock, pictures from imagesDir.
std::vector<FlyerItem> FlyerItemsOf(const std::vector<AssemblyItem>& items, const QString& imagesDir);

} // namespace promotions
