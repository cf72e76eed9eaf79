#include "common/PriceHelpers.h"

#include <gtest/gtest.h>

namespace {

// A product of 100 with IPI 10 % whose state (ATACADO) charges ICMS 12 %, internal 18 %, margin 40 %.
QVariantHash stateRow()
{
    return {{"Liquido", 100.0},
            {"IPI", 10.0},
            {"BASEICMS", 100.0},
            {"BASEICMSFIS", 80.0},
            {"ORIGEM", "0"},
            {"CALCULA_ST", "S"},
            {"EST_ST_ATACADO", "S"},
            {"EST_ST_GERAL_ATACADO", "N"},
            {"EST_ICMS_ATACADO", 12.0},
            {"EST_ICMS_IMP_ATACADO", 4.0},
            {"EST_ICMS_INTERNO_ATACADO", 18.0},
            {"EST_IVA_ATACADO", 40.0},
            {"EST_IVA_IMP_ATACADO", 50.0},
            {"EST_REDUCAO_ST_ATACADO", 0.0}};
}

// The same product matched by a protocol row: ICMS 7 %, internal 18 %, margin 50 %,
// ICMS base reduced by 10 %, ST base reduced by 20 %.
QVariantHash protocolRow()
{
    QVariantHash row = stateRow();
    row.insert({{"ST_ATACADO_SIMPLES", "N"},
                {"ST_ATACADO", "S"},
                {"ST_GERAL_ATACADO", "N"},
                {"ICMS_ATACADO", 7.0},
                {"ICMS_INTERNO_ATACADO", 18.0},
                {"IVA_ATACADO", 50.0},
                {"REDUCAO_ICMS_ATACADO", 10.0},
                {"REDUCAO_ST_ATACADO", 20.0},
                {"ST_SEMPRE", "N"},
                {"CALCULA_ST", "N"}});
    return row;
}

StArguments standardArgs()
{
    StArguments a;
    a.customerClass = "ATACADO";
    a.personKind = "J";
    a.computeST = true;
    a.companyRegime = "DISTRIBUICAO";
    a.companyState = "SP";
    a.customerState = "PR";
    return a;
}

struct StCase
{
    const char* name;
    QVariantHash row;
    QVariantHash changes; // columns replaced in the row
    std::function<void(StArguments&)> adjust;
    double expected;
};

} // namespace

TEST(CalculateST, RulesTable)
{
    const auto none = [](StArguments&) {};
    const std::vector<StCase> cases = {
        // N = 100, own = 12, S = 140, R = 25.2 - 12.
        {"state rule", stateRow(), {}, none, 13.2},
        {"price argument replaces Liquido", stateRow(), {}, [](StArguments& a) { a.price = 50; }, 6.6},
        // IPI added to the ST base: S = 110 * 1.4 = 154, R = 27.72 - 12.
        {"IPI outside the price", stateRow(), {}, [](StArguments& a) { a.addIPI = true; }, 15.72},
        // B = 100 / 1.1, ipi = 100 - B, S = 140, R = 25.2 - 0.12 B.
        {"IPI inside the price",
         stateRow(),
         {},
         [](StArguments& a) {
             a.addIPI = true;
             a.priceIncludesIPI = true;
         },
         25.2 - 0.12 * (10000.0 / 110)},
        // A person's base is BASEICMSFIS 80 %: N = 80, own = 9.6, S = 112, R = 20.16 - 9.6.
        {"person uses BASEICMSFIS", stateRow(), {}, [](StArguments& a) { a.personKind = "F"; }, 10.56},
        // Imported goods use the IMP rate and margin: own = 4, S = 150, R = 27 - 4.
        {"imported origin 1", stateRow(), {{"ORIGEM", "1"}}, none, 23.0},
        {"imported origin 2", stateRow(), {{"ORIGEM", " 2 "}}, none, 23.0},
        {"state flag without CALCULA_ST", stateRow(), {{"CALCULA_ST", "N"}}, none, 0.0},
        {"general state flag alone",
         stateRow(),
         {{"CALCULA_ST", "N"}, {"EST_ST_ATACADO", "N"}, {"EST_ST_GERAL_ATACADO", "S"}},
         none,
         13.2},
        {"flags compare trimmed", stateRow(), {{"EST_ST_ATACADO", " S "}}, none, 13.2},
        {"margin 0", stateRow(), {{"EST_IVA_ATACADO", 0.0}}, none, 0.0},
        {"internal rate NULL", stateRow(), {{"EST_ICMS_INTERNO_ATACADO", QVariant()}}, none, 0.0},
        {"other class has no rule", stateRow(), {}, [](StArguments& a) { a.customerClass = "VAREJO"; }, 0.0},
        {"computeST off", stateRow(), {}, [](StArguments& a) { a.computeST = false; }, 0.0},
        // N = 90, own = 6.3, S = 90 * 1.5 * 0.8 = 108, R = 19.44 - 6.3; CALCULA_ST does not matter.
        {"protocol rule", protocolRow(), {}, none, 13.14},
        {"protocol margin 0", protocolRow(), {{"IVA_ATACADO", 0.0}}, none, 0.0},
        {"protocol without ST flags", protocolRow(), {{"ST_ATACADO", "N"}}, none, 0.0},
        // Not bounded below: internal 5 %, own ICMS 20 %: R = 90 * 1.5 * 0.8 * 0.05 - 18.
        {"negative result",
         protocolRow(),
         {{"ICMS_ATACADO", 20.0}, {"ICMS_INTERNO_ATACADO", 5.0}},
         none,
         -12.6},
    };
    for (const StCase& c : cases) {
        HashColumnValues row(c.row);
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            row.set(it.key(), it.value());
        StArguments args = standardArgs();
        c.adjust(args);
        EXPECT_NEAR(CalculateST(row, args), c.expected, 1e-9) << c.name;
    }
}

TEST(CalculateST, InStateDistribution)
{
    struct Case
    {
        const char* name;
        const char* regime;
        const char* customerState;
        bool allow;
        double ipi;
        const char* always;
        double expected;
    };
    // Protocol rule result without the in-state rule: 13.14 (IPI is not added, so its rate only
    // decides the in-state case).
    const Case cases[] = {
        {"standard arguments in state", "DISTRIBUICAO", "SP", false, 10, "N", 0},
        {"regime text longer than the prefix", "DISTRIBUICAO DE PECAS", "SP", false, 10, "N", 0},
        {"allowed, with IPI", "DISTRIBUICAO", "SP", true, 10, "N", 13.14},
        {"allowed, no IPI", "DISTRIBUICAO", "SP", true, 0, "N", 0},
        {"allowed, no IPI, ST always", "DISTRIBUICAO", "SP", true, 0, "S", 13.14},
        {"other state", "DISTRIBUICAO", "PR", false, 10, "N", 13.14},
        {"other regime in state", "COMERCIO", "SP", false, 10, "N", 13.14},
    };
    for (const Case& c : cases) {
        HashColumnValues row(protocolRow());
        row.set("IPI", c.ipi);
        row.set("ST_SEMPRE", c.always);
        StArguments args = standardArgs();
        args.companyRegime = c.regime;
        args.customerState = c.customerState;
        args.allowInStateDistribution = c.allow;
        EXPECT_NEAR(CalculateST(row, args), c.expected, 1e-9) << c.name;
    }
}

TEST(CalculateST, StartsFromTheNetPriceSetOverTheRow)
{
    // The row as read carries another net price; the wrapper's is the one the tax starts from,
    // every other column reads through.
    HashColumnValues row(protocolRow());
    row.set("Liquido", 1000.0);
    const RowWithLiquido net(row, 100);
    EXPECT_EQ(net.value("Liquido").toDouble(), 100.0);
    EXPECT_EQ(net.value("IVA_ATACADO"), row.value("IVA_ATACADO"));
    EXPECT_FALSE(net.value("NO_SUCH_COLUMN").isValid());
    EXPECT_NEAR(CalculateST(net, standardArgs()), 13.14, 1e-9);
}

TEST(RoundToPackage, Table)
{
    struct Case
    {
        int decimals;
        double package;
        double quantity;
        double expected;
    };
    const Case cases[] = {
        {2, 5, 7, 5},
        {2, 5, 8, 10},
        {2, 5, 3, 5},
        {2, 0, 7, 7},
        {2, -1, 7, 7},
        {2, 5, 10, 10},
        {2, 5, 12.5, 15},
        {2, 0.5, 1.2, 1},
        {2, 0.5, 1.3, 1.5},
        {2, 0.5, 1.5, 1.5},
        // A package too small to measure in thousandths keeps the quantity (no division by zero).
        {2, 0.0001, 0.00025, 0.00025},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundToPackage(c.decimals, c.package, c.quantity), c.expected)
            << "package " << c.package << " quantity " << c.quantity;
}

TEST(CompoundDiscountFactor, SkipsZeroAndNegative)
{
    EXPECT_DOUBLE_EQ(CompoundDiscountFactor({}), 1.0);
    EXPECT_DOUBLE_EQ(CompoundDiscountFactor({10, 5}), 0.9 * 0.95);
    EXPECT_DOUBLE_EQ(CompoundDiscountFactor({0, -2, 10}), 0.9);
    const std::vector<double> cascade = {50, 50, -100};
    EXPECT_DOUBLE_EQ(CompoundDiscountFactor(cascade), 0.25);
}
