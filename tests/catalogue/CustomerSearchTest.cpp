/*
 * Tests the customer list search and its totals, the one-customer lookup, open titles, notes,
 * sellers, monthly sales and the repcli customers listing, all against CustomerFixture dated
 * 2026-09-15. The search helper calls in the order the list needs: it reads the seller restriction
 * from the database, turns the filters into a query with BuildCustomerSearch and runs it with
 * LoadCustomerList. It sorts by last purchase only when the search asks for that. Each test opens
 * its own connections, and setSupervisor changes what later searches count.
 */
#include "catalogue/CustomerSearch.h"

#include "CustomerFixture.h"
#include "store/ProductFields.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

QStringList Codes(const std::vector<CustomerListRow>& rows)
{
    QStringList codes;
    for (const CustomerListRow& r : rows)
        codes << r.CODIGO;
    return codes;
}

// Returns a pointer into rows, or null when no row has the code; the pointer is valid only while
// rows lives.
const CustomerListRow* Find(const std::vector<CustomerListRow>& rows, const QString& code)
{
    for (const CustomerListRow& r : rows)
        if (r.CODIGO == code)
            return &r;
    return nullptr;
}

class CustomerSearchTest : public ::testing::Test
{
protected:
    // Opens a new connection on every call, so a flag changed by setSupervisor is read again by
    // the next search.
    std::vector<CustomerListRow> search(const CustomerFilters& filters)
    {
        store::Database db = fixture.open();
        const CustomerSearch s =
            BuildCustomerSearch(filters, store::ReadSellerRestriction(db), fixture.today);
        std::vector<CustomerListRow> rows = LoadCustomerList(db, s.query);
        if (s.byLastPurchase)
            SortCustomerList(rows, CustomerOrder::UltimaCompra);
        return rows;
    }

    // A fixed day keeps the days-since-purchase cases stable: 000123 bought 90 days back, 000200
    // 89 days back and 000300 200 days back.
    CustomerFixture fixture{QDate(2026, 9, 15)};
};

TEST_F(CustomerSearchTest, EachFilter)
{
    // A code filter ignores leading zeros but matches the whole code, so 0 finds only 000000. The
    // document filter matches the stored punctuation, and a mask with no digits filled counts as
    // no filter. A days filter keeps customers who bought at least that many days ago or never,
    // newest purchase first and never-bought last: 89 lets in 000200, and 201 leaves only 000000.
    const struct
    {
        const char* what;
        CustomerFilters filters;
        QStringList codes;
    } cases[] = {
        {"nothing", {}, {"000123", "000000", "000200", "000300"}},
        {"code 123", {.code = "123"}, {"000123"}},
        {"code 0", {.code = "0"}, {"000000"}},
        {"code 000123", {.code = "000123"}, {"000123"}},
        {"words in any order", {.razao = "silva auto"}, {"000123"}},
        {"a word with an apostrophe", {.razao = "D'AVILA"}, {"000200"}},
        {"a pattern with %", {.razao = "RET%CENTRAL"}, {"000300"}},
        {"trade name", {.fantasia = "PECAS"}, {"000123"}},
        {"city", {.cidade = "CAMPINAS"}, {"000300"}},
        {"seller", {.vendedor = "00013-MARIA"}, {"000200"}},
        {"person", {.fisicaJuridica = QString::fromUtf8("Física")}, {"000200"}},
        {"company", {.fisicaJuridica = QString::fromUtf8("Jurídica")}, {"000123", "000000", "000300"}},
        {"CNPJ as stored", {.documento = "98.765.432/0001-98"}, {"000123"}},
        {"CNPJ without punctuation", {.documento = "98765432000198"}, {}},
        {"CPF in its mask", {.documento = "987.654.321-00"}, {"000200"}},
        {"an empty CPF mask", {.documento = "   .   .   -  "}, {"000123", "000000", "000200", "000300"}},
        {"an empty CNPJ mask", {.documento = "  .   .   /    -  "}, {"000123", "000000", "000200", "000300"}},
        {"two filters", {.cidade = "SAO PAULO", .vendedor = "00012-JOAO"}, {"000123", "000000"}},
        // 90 days: bought 90 or more days ago or never, newest first, never last.
        {"90 days", {.days = "90"}, {"000123", "000300", "000000"}},
        {"89 days", {.days = "89"}, {"000200", "000123", "000300", "000000"}},
        {"201 days", {.days = "201"}, {"000000"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Codes(search(c.filters)), c.codes) << c.what;
}

// Representatives type names without accents: a word typed without them finds the name with or
// without them, in any case; a word typed with them finds what it always found.
TEST_F(CustomerSearchTest, WordsTypedWithoutAccentsFindAccentedNames)
{
    {
        // The inner block drops this connection once both rows are written.
        store::Database db = fixture.open();
        db.run(
            "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, FANTASIA, CIDADE, ESTADO) VALUES ('000400', :R, :F, :C, "
            "'SC')",
            {{":R", QString::fromUtf8("PEÇAS MOREIRA LTDA")},
             {":F", QString::fromUtf8("MOREIRA AUTOPEÇAS")},
             {":C", QString::fromUtf8("SÃO JOSÉ")}});
        // The same name with its accents as combining marks.
        db.run(
            "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, CIDADE, ESTADO) VALUES ('000500', :R, 'JOINVILLE', 'SC')",
            {{":R", QString::fromUtf8("ELETRICA ME\u0301DICI")}});
    }
    // 000400 is stored with accents and 000500 with a combining acute accent. A filter word
    // without accents matches plain and accented names in any case, while an accented word matches
    // only names spelled with that accent. For that reason an accented SÃO PAULO finds nothing.
    const struct
    {
        const char* what;
        CustomerFilters filters;
        QStringList codes;
    } cases[] = {
        {"lower case without accents", {.razao = "pecas moreira"}, {"000400"}},
        {"upper case without accents, in any order", {.razao = "MOREIRA PECAS"}, {"000400"}},
        {"a word without accents finds both forms", {.razao = "PECAS"}, {"000123", "000400"}},
        {"with the accent as stored", {.razao = QString::fromUtf8("PEÇAS MOREIRA")}, {"000400"}},
        {"an accented word finds only accented names", {.razao = QString::fromUtf8("PEÇAS")}, {"000400"}},
        {"one word of each kind", {.razao = QString::fromUtf8("moreira PEÇAS")}, {"000400"}},
        {"a pattern without accents", {.razao = "pe%as mor%"}, {"000400"}},
        {"combining accents", {.razao = "medici"}, {"000500"}},
        {"trade name", {.fantasia = "autopecas"}, {"000400"}},
        {"city", {.cidade = "sao jose"}, {"000400"}},
        {"city with accents", {.cidade = QString::fromUtf8("SÃO JOSÉ")}, {"000400"}},
        {"city with accents, stored without", {.cidade = QString::fromUtf8("SÃO PAULO")}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Codes(search(c.filters)), c.codes) << c.what;
}

TEST_F(CustomerSearchTest, OpenTotalsAndTheSupervisorRestriction)
{
    // No filters and an unrestricted user, since the fixture's user starts with supervisor flag S.
    std::vector<CustomerListRow> rows = search({});
    const CustomerListRow* silva = Find(rows, "000123");
    ASSERT_TRUE(silva);
    // Two titles count (the one of 0,00 does not), one of them overdue; SP's two rows count once.
    EXPECT_EQ(silva->DOCUMENTOS, 2);
    EXPECT_EQ(silva->ATRASADOS, 1);
    EXPECT_DOUBLE_EQ(silva->TOTALABERTO, 150.5);
    // DISPONIVEL is the limit minus the open total: 1000 - 150.5 = 849.5.
    EXPECT_DOUBLE_EQ(silva->DISPONIVEL, 849.5);
    EXPECT_DOUBLE_EQ(silva->VALOR.value_or(-1), 1520.75);
    const CustomerListRow* zero = Find(rows, "000000");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->DOCUMENTOS, 0);
    EXPECT_DOUBLE_EQ(zero->TOTALABERTO, 0);
    EXPECT_DOUBLE_EQ(zero->DISPONIVEL, 300);
    EXPECT_FALSE(zero->VALOR.has_value());
    const CustomerListRow* avila = Find(rows, "000200");
    ASSERT_TRUE(avila);
    EXPECT_FALSE(avila->LIMITE.has_value());
    // With no limit, the available amount is 0 - 70 = -70.
    EXPECT_DOUBLE_EQ(avila->DISPONIVEL, -70);
    // A value stored as text reads as a number.
    EXPECT_DOUBLE_EQ(Find(rows, "000300")->VALOR.value_or(-1), 250.5);

    // A representative who is no supervisor counts only the titles of his own seller code.
    for (const char* flag : {"N", "F"}) {
        // Both N and F restrict the search. Only the 100,00 title, whose seller code matches user
        // 12, counts for 000123, with none overdue. 000200's single title has the same seller, so
        // it stays at 70.
        fixture.setSupervisor(flag);
        rows = search({});
        silva = Find(rows, "000123");
        EXPECT_EQ(silva->DOCUMENTOS, 1) << flag;
        EXPECT_EQ(silva->ATRASADOS, 0) << flag;
        EXPECT_DOUBLE_EQ(silva->TOTALABERTO, 100) << flag;
        EXPECT_DOUBLE_EQ(Find(rows, "000200")->TOTALABERTO, 70) << flag;
    }
    // T lifts the restriction again, so 000123's open total is 150.5 once more.
    fixture.setSupervisor("T");
    EXPECT_DOUBLE_EQ(Find(search({}), "000123")->TOTALABERTO, 150.5);
}

TEST_F(CustomerSearchTest, OneCustomer)
{
    store::Database db = fixture.open();
    fixture.setSupervisor("N");
    // SelectCustomer takes no restriction, and the expected total is the unrestricted 150.5
    // although the flag is N; DESCONTO 2 comes from the SP state rows.
    const store::Rows rows = store::SelectCustomer(db, "123");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.text(0, "CODIGO"), "000123");
    EXPECT_DOUBLE_EQ(rows.number(0, "DESCONTO"), 2);
    EXPECT_DOUBLE_EQ(rows.number(0, "TOTALABERTO"), 150.5);
    EXPECT_DOUBLE_EQ(rows.number(0, "DISPONIVEL"), 849.5);
    EXPECT_GE(rows.columnIndex("DESCONTO_OS07"), 0);
    EXPECT_GE(rows.columnIndex("NUMERO_TABELA"), 0);
    EXPECT_EQ(store::SelectCustomer(db, "000000").size(), 1);
    EXPECT_EQ(store::SelectCustomer(db, "999").size(), 0);
    // The quote is taken as part of the code, so the injected condition matches nothing.
    EXPECT_EQ(store::SelectCustomer(db, "1' OR '1'='1").size(), 0);
}

TEST_F(CustomerSearchTest, OpenDocumentsOfOneCustomer)
{
    store::Database db = fixture.open();
    const auto load = [&](const store::SellerRestriction& restriction) {
        return store::LoadOpenTitles(db, store::OpenDocumentsOfCustomer("123", restriction), fixture.today);
    };
    store::OpenTitleRows titles = load({});
    ASSERT_EQ(titles.size(), 2);
    // By due date: the overdue one first.
    EXPECT_EQ(titles.value(0, "NUMERO").toString(), "NF1002-1");
    // Atraso is the number of days past due on the fixture's day: NF1002-1 fell due 5 days
    // earlier, and a title not yet due shows 0.
    EXPECT_EQ(titles.value(0, "Atraso").toInt(), 5);
    EXPECT_EQ(titles.value(1, "NUMERO").toString(), "NF1001-1");
    EXPECT_EQ(titles.value(1, "Atraso").toInt(), 0);
    titles = load({.restricted = true, .userCode = 12});
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.value(0, "NUMERO").toString(), "NF1001-1");
    // The condition pads customer 123 to 000123 and user 12 to the seller prefix 00012, and leaves
    // out zero-value titles.
    EXPECT_EQ(store::OpenDocumentsOfCustomer("123", {.restricted = true, .userCode = 12}).condition,
              "(TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE  = '000123') AND (TB_DOCUMENTOS_ABERTOS.VALOR > 0) AND "
              "(TB_DOCUMENTOS_ABERTOS.VENDEDOR LIKE '00012%')");
}

TEST_F(CustomerSearchTest, NotesAreReplacedInOneTransaction)
{
    store::Database db = fixture.open();
    EXPECT_EQ(LoadCustomerNotes(db, "000123"), "");
    SaveCustomerNotes(db, "000123", "Visitar na segunda.\nPrefere boleto.");
    SaveCustomerNotes(db, "000123", "Prefere boleto.");
    EXPECT_EQ(LoadCustomerNotes(db, "000123"), "Prefere boleto.");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_ANOTACOES_CLIENTE WHERE CODIGO = '000123'").toInt(), 1);

    // A failed insert keeps the notes that were there.
    db.exec("CREATE TRIGGER FALHA BEFORE INSERT ON TB_ANOTACOES_CLIENTE WHEN NEW.ANOTACOES = 'falha' "
            "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    // The trigger aborts the insert of 'falha' and the DbError escapes. The previous notes are
    // still there and no transaction is left open, so the replacement was undone as a whole.
    EXPECT_THROW(SaveCustomerNotes(db, "000123", "falha"), store::DbError);
    EXPECT_EQ(LoadCustomerNotes(db, "000123"), "Prefere boleto.");
    EXPECT_FALSE(db.inTransaction());

    // Empty notes keep their row.
    SaveCustomerNotes(db, "000123", "");
    // Saving empty text keeps the customer's row and does not delete it.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_ANOTACOES_CLIENTE WHERE CODIGO = '000123'").toInt(), 1);
    EXPECT_EQ(LoadCustomerNotes(db, "000123"), "");
}

TEST_F(CustomerSearchTest, SellersAndMonthlySales)
{
    store::Database db = fixture.open();
    EXPECT_EQ(CustomerSellers(db), (QStringList{"00012-JOAO", "00013-MARIA"}));
    // The trailing space in the code still matches. Sales are summed per month, JUL 200 + 150 =
    // 350 and AGO 300, with the months in calendar order.
    const std::vector<MonthSales> sales = LoadMonthlySales(db, "000123 ");
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[0].MESNOME, "JUL");
    EXPECT_DOUBLE_EQ(sales[0].TOTAL, 350);
    EXPECT_EQ(sales[1].MESNOME, "AGO");
    EXPECT_DOUBLE_EQ(sales[1].TOTAL, 300);
    EXPECT_EQ(sales[0].CLIENTE, "000123-AUTO PECAS SILVA LTDA");
    // 000300 has no sales, so the list is empty.
    EXPECT_TRUE(LoadMonthlySales(db, "000300").empty());
}

TEST_F(CustomerSearchTest, RepcliPrintsTheListColumns)
{
    const testsupport::ProcessResult run = testsupport::RunRepcli(
        {"customers", "--app-dir", fixture.appDir(), "--days", "90", "--today", "2026-09-15"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // A header line plus the three customers the 90-day filter keeps, in purchase order.
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_EQ(lines[0],
              "CODIGO\tRAZAO\tDOCUMENTOS\tATRASADOS\tTOTALABERTO\tLIMITE\tDISPONIVEL\tULTIMACOMPRA\tVALOR\t"
              "CIDADE\tTELEFONE1\tESTADO\tEMAIL");
    EXPECT_EQ(lines[1],
              "000123\tAUTO PECAS SILVA LTDA\t2\t1\t150.5\t1000\t849.5\t17/06/2026\t1520.75\tSAO PAULO\t"
              "(11) 5555-0000\tSP\tcliente000123@exemplo.com.br");
    // Never-bought 000000 comes last, with empty ULTIMACOMPRA and VALOR columns.
    EXPECT_TRUE(lines[3].startsWith("000000\tCLIENTE ZERO\t0\t0\t0\t300\t300\t\t\t"));

    const testsupport::ProcessResult none =
        testsupport::RunRepcli({"customers", "--app-dir", fixture.appDir(), "--words", "NINGUEM"});
    // No match still exits 0 and prints only the header, with the notice on the error stream.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out.count('\n'), 1);
    EXPECT_EQ(none.err.trimmed(), QString::fromUtf8("Nenhum cliente encontrado."));
}

} // namespace
