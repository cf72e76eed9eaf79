/*
 * Loads and shapes promotion items for the promotion windows, the flyer and the photo lists.
 * LoadAssemblyItems runs the promotion-items query with the customer's price-table columns and
 * turns each row into an AssemblyItem carrying net, ST and display prices. ItemColumns defines the
 * named columns that SortItems sorts by. PhotoListRows and FlyerItemsOf turn the same items into
 * report rows. The remaining helpers find a pricing customer, look up a single product, select
 * candidate product codes by criteria and list suppliers.
 */
#include "promotions/PromotionItems.h"

#include "catalogue/ProductSearch.h"
#include "common/PriceHelpers.h"
#include "common/SqlText.h"
#include "orders/CustomerPrice.h"
#include "orders/CustomerProfile.h"
#include "promotions/PromotionPricing.h"
#include "store/CustomerQueries.h"
#include "store/ProductFields.h"
#include "store/ProductQueries.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace promotions {

namespace {

bool IsNumber(const QVariant& value)
{
    // Only these three types count as numbers; text, null and any other type are sorted as text.
    const auto type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
}

// Returns the product's own picture if that file exists, else the generic fundo_produto.jpg, else
// an empty string; for example, " a.jpg " is looked for as imagesDir/a.jpg.
QString ProductPicture(const QString& imagesDir, const QString& image)
{
    if (!image.trimmed().isEmpty()) {
        const QString own = QDir(imagesDir).filePath(image.trimmed());
        if (QFileInfo(own).isFile())
            return own;
    }
    const QString generic = QDir(imagesDir).filePath(QStringLiteral("fundo_produto.jpg"));
    return QFileInfo(generic).isFile() ? generic : QString();
}

} // namespace

PricingCustomer DefaultPricingCustomer(store::Database& db)
{
    // Only the state is filled, taken from the user's row; every other field keeps its default,
    // which prices items as if no customer were chosen.
    PricingCustomer customer;
    customer.state = store::ReadUserRow(db).state.trimmed();
    return customer;
}

std::optional<PricingCustomer> FindPricingCustomer(store::Database& db, const QString& code)
{
    const QString typed = code.trimmed();
    // An empty code or "0" means no customer was typed.
    if (typed.isEmpty() || typed == QLatin1String("0"))
        return std::nullopt;
    const orders::CustomerProfile profile = orders::LoadCustomerProfile(db, typed, {}, true, QString());
    if (!profile.found)
        return std::nullopt;
    PricingCustomer customer;
    customer.code = typed;
    customer.name = profile.name.trimmed();
    customer.state = profile.tax.state;
    customer.personKind = profile.tax.personKind;
    customer.customerClass = profile.tax.customerClass;
    customer.computeST = profile.tax.computeST;
    customer.computeIPI = profile.tax.computeIPI;
    customer.priceTable = profile.priceTable;
    customer.stateDiscount = profile.stateDiscount;
    return customer;
}

std::vector<AssemblyItem> LoadAssemblyItems(store::Database& db, qint64 promotionId,
                                            const PricingCustomer& customer, const TaxChoices& choices)
{
    const store::ProductFieldSettings fieldSettings = store::ReadProductFieldSettings(db);
    const store::CompanySettings company = store::ReadCompanySettings(db).value_or(store::CompanySettings());

    // The list prices of the customer's price table, never a negotiated price.
    store::QueryParts query = store::ItensPromocaoQuery();
    query.priceExpression = QStringLiteral("TB_PRODUTO.") + orders::TablePriceColumn(customer.priceTable);
    query.promotionExpression =
        QStringLiteral("TB_PRODUTO.") + orders::TablePromotionColumn(customer.priceTable);
    query.trailingColumns << QStringLiteral("TB_PRODUTO.ADICIONAL_ESTADO");

    bool numeric = false;
    // A numeric code also fills idCliente; a non-numeric code gives 0 there, and an empty code
    // sends an empty cliente text.
    const qint64 customerNumber = customer.code.trimmed().toLongLong(&numeric);
    store::ProductQueryParams params;
    params.estado = customer.state;
    params.cliente = customer.code.trimmed().isEmpty() ? QString() : store::CustomerCodeText(customer.code);
    params.idCliente = numeric ? double(customerNumber) : 0;
    params.idFilial = 0;

    PricingSettings pricing;
    pricing.stateDiscount = customer.stateDiscount;
    pricing.customerPaysIPI = customer.computeIPI;
    pricing.withST = choices.withST;
    pricing.withIPI = choices.withIPI;
    pricing.roundingDecimals = fieldSettings.roundingDecimals;
    pricing.discountOnPromotion = fieldSettings.descontoPromocao;
    // Decided once for the whole load; when false, the ST of every item is 0.
    const bool computesST = ComputesST(pricing, customer.code, customer.name);

    StArguments st;
    st.customerClass = customer.customerClass;
    st.personKind = customer.personKind;
    st.addIPI = customer.computeIPI;
    // The price stays 0 here because each row's net price reaches the ST calculation through
    // RowWithLiquido.
    st.price = 0;
    st.computeST = customer.computeST;
    st.companyRegime = company.Regime.trimmed();
    st.companyState = company.State.trimmed();
    st.customerState = customer.state;

    store::Statement statement = db.prepare(query.text());
    store::BindProductParams(statement, params);
    statement.bind(QStringLiteral(":IDPROMOCAO"), promotionId);
    std::vector<AssemblyItem> items;
    store::ReadCompactRows(statement, [&](const ColumnValues& row) {
        ItemPriceFields fields;
        fields.PRECO = row.number(QStringLiteral("PRECO"));
        fields.PROMOCAO = row.number(QStringLiteral("PROMOCAO"));
        // Reads DESCONTO01 to DESCONTO07: d + 1 is padded to two digits, so d = 0 reads
        // "DESCONTO01".
        for (int d = 0; d < 7; ++d)
            fields.DESCONTO[size_t(d)] =
                row.number(QStringLiteral("DESCONTO%1").arg(d + 1, 2, 10, QChar(u'0')));
        fields.ADICIONAL_ESTADO = row.text(QStringLiteral("ADICIONAL_ESTADO"));
        fields.IPI = row.number(QStringLiteral("IPI"));
        // The substitution tax is computed on the net price before the IPI choice.
        const ItemPrice net = PricePromotionItem(fields, pricing, 0);
        const double valorST = computesST ? CalculateST(RowWithLiquido(row, net.Liquido), st) : 0;
        const ItemPrice price = PricePromotionItem(fields, pricing, valorST);

        AssemblyItem item;
        item.IDITENS = qint64(row.number(QStringLiteral("IDITENS")));
        item.CODIGO_PRODUTO = row.text(QStringLiteral("CODIGO_PRODUTO"));
        item.CODPRODCLIN = row.text(QStringLiteral("CODPRODCLIN"));
        item.ESTOQUE = row.number(QStringLiteral("ESTOQUE"));
        item.InfEstoque = store::StockText(
            fieldSettings.mostraEstoqueReal, row.text(QStringLiteral("LIBERADO")), item.ESTOQUE,
            row.number(QStringLiteral("EMBALAGEM")), row.text(QStringLiteral("UNIDADE")));
        item.Liquido = price.Liquido;
        item.ValorST = price.ValorST;
        item.LiquidoST = price.LiquidoST;
        item.LiquidoTela = price.LiquidoTela;
        item.ORIGINAL = row.text(QStringLiteral("ORIGINAL"));
        item.DESCRICAO_PRO = row.text(QStringLiteral("DESCRICAO_PRO"));
        // Only IndiceFolder is taken from the derived fields.
        item.IndiceFolder = store::DerivePromotionItemFields(row, fieldSettings).IndiceFolder;
        item.MONTADORA = row.text(QStringLiteral("MONTADORA"));
        // Group, trimmed maker and search description are joined with single spaces, which the
        // Grupo/Montadora/Aplicacao column sorts on.
        item.IndiceGrupoMontadoraAplicacao = row.text(QStringLiteral("GRUPO")) + u' ' +
                                             item.MONTADORA.trimmed() + u' ' +
                                             row.text(QStringLiteral("DESCRICAO_BUSCA"));
        item.IMAGEM = row.text(QStringLiteral("IMAGEM"));
        item.FORNECEDOR = row.text(QStringLiteral("FORNECEDOR"));
        items.push_back(std::move(item));
    });
    return items;
}

const std::vector<ItemColumn>& ItemColumns()
{
    using I = AssemblyItem;
    // Built once, on the first call; the position of each entry is the column number SortItems
    // receives.
    static const std::vector<ItemColumn> columns = {
        {"Código do Produto", [](const I& i) -> QVariant { return i.CODIGO_PRODUTO; }},
        {"Código Cliente", [](const I& i) -> QVariant { return i.CODPRODCLIN; }},
        {"Estoque", [](const I& i) -> QVariant { return i.InfEstoque; }},
        {"Preço Liquido", [](const I& i) -> QVariant { return i.LiquidoTela; }},
        {"Referência", [](const I& i) -> QVariant { return i.ORIGINAL; }},
        {"Descrição", [](const I& i) -> QVariant { return i.DESCRICAO_PRO; }},
        {"Descrição/Montadora/Aplicação", [](const I& i) -> QVariant { return i.IndiceFolder; }},
        {"Id Inclusão", [](const I& i) -> QVariant { return i.IDITENS; }},
        {"Grupo/Montadora/Aplicacao", [](const I& i) -> QVariant { return i.IndiceGrupoMontadoraAplicacao; }},
    };
    return columns;
}

void SortItems(std::vector<AssemblyItem>& items, int column)
{
    const auto& columns = ItemColumns();
    // An out-of-range column leaves the order unchanged.
    if (column < 0 || size_t(column) >= columns.size())
        return;
    const auto value = columns[size_t(column)].value;
    // A stable sort keeps items that compare equal in their load order. Two numbers compare by
    // value, so an Id Inclusão of 9 comes before 10; anything else compares as trimmed text using
    // the locale, including the text stock column.
    std::stable_sort(items.begin(), items.end(), [value](const AssemblyItem& a, const AssemblyItem& b) {
        const QVariant left = value(a);
        const QVariant right = value(b);
        if (IsNumber(left) && IsNumber(right))
            return left.toDouble() < right.toDouble();
        return left.toString().trimmed().localeAwareCompare(right.toString().trimmed()) < 0;
    });
}

QString ItemCountText(int count)
{
    // Zero or a negative count gives an empty text.
    return count > 0 ? QString::number(count) + QStringLiteral(" produtos lançados.") : QString();
}

std::optional<ProductMatch> FindProduct(store::Database& db, const QString& code)
{
    const QString typed = code.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    store::QueryParts query = store::ProdutosQuery();
    // Matches the trimmed code exactly; only the first row found is used, and it yields its
    // trimmed code plus its description and application joined by a space.
    query.condition = QStringLiteral("(TB_PRODUTO.CODIGO = :CODIGO)");
    const store::ProductRows rows = store::LoadProducts(db, query, {}, store::ReadProductFieldSettings(db),
                                                        {{QStringLiteral(":CODIGO"), typed}});
    if (rows.size() == 0)
        return std::nullopt;
    return ProductMatch{rows.value(0, QStringLiteral("CODIGO")).toString().trimmed(),
                        rows.value(0, QStringLiteral("DESCRICAO")).toString() + u' ' +
                            rows.value(0, QStringLiteral("APLICACAO")).toString()};
}

QStringList CandidateCodes(store::Database& db, const Criteria& criteria)
{
    QString sql;
    store::Params params;
    // With an offer, only that offer's products that also exist in TB_PRODUTO are candidates;
    // otherwise any product with a code is.
    if (criteria.offerId) {
        sql = QStringLiteral("SELECT TB_ITENS_OFERTAS.CODPRO AS CODIGO FROM TB_ITENS_OFERTAS\n"
                             "INNER JOIN TB_PRODUTO ON TB_PRODUTO.CODIGO = TB_ITENS_OFERTAS.CODPRO\n"
                             "WHERE (TB_ITENS_OFERTAS.IDOFERTA = :IDOFERTA)");
        params.push_back({QStringLiteral(":IDOFERTA"), *criteria.offerId});
    } else {
        sql = QStringLiteral("SELECT CODIGO FROM TB_PRODUTO\nWHERE (CODIGO IS NOT NULL)");
    }
    // Each filter that is given is added with AND, so an empty group or supplier does not narrow
    // the list.
    if (!criteria.group.isEmpty()) {
        sql += QStringLiteral("\n   AND (GRUPO = :GRUPO)");
        params.push_back({QStringLiteral(":GRUPO"), criteria.group});
    }
    if (!criteria.supplier.isEmpty()) {
        sql += QStringLiteral("\n   AND (FORNECEDOR = :FORNECEDOR)");
        params.push_back({QStringLiteral(":FORNECEDOR"), criteria.supplier});
    }
    // The maker words filter is added only when BuildWordsFilter returns a condition.
    if (const QString words = BuildWordsFilter(QStringLiteral("MONTADORA"), criteria.maker.trimmed());
        !words.isEmpty())
        sql += QStringLiteral(" AND ") + words;
    const store::Rows rows = db.select(sql, params);
    QStringList codes;
    for (int i = 0; i < rows.size(); ++i)
        codes << rows.text(i, QStringLiteral("CODIGO"));
    return codes;
}

QStringList SupplierList(store::Database& db)
{
    QStringList suppliers;
    // Distinct supplier names, sorted, leaving out null and blank ones.
    for (const QVariantList& row :
         db.select(QStringLiteral("SELECT DISTINCT FORNECEDOR FROM TB_PRODUTO WHERE "
                                  "TRIM(COALESCE(FORNECEDOR,'')) <> '' ORDER BY FORNECEDOR"))
             .rows)
        suppliers << row.value(0).toString();
    return suppliers;
}

QList<PriceListRow> PhotoListRows(const std::vector<AssemblyItem>& items, bool inStockOnly)
{
    QList<PriceListRow> rows;
    for (const AssemblyItem& item : items) {
        // inStockOnly drops items whose stock is zero or below; otherwise every item is kept, in
        // the given order.
        if (inStockOnly && item.ESTOQUE <= 0)
            continue;
        PriceListRow row;
        row.codigo = item.CODIGO_PRODUTO;
        row.codProdClin = item.CODPRODCLIN;
        row.preco = item.LiquidoTela;
        row.descricaoPro = item.DESCRICAO_PRO;
        row.imagem = item.IMAGEM;
        rows.append(row);
    }
    return rows;
}

reports::ReportDocument PhotoListDocument(store::Database& db, const QList<PriceListRow>& rows,
                                          const PhotoListOptions& options)
{
    PhotoCatalogueSettings settings;
    settings.title = options.title;
    settings.showPrice = options.showPrice;
    settings.contact = options.contact;
    settings.headerPicture = options.headerPicture;
    settings.imagesDir = options.imagesDir;
    settings.imageExtension = options.imageExtension;
    settings.company = ReadCatalogueCompany(db);
    // options.layout picks which photo catalogue builds the document from the rows.
    return MakePhotoCatalogue(options.layout, settings)->Build(rows);
}

std::vector<FlyerItem> FlyerItemsOf(const std::vector<AssemblyItem>& items, const QString& imagesDir)
{
    std::vector<FlyerItem> cells;
    for (const AssemblyItem& item : items) {
        if (item.ESTOQUE <= 0)
            continue; // the flyer shows products in stock only
        // Texts are trimmed and the picture path is resolved here, so the report only draws what
        // it is given.
        cells.push_back({item.CODIGO_PRODUTO.trimmed(), ProductPicture(imagesDir, item.IMAGEM),
                         item.DESCRICAO_PRO.trimmed(), item.MONTADORA.trimmed(), item.FORNECEDOR.trimmed(),
                         item.LiquidoTela});
    }
    return cells;
}

} // namespace promotions
