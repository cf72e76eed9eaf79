/*
 * Checks the prices, tax values, stock texts and in-memory views that a product search gives
 * ProductResultModel, against numbers worked by hand on the fixture's catalogue. Each test runs a
 * search through the fixture, with customer 12 when the second argument is true, and loads the
 * finished rows into a Grid. Grid reads cells by their header caption, so tests name columns as
 * the grid titles them and not by index. Some tests first change company or product settings with
 * SQL, so that the search run after them picks the settings up. The last tests call the customer,
 * state and detail lookups directly on the fixture's database.
 */
#include "CatalogueFixture.h"
#include "catalogue/ProductResultModel.h"
#include "common/QtPrinters.h"

using namespace catalogue;
using cataloguetest::CatalogueFixture;

namespace {

// The model of a search, and a row's grid cells by caption.
class Grid
{
public:
    // The rows are loaded whole with setRows, with no cursor, so every row of the search is
    // present at once.
    explicit Grid(SearchRows rows) { model.setRows(std::move(rows)); }

    // findCode gives -1 when the code is not among the shown rows, as the Sem ST test relies on.
    int row(const QString& code) const { return model.findCode(code); }
    QString cell(const QString& code, const QString& caption) const
    {
        // Scans the header captions in order, and the first match wins. With no match the test is
        // failed but goes on with an empty string, so the caller's own expectation also reports
        // the mismatch.
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.headerData(c, Qt::Horizontal).toString() == caption)
                return model.cellText(row(code), c);
        ADD_FAILURE() << "no column " << caption.toStdString();
        return {};
    }
    double number(const QString& code, const QString& field) const
    {
        // Reads the model's named field rather than a grid cell, so unrounded values such as
        // 10.537116 are visible here, while the cell shows four decimals.
        return model.value(row(code), field).toDouble();
    }
    QStringList codes() const
    {
        QStringList result;
        // Codes come in the model's current order, which is how sorting and the Sem ST view are
        // checked.
        for (int r = 0; r < model.count(); ++r)
            result << model.text(r, "CODIGO");
        return result;
    }

    ProductResultModel model;
};

// Only the code is set, and every other filter field keeps its default.
ProductFilter byCode(const QString& code)
{
    ProductFilter f;
    f.codigo = code;
    return f;
}

} // namespace

// Worked by hand. Customer 12 buys from table 3 in PR (state discount 2 %), class ATACADO, with IPI
// and ST. XAB12: 80 -10 % = 72.00, -5 % = 68.40, -2 % = 67.032 -> 67.03. ST by the state's rule:
// IPI 6.703; S = (67.03 + 6.703) * 1.4 = 103.2262; ST = 103.2262 * 18 % - 67.03 * 12 % = 10.537116;
// with taxes 67.03 + 10.537116 + 6.703 = 84.270116. Markup 10 %: 73.733.
TEST_F(CatalogueFixture, PricesForACustomerWithTableAndStateDiscount)
{
    const Grid grid(search({}, true).rows);
    EXPECT_DOUBLE_EQ(grid.number("XAB12", "PRECO"), 80);
    EXPECT_DOUBLE_EQ(grid.number("XAB12", "Liquido"), 67.03);
    EXPECT_DOUBLE_EQ(grid.number("XAB12", "PrecoLiqTabela"), 67.03);
    EXPECT_NEAR(grid.number("XAB12", "ValorST"), 10.537116, 1e-9);
    EXPECT_NEAR(grid.number("XAB12", "LiquidoST"), 84.270116, 1e-9);
    EXPECT_NEAR(grid.number("XAB12", "PercPreco"), 73.733, 1e-9);
    // PrecoMostrar is already the display text: 67.03 becomes "67,0300", with a comma and four
    // decimals, the same as the Preço Líq cell.
    EXPECT_EQ(grid.model.value(grid.row("XAB12"), "PrecoMostrar").toString(), "67,0300");
    EXPECT_EQ(grid.cell("XAB12", "Preço Líq"), "67,0300");
    EXPECT_EQ(grid.cell("XAB12", "Com Imposto"), "84,2701");
    EXPECT_EQ(grid.cell("XAB12", "Promoção"), "0,0000");
    // 150 in packs of 10 is 15 packs, more than ten: ten packs are promised.
    EXPECT_EQ(grid.cell("XAB12", "Estoque"), "Mais de 100,00 PC");
    // The pack size is shown without decimals, unlike the stock text.
    EXPECT_EQ(grid.cell("XAB12", "Emb"), "10");

    // The negotiated price comes first: 40 instead of table 3's 45; no state discount for P200.
    EXPECT_DOUBLE_EQ(grid.number("P200", "PRECO"), 40);
    EXPECT_DOUBLE_EQ(grid.number("P200", "PRECO_NEGOCIADO"), 40);
    EXPECT_EQ(grid.cell("P200", "Preço Líq"), "40,0000");
    EXPECT_EQ(grid.cell("P200", "Cód. Cliente"), "CAB12");

    // Promoted P300 of table 3 (70) without discounts on promotions: only the state's 2 % applies.
    EXPECT_DOUBLE_EQ(grid.number("P300", "Liquido"), 68.6);
    EXPECT_DOUBLE_EQ(grid.number("P300", "LiquidoPromocao"), 68.6);
    // The table price gets only the state discount too: 60 - 2 % = 58.8.
    EXPECT_DOUBLE_EQ(grid.number("P300", "PrecoLiqTabela"), 58.8);
    // P300 has no substitution tax, so its price with tax equals Liquido: 68.6 is shown as
    // "68,6000".
    EXPECT_DOUBLE_EQ(grid.number("P300", "ValorST"), 0);
    EXPECT_EQ(grid.cell("P300", "Com Imposto"), "68,6000");
}

TEST_F(CatalogueFixture, PricesWithoutCustomerUseTheListPrices)
{
    // Table 1, state PR chosen: 100 -10 % -5 % -2 % = 83.79; no negotiated price, no customer code.
    const Grid grid(search({}).rows);
    EXPECT_DOUBLE_EQ(grid.number("XAB12", "Liquido"), 83.79);
    EXPECT_EQ(grid.cell("P200", "Preço Líq"), "50,0000");
    EXPECT_EQ(grid.cell("P200", "Cód. Cliente"), "");
    EXPECT_DOUBLE_EQ(grid.number("P300", "Liquido"), 88.2); // 90 - 2 %
}

TEST_F(CatalogueFixture, PromotionTakesTheProductDiscountsWhenTheCompanySaysSo)
{
    // The flag is set on every company row before the search, which reads it when it runs.
    db.exec("UPDATE TB_EMPRESA SET DESCONTOPROMOCAO = 'S'");
    const Grid grid(search({}, true).rows);
    // 70 -10 % = 63.00, -5 % = 59.85, -2 % = 58.653 -> 58.65; the table price 60 -> 54 -> 51.30 -> 50.27.
    EXPECT_DOUBLE_EQ(grid.number("P300", "Liquido"), 58.65);
    EXPECT_DOUBLE_EQ(grid.number("P300", "LiquidoPromocao"), 58.65);
    // The table price goes through the same chain: 60 -10 % = 54, -5 % = 51.30, -2 % = 50.274,
    // rounded to 50.27.
    EXPECT_DOUBLE_EQ(grid.number("P300", "PrecoLiqTabela"), 50.27);
}

TEST_F(CatalogueFixture, StockTextsByTheCompanySetting)
{
    struct Case
    {
        const char* mode;
        double stock;
        double pack;
        const char* expected;
    };
    // Mode M counts packs: 150 / 10 = 15 packs, more than ten, so it shows 10 packs of 10 as "Mais
    // de 100,00 PC". A stock of 4 is under one pack of 10, so it shows "Não disponível". 15 / 2 =
    // 7.5 packs is not more than ten, so the stock itself is shown. Mode N gives bands: 10 to 25
    // is "Acima de 10", 26 is "Abaixo de 50". Mode S prints the number with a thousands separator,
    // and mode X prints "Disponível".
    const Case cases[] = {
        {"M", 150, 10, "Mais de 100,00 PC"}, {"M", 4, 10, "Não disponível"}, {"M", 15, 2, "15,00 PC"},
        {"N", 9, 1, "Abaixo de 10"},         {"N", 10, 1, "Acima de 10"},    {"N", 25, 1, "Acima de 10"},
        {"N", 26, 1, "Abaixo de 50"},        {"N", 51, 1, "Acima de 50"},    {"S", 1234, 1, "1.234,00"},
        {"X", 3, 1, "Disponível"},           {"S", 0, 1, "Não disponível"},
    };
    for (const Case& c : cases) {
        // Each case rewrites the mode, stock and pack and then searches again, so no case depends
        // on anything but its own three values.
        db.run("UPDATE TB_EMPRESA SET MOSTRAESTOQUEREAL = :M", {{":M", c.mode}});
        db.run("UPDATE TB_PRODUTO SET ESTOQUE = :E, EMBALAGEM = :P WHERE CODIGO = 'XAB12'",
               {{":E", c.stock}, {":P", c.pack}});
        const Grid grid(search(byCode("XAB12")).rows);
        // Mode and stock are printed to name the failing case.
        EXPECT_EQ(grid.cell("XAB12", "Estoque"), c.expected) << c.mode << ' ' << c.stock;
    }
    // Not released comes before the stock.
    const Grid grid(search(byCode("P400")).rows);
    EXPECT_EQ(grid.cell("P400", "Estoque"), "Não liberado");
    // The not-released row is also flagged through AlertRole on its first column.
    EXPECT_TRUE(
        grid.model.data(grid.model.index(grid.row("P400"), 0), ProductResultModel::AlertRole).toBool());
}

TEST_F(CatalogueFixture, SemStViewAndSortingWorkOnTheRowsInMemory)
{
    Grid grid(search({}, true).rows);
    // Six products match this customer's search in the fixture catalogue.
    ASSERT_EQ(grid.model.count(), 6);
    // Only XAB12 carries substitution tax for this customer.
    grid.model.setSemSt(true);
    EXPECT_EQ(grid.model.count(), 5);
    EXPECT_EQ(grid.row("XAB12"), -1);
    grid.model.setSemSt(false);
    EXPECT_EQ(grid.model.count(), 6);

    // Gives -1 for an unknown caption, which sortByColumn rejects.
    const auto column = [&](const QString& caption) {
        for (int c = 0; c < grid.model.columnCount(); ++c)
            if (grid.model.headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        return -1;
    };
    // "Estoque" sorts by the stock number, not by its text; "Preço Líq" does not sort.
    ASSERT_TRUE(grid.model.sortByColumn(column("Estoque")));
    // Ascending by the stock number, so a stock text such as "Mais de 100,00 PC" sorts by its
    // quantity.
    EXPECT_EQ(grid.codes(), (QStringList{"P400", "P200", "P300", "QXA1", "QX_1", "XAB12"}));
    EXPECT_FALSE(grid.model.sortByColumn(column("Preço Líq")));
    ASSERT_TRUE(grid.model.sortByColumn(column("Com Imposto")));
    EXPECT_EQ(grid.codes().first(), "P400");
    EXPECT_EQ(grid.codes().last(), "XAB12");
    // Sorting keeps the Sem ST view and is stable: rows without a date keep the previous order.
    grid.model.setSemSt(true);
    ASSERT_TRUE(grid.model.sortByColumn(column("Lançamento")));
    EXPECT_EQ(grid.codes(), (QStringList{"P400", "QXA1", "QX_1", "P200", "P300"}));
}

TEST_F(CatalogueFixture, CustomerLookupGivesTheTaxProfile)
{
    // The customer code is text. "000012" finds the same customer, while "0", "" and an unknown
    // code find none.
    const auto customer = LookupCustomer(db, "12");
    ASSERT_TRUE(customer.has_value());
    EXPECT_EQ(customer->name, "AUTO PECAS DOZE LTDA");
    EXPECT_EQ(customer->tax.personKind, "J");
    EXPECT_EQ(customer->tax.customerClass, "ATACADO");
    EXPECT_EQ(customer->priceTable, 3);
    EXPECT_FALSE(LookupCustomer(db, "0").has_value());
    EXPECT_FALSE(LookupCustomer(db, "").has_value());
    EXPECT_FALSE(LookupCustomer(db, "99").has_value());

    // " SIMPLES " is trimmed before it adds the _SIMPLES suffix to the class, and the unknown
    // table 9 falls back to table 1.
    db.exec("UPDATE TB_CLIENTE SET REGIME = ' SIMPLES ', NUMERO_TABELA = 9");
    EXPECT_EQ(LookupCustomer(db, "000012")->tax.customerClass, "ATACADO_SIMPLES");
    EXPECT_EQ(LookupCustomer(db, "12")->priceTable, 1);
    // A physical person's class is FISICA whatever the regime.
    db.exec("UPDATE TB_CLIENTE SET FISICAJURIDICA = 'FISICA'");
    EXPECT_EQ(LookupCustomer(db, "12")->tax.customerClass, "FISICA");
    EXPECT_DOUBLE_EQ(StateDiscount(db, "PR"), 2);
    EXPECT_DOUBLE_EQ(StateDiscount(db, ""), 0);
}

TEST_F(CatalogueFixture, DetailQueriesOfTheCurrentProduct)
{
    EXPECT_EQ(OriginalCodes(db, "P300"), "7-1.A3");
    const store::Rows kit = LoadKitComponents(db, "P300");
    ASSERT_EQ(kit.size(), 1);
    EXPECT_EQ(kit.text(0, "CODIGO_COMPONENTE"), "P200");
    EXPECT_DOUBLE_EQ(kit.number(0, "QTDE"), 2);
    EXPECT_TRUE(LoadKitComponents(db, "XAB12").isEmpty());
    const store::Rows suppliers = LoadProductSuppliers(db, "P300");
    ASSERT_EQ(suppliers.size(), 2);
    EXPECT_EQ(suppliers.text(0, "FORNECEDOR"), "BETA"); // preferred first

    db.exec("UPDATE TB_PRODUTO SET SIMILAR = 'G1' WHERE CODIGO IN ('XAB12', 'P200', 'P400')");
    // Group G1 holds XAB12, P200 and P400. The product asked about is left out, leaving two rows.
    // P200 comes first and carries its negotiated price of 40.
    const SearchRows similar = LoadSimilarProducts(db, "G1", "XAB12", request({}, true), pricing(true));
    ASSERT_EQ(similar.size(), 2);
    EXPECT_EQ(similar.value(0, "CODIGO").toString(), "P200"); // released first
    EXPECT_DOUBLE_EQ(similar.value(0, "Liquido").toDouble(), 40);
}
