/*
 * Tests the payment-term helpers. ResumoPrazo turns a "030/060" style string into an installment
 * count and a rounded average of days. PrazosOferecidos lists the TB_PRAZO terms an order value
 * reaches, and ValorParaCondicoes computes the value used for that choice. The cash-discount
 * options of TB_DESCONTO_AV are read and checked against their minimum order value by
 * CashMinimumViolation. The database tests seed three contiguous price ranges and three cash
 * options.
 */
#include "orders/PaymentTerms.h"

#include "MoneyFixture.h"

using namespace moneytest;
using namespace orders;

namespace {

TEST(PaymentTerms, InstallmentsAndAverageDays)
{
    struct Case
    {
        const char* prazo;
        int parcelas;
        int medio;
    };
    // Any empty, blank, non-numeric, negative or malformed entry gives 1 installment of 0 days.
    // Otherwise the average is the mean of the days, for example (28 + 56 + 84) / 3 = 56.
    const Case cases[] = {
        {"028/056/084", 3, 56}, {"030", 1, 30},     {"AV", 1, 0},       {"", 1, 0},
        {"   ", 1, 0},          {"030/060", 2, 45}, {"010/015", 2, 13}, // 12.5 rounds away from zero
        {"030/X/060", 1, 0},    {"30//60", 1, 0},   {"-30", 1, 0},      {"av", 1, 0},
    };
    for (const Case& c : cases) {
        const PrazoResumo r = ResumoPrazo(c.prazo);
        EXPECT_EQ(r.numeroParcelas, c.parcelas) << c.prazo;
        EXPECT_EQ(r.prazoMedio, c.medio) << c.prazo;
    }
}

class PaymentTermsDb : public MoneyDatabase
{
protected:
    void SetUp() override
    {
        MoneyDatabase::SetUp();
        // The ranges meet at two decimals: 0–1000, 1000.01–3000 and 3000.01–99999.
        Insert(db, "TB_PRAZO",
               {{"CODIGO", 1},
                {"PRAZO", "030"},
                {"DESCRICAO", "30 DIAS"},
                {"VALORINICIAL", 0.0},
                {"VALORFINAL", 1000.0},
                {"ACRESCIMO", 0.0}});
        Insert(db, "TB_PRAZO",
               {{"CODIGO", 2},
                {"PRAZO", "030/060"},
                {"DESCRICAO", "30/60 DIAS"},
                {"VALORINICIAL", 1000.01},
                {"VALORFINAL", 3000.0},
                {"ACRESCIMO", 2.0}});
        Insert(db, "TB_PRAZO",
               {{"CODIGO", 3},
                {"PRAZO", "030/060/090"},
                {"DESCRICAO", "30/60/90 DIAS"},
                {"VALORINICIAL", 3000.01},
                {"VALORFINAL", 99999.0},
                {"ACRESCIMO", QVariant()}});
        Insert(db, "TB_DESCONTO_AV",
               {{"CODIGO", 2}, {"PRAZO", "ANTECIPADO"}, {"DESCONTO", 2.0}, {"VALOR", 300.0}});
        Insert(db, "TB_DESCONTO_AV",
               {{"CODIGO", 1}, {"PRAZO", "À VISTA"}, {"DESCONTO", 3.0}, {"VALOR", 0.0}});
        Insert(db, "TB_DESCONTO_AV", {{"CODIGO", 3}, {"PRAZO", "PIX"}, {"DESCONTO", 4.0}, {"VALOR", 500.0}});
    }

    // Keeps only the term strings, so the offered terms can be compared in their returned order.
    static QStringList prazos(const QList<PaymentTerm>& terms)
    {
        QStringList list;
        for (const PaymentTerm& t : terms)
            list << t.prazo;
        return list;
    }
};

TEST_F(PaymentTermsDb, TermsOfferedForAnOrderValue)
{
    struct Case
    {
        double valor;
        QStringList expected;
    };
    // A term is offered once the value reaches its VALORINICIAL, and its VALORFINAL does not
    // exclude it. So 2500 still gets "030", 150000 gets all three, and the longest term comes
    // first.
    const Case cases[] = {
        {2500, {"030/060", "030"}},
        {500, {"030"}},
        {0, {"030"}},
        {1000.004, {"030"}},            // taken with two decimals: 1000.00 is still in the first range
        {1000.006, {"030/060", "030"}}, // 1000.01: the second range
        {1000.01, {"030/060", "030"}},
        {50000, {"030/060/090", "030/060", "030"}},
        {150000, {"030/060/090", "030/060", "030"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prazos(PrazosOferecidos(db, c.valor)), c.expected) << c.valor;

    const QList<PaymentTerm> terms = PrazosOferecidos(db, 50000);
    EXPECT_EQ(terms[0].resumo.numeroParcelas, 3);
    EXPECT_EQ(terms[0].resumo.prazoMedio, 60);
    // A NULL ACRESCIMO reads as 0, and an unknown term code also yields a surcharge of 0.
    EXPECT_DOUBLE_EQ(terms[0].acrescimo, 0); // NULL surcharge
    EXPECT_DOUBLE_EQ(terms[1].acrescimo, 2);
    EXPECT_DOUBLE_EQ(AcrescimoPrazo(db, 2), 2);
    EXPECT_DOUBLE_EQ(AcrescimoPrazo(db, 42), 0);
}

TEST_F(PaymentTermsDb, ValueForTheTermsCountsOnlyDeliveredProductsWhenTheCompanyAsks)
{
    Insert(db, "TB_PRODUTO", {{"CODIGO", "ENTREGUE"}, {"TEVEENTREGA", "S"}});
    Insert(db, "TB_PRODUTO", {{"CODIGO", "NOVO"}, {"TEVEENTREGA", "N"}});
    const qint64 id = order("000010");
    // Line value is quantity times unit value for NF plus OS: 3 x 10 + 7 x 9.5 = 96.5. In
    // delivered-only mode NOVO (TEVEENTREGA 'N') and FORA (which has no product row) drop out.
    line(id, {{"CODIGOPRODUTO", "ENTREGUE"},
              {"QUANTIDADENF", 3.0},
              {"VALORNF", 10.0},
              {"QUANTIDADEOS", 7.0},
              {"VALOROS", 9.5}});
    line(id, {{"CODIGOPRODUTO", "NOVO"}, {"QUANTIDADENF", 2.0}, {"VALORNF", 100.0}});
    line(id, {{"CODIGOPRODUTO", "FORA"}, {"QUANTIDADENF", 1.0}, {"VALORNF", 1000.0}});
    EXPECT_NEAR(ValorParaCondicoes(db, id, false), 30 + 66.5 + 200 + 1000, 1e-9);
    EXPECT_NEAR(ValorParaCondicoes(db, id, true), 30 + 66.5, 1e-9);
}

TEST_F(PaymentTermsDb, CashOptionsAndTheirMinimum)
{
    QList<qint64> codes;
    // Only options whose minimum VALOR is at most 450 are offered: À VISTA (0) and ANTECIPADO
    // (300), but not PIX (500).
    for (const CashOption& o : OpcoesDescontoAvista(db, 450))
        codes << o.codigo;
    EXPECT_EQ(codes, (QList<qint64>{1, 2}));
    EXPECT_EQ(TodasOpcoesDescontoAvista(db).size(), 3);
    EXPECT_DOUBLE_EQ(OpcaoDescontoAvista(db, 3)->desconto, 4);
    EXPECT_FALSE(OpcaoDescontoAvista(db, 9).has_value());

    struct Case
    {
        QVariant option;
        double valor;
        std::optional<QString> message;
    };
    // Option 3 requires 500. Exactly 500 passes, and a NULL or 0 option means nothing is checked.
    // The message shows both amounts in Brazilian money format.
    const Case cases[] = {
        {3, 450,
         "Valor do pedido (R$ 450,00) abaixo do valor mínimo (R$ 500,00) para o desconto a vista "
         "selecionado."},
        {3, 500, std::nullopt},
        {3, 1234.5, std::nullopt},
        {1, 0, std::nullopt},
        {QVariant(), 10, std::nullopt},
        {0, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        const qint64 id =
            order("000010", {{"DESCONTO_AVISTA", c.option}, {"AVISTA", "S"}, {"VALOR", c.valor}});
        EXPECT_EQ(CashMinimumViolation(db, id), c.message) << c.valor;
    }
    const qint64 big = order("000010", {{"DESCONTO_AVISTA", 3}, {"VALOR", 1234567.0}});
    // The minimum is raised after the order exists, so the check reads TB_DESCONTO_AV when it
    // runs. Amounts over a million show every thousands group.
    db.run("UPDATE TB_DESCONTO_AV SET VALOR = 2000000 WHERE CODIGO = 3");
    EXPECT_EQ(CashMinimumViolation(db, big),
              "Valor do pedido (R$ 1.234.567,00) abaixo do valor mínimo (R$ 2.000.000,00) para o desconto a "
              "vista selecionado.");
}

} // namespace
