// The mappings and the loader against a real file of the current version, without a server.
#include "common/TCriptografa.h"
#include "server/DownloadFields.h"
#include "server/ServerError.h"
#include "store/Schema.h"
#include "support/FreshDatabase.h"
#include "sync/CustomerCodes.h"
#include "sync/ImportTables.h"
#include "sync/SyncRun.h"
#include "sync/SyncSteps.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace datasync;

namespace {

// dir is declared before db, so it is constructed first; db's initializer reads dir.db and depends
// on that order.
class LocalFile : public ::testing::Test
{
protected:
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
};

// Declared width of each column of a table ("VARCHAR(20)" -> 20; 0 without a width).
QHash<QString, int> DeclaredWidths(store::Database& db, const QString& table)
{
    QHash<QString, int> widths;
    // SQLite's table_info gives one row per column, with its name and its declared type.
    const store::Rows info = db.select(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // Only digits closed straight away by a parenthesis count, so "VARCHAR(20)" gives 20 while
    // "NUMERIC(15,2)" or "INTEGER" give 0.
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    for (int i = 0; i < info.size(); ++i) {
        const QRegularExpressionMatch match = width.match(info.text(i, "type"));
        // Names are upper-cased so they can be looked up by the mappings' column names.
        widths.insert(info.text(i, "name").toUpper(), match.hasMatch() ? match.captured(1).toInt() : 0);
    }
    return widths;
}

TEST_F(LocalFile, EveryMappedColumnExistsAndTextsAreCutToTheColumnWidth)
{
    // An empty width table means the mapped table is not in the file's schema at all.
    for (const TableWrite* write : tables::All()) {
        const QHash<QString, int> widths = DeclaredWidths(db, write->table);
        ASSERT_FALSE(widths.isEmpty()) << write->table.toStdString();
        // Key columns are appended, so they are checked exactly like the ordinary columns.
        Mapping all = write->columns;
        all.insert(all.end(), write->keys.begin(), write->keys.end());
        for (const ColumnMap& map : all) {
            const std::string where = (write->table + "." + map.column).toStdString();
            ASSERT_TRUE(widths.contains(map.column)) << where << " is not a column";
            // Only text conversions cut to a width; numbers, dates and the other conversions are
            // not checked against it.
            const bool cuts =
                map.conv == Conv::Text || map.conv == Conv::TrimmedText || map.conv == Conv::CodeName;
            // Kit and component codes are product codes, 20 characters like every other product code,
            // although the kit table declares 15.
            const bool productCode = write->table == "TB_COMPONENTES";
            if (cuts && productCode) {
                EXPECT_EQ(map.width, 20) << where;
            } else if (cuts && widths.value(map.column) > 0) {
                EXPECT_EQ(map.width, widths.value(map.column)) << where;
            }
        }
    }
}

// The fields a mapping reads must be among those the server's list says the method answers.
void ExpectFieldsDelivered(const TableWrite& write, const QString& method, int index = 0)
{
    // The index picks one data set among those a method answers, as AtualizaOfertasJSON does with
    // offers at 0 and their items at 1.
    const DownloadDataSet& delivered = DownloadDataSetOf(method, index);
    auto isDelivered = [&delivered](const QString& name) {
        return std::any_of(delivered.fields.begin(), delivered.fields.end(),
                           [&name](const DownloadField& f) { return f.name == name; });
    };
    Mapping all = write.columns;
    all.insert(all.end(), write.keys.begin(), write.keys.end());
    for (const ColumnMap& map : all) {
        // Constants and row numbers read no field from the answer, so there is nothing to look up.
        if (map.conv == Conv::Constant || map.conv == Conv::RowNumber)
            continue;
        // A mapping may combine two fields; an empty name means the second one is unused.
        for (const QString& field : {map.field, map.field2})
            if (!field.isEmpty()) {
                EXPECT_TRUE(isDelivered(field))
                    << method.toStdString() << " does not deliver " << field.toStdString() << " for "
                    << (write.table + "." + map.column).toStdString();
            }
    }
}

TEST(ImportMapping, EveryFieldReadIsOneTheServerDelivers)
{
    // Each table step is checked against its own method; the writes after the loop are not table
    // steps and are listed one by one.
    for (const TableStep& step : TableSteps())
        ExpectFieldsDelivered(step.write(), step.method);
    ExpectFieldsDelivered(tables::Produto(), QStringLiteral("AtualizaProdutoJSON"));
    ExpectFieldsDelivered(tables::ProdutoExclusao(), QStringLiteral("AtualizaProdutoJSON"));
    ExpectFieldsDelivered(tables::Ofertas(), QStringLiteral("AtualizaOfertasJSON"), 0);
    ExpectFieldsDelivered(tables::ItensOfertas(), QStringLiteral("AtualizaOfertasJSON"), 1);
    ExpectFieldsDelivered(tables::ComunicacaoEnviada(), QStringLiteral("RecebeComunicacaoJSON"));
    ExpectFieldsDelivered(tables::Respostas(), QStringLiteral("RetornaComunicacaoJSON"));
}

TEST(ImportMapping, RunOrderNamesEveryStepOnce)
{
    // Every table step must appear exactly once in the two lists together.
    QStringList all = RunOrder() + LateSteps();
    for (const TableStep& step : TableSteps())
        EXPECT_EQ(all.count(step.name), 1) << step.name.toStdString();
    // After duplicates are removed the size must not change, so no name repeats at all, including
    // names that are not table steps.
    all.removeDuplicates();
    EXPECT_EQ(all.size(), RunOrder().size() + LateSteps().size());
}

// One answer row of `method` with the given fields set (the others NULL).
DataSet OneRow(const QString& method, const QVariantMap& fields, int index = 0)
{
    // The set gets exactly the columns the server's list gives for the method; fields missing from
    // the map stay NULL.
    DataSet set = MakeDownloadDataSet(method, index);
    const qsizetype row = set.appendRow();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        set.set(row, it.key(), it.value());
    return set;
}

// Only the ordinary columns are searched, not the keys. An unknown name throws out_of_range with
// the column's name, which the test framework reports as a failure.
const ColumnMap& Column(const TableWrite& write, const QString& column)
{
    for (const ColumnMap& map : write.columns)
        if (map.column == column)
            return map;
    throw std::out_of_range(column.toStdString());
}

struct ConversionCase
{
    const char* name;
    // A function pointer lets each case name a writer such as tables::Produto without building the
    // table description when the case list is made.
    const TableWrite& (*write)();
    const char* method;
    const char* column;
    QVariantMap fields;
    QVariant expected; // invalid: NULL
};

// Test listings show the case's name, not the bytes of the case.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Conversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(Conversion, GivesTheColumnValue)
{
    const ConversionCase& c = GetParam();
    // Conversions run under the Brazilian Portuguese default locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const DataSet set = OneRow(QString::fromLatin1(c.method), c.fields);
    ImportContext context;
    // The context values can be traced in the cases: FreightPosition expects 7, the row number,
    // and CompanyCounter expects 5, one more than the counter of 4.
    context.rowNumber = 7;
    context.companyCounter = 4;
    const QVariant value = MappedValue(Column(c.write(), QString::fromLatin1(c.column)), set, 0, context);
    // An invalid expectation requires a NULL result. Any other value is compared as text, so 3
    // matches "3" and 120.75 matches "120.75".
    if (!c.expected.isValid()) {
        EXPECT_FALSE(value.isValid()) << value.toString().toStdString();
    } else {
        EXPECT_EQ(value.toString(), c.expected.toString());
    }
}

// Dates become "20240305" in the search columns and "05/03/2024" where they are shown.
const QDate kMarch5(2024, 3, 5);

// Worked examples from the cases: "p12a" keeps its digits "12", padded to "0012"; a 25-letter code
// keeps its first 20 letters; customer 42 becomes "000042"; document 123, split 2, becomes
// "000123/02"; a sale of 100.25 plus 20.5 gives 120.75; a blank billing code falls back to
// "10000". A "J" kind fills only CNPJ, and any other letter is treated as a person. Each test is
// named after its case.
INSTANTIATE_TEST_SUITE_P(
    Mappings, Conversion,
    ::testing::Values(
        ConversionCase{"DescriptionCutThenCleaned",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "DESCRICAO",
                       {{"PR_DESCRI2", QString("DISCO<<CSQ>>FREIO\r\nDIANTEIRO")}},
                       "DISCO FREIO\nDIANTEIRO"},
        ConversionCase{"ApplicationSlashes",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "APLICACAO",
                       {{"PR_APLICACAO", QString("GOL#PALIO<<csq>>2010\r")}},
                       "GOL/PALIO 2010"},
        ConversionCase{"SearchTextAscii",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "DESCRICAO_BUSCA",
                       {{"PR_DESCRICAOBUSCA", QString("Pastilha<<Csq>>Ação#Freio")}},
                       "Pastilha\rAcao\n\rFreio"},
        ConversionCase{"ShortDescription",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "DESCRICAO_RESUMIDA",
                       {{"PR_DESCRI", QString("JUNTA<<csq>>TAMPA\r")}},
                       "JUNTA TAMPA"},
        ConversionCase{"CodeCutTo20",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "CODIGO",
                       {{"PR_CODPRO", QString("ABCDEFGHIJKLMNOPQRSTUVWXY")}},
                       "ABCDEFGHIJKLMNOPQRST"},
        ConversionCase{"PageAroundLetters",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "PAGINA",
                       {{"PR_PAGCAT", QString("p12a")}},
                       "0012"},
        ConversionCase{"PageSingleDigit",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "PAGINA",
                       {{"PR_PAGCAT", QString("7")}},
                       "0007"},
        ConversionCase{"PageWithoutDigits",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "PAGINA",
                       {{"PR_PAGCAT", QString("capa")}},
                       QVariant()},
        ConversionCase{"DeliveredWhenDated",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "TEVEENTREGA",
                       {{"PR_DATA", kMarch5}},
                       "S"},
        ConversionCase{
            "NotDeliveredWithoutDate", tables::Produto, "AtualizaProdutoJSON", "TEVEENTREGA", {}, "N"},
        ConversionCase{"LaunchDate",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "DATA_LANCAMENTO_BUSCA",
                       {{"CADASTRO", kMarch5}},
                       "20240305"},
        ConversionCase{"GroupTrimmed",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "GRUPO",
                       {{"GRU_DESGRU", QString("  FREIOS  ")}},
                       "FREIOS"},
        // Trimmed before the one-letter cut: a leading blank does not lose the flag.
        ConversionCase{"StateSurchargeFlagTrimmedFirst",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "ADICIONAL_ESTADO",
                       {{"LI_ADICIONALESTADO", QString(" S ")}},
                       "S"},
        ConversionCase{"EmptyTextIsNull",
                       tables::Produto,
                       "AtualizaProdutoJSON",
                       "UNIDADE",
                       {{"PR_UNIPRO", QString("")}},
                       QVariant()},
        ConversionCase{"CompanyCnpj",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "CNPJ",
                       {{"CL_FISJUR", "J"}, {"CL_CGCPF", "82.364.480/0001-34"}},
                       "82.364.480/0001-34"},
        ConversionCase{"CompanyHasNoCpf",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "CPF",
                       {{"CL_FISJUR", "J"}, {"CL_CGCPF", "82.364.480/0001-34"}},
                       QVariant()},
        ConversionCase{"CompanyKind",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "FISICAJURIDICA",
                       {{"CL_FISJUR", "J"}},
                       "Jurídica"},
        ConversionCase{"PersonCpf",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "CPF",
                       {{"CL_FISJUR", "F"}, {"CL_CGCPF", "349.216.359-94"}},
                       "349.216.359-94"},
        ConversionCase{"PersonHasNoCnpj",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "CNPJ",
                       {{"CL_FISJUR", "F"}, {"CL_CGCPF", "349.216.359-94"}},
                       QVariant()},
        ConversionCase{"OtherKindIsPerson",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "FISICAJURIDICA",
                       {{"CL_FISJUR", "X"}},
                       "Física"},
        ConversionCase{
            "CustomerCode", tables::Cliente, "AtualizaClienteJSON", "CODIGO", {{"CL_SEQCLI", 42}}, "000042"},
        ConversionCase{
            "NoPurchaseDate", tables::Cliente, "AtualizaClienteJSON", "ULTIMACOMPRA", {}, QVariant()},
        ConversionCase{"DefaultBillingCode",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "CODFAT",
                       {{"CL_CODFAT", "  "}},
                       "10000"},
        ConversionCase{"BillingCode",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "CODFAT",
                       {{"CL_CODFAT", "20000"}},
                       "20000"},
        ConversionCase{"DefaultPriceTable", tables::Cliente, "AtualizaClienteJSON", "NUMERO_TABELA", {}, 1},
        ConversionCase{"PriceTable",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "NUMERO_TABELA",
                       {{"NUMERO_TABELA", " 3 "}},
                       3},
        ConversionCase{"SellerText",
                       tables::Cliente,
                       "AtualizaClienteJSON",
                       "VENDEDOR",
                       {{"CL_REPRES", 1}, {"VD_NOMVEN", " ANA SOUZA "}},
                       "00001-ANA SOUZA"},
        ConversionCase{"DocumentNumber",
                       tables::DocumentosAbertos,
                       "AtualizaDocumentosJSON",
                       "NUMERO",
                       {{"CR_NUMDOC", 123}, {"CR_DESDOB", 2}},
                       "000123/02"},
        ConversionCase{"DueDateSearch",
                       tables::DocumentosAbertos,
                       "AtualizaDocumentosJSON",
                       "VENCIMENTOBUSCA",
                       {{"CR_DATVEN", kMarch5}},
                       "20240305"},
        ConversionCase{"NotInvoiced",
                       tables::HistoricoPedidos,
                       "AtualizaHistoricoPedidosJSON",
                       "FATURADO",
                       {},
                       QVariant()},
        ConversionCase{"Invoiced",
                       tables::HistoricoPedidos,
                       "AtualizaHistoricoPedidosJSON",
                       "FATURADO",
                       {{"PD_FATURAM", kMarch5}},
                       "05/03/2024"},
        ConversionCase{
            "SaleMonth", tables::Vendas, "AtualizaVendasJSON", "MES", {{"PD_FATURAM", kMarch5}}, 3},
        ConversionCase{"SaleMonthLabel",
                       tables::Vendas,
                       "AtualizaVendasJSON",
                       "MESNOME",
                       {{"PD_FATURAM", kMarch5}},
                       "MAR"},
        ConversionCase{"SaleValue",
                       tables::Vendas,
                       "AtualizaVendasJSON",
                       "VALOR",
                       {{"PD_VLRNF", 100.25}, {"PD_VLROS", 20.5}},
                       120.75},
        ConversionCase{"SaleCustomer",
                       tables::Vendas,
                       "AtualizaVendasJSON",
                       "CLIENTE",
                       {{"PD_CODCLI", 7}, {"CL_RAZAO", "AUTO PEÇAS  "}},
                       "000007-AUTO PEÇAS"},
        ConversionCase{"LastSaleWithoutCustomer",
                       tables::UltimasVendas,
                       "AtualizaUltimasVendasJSON",
                       "CLIENTE",
                       {{"CLIENTE", " "}},
                       QVariant()},
        ConversionCase{"LastSaleProductCode20",
                       tables::UltimasVendas,
                       "AtualizaUltimasVendasJSON",
                       "PRODUTO",
                       {{"CODIGO", "12345678901234567890"}},
                       "12345678901234567890"},
        ConversionCase{"CompanyAddress",
                       tables::Empresa,
                       "AtualizaEmpresaJSON",
                       "ENDERECO",
                       {{"CT_ENDERE", "RUA A "}, {"CT_NUMEND", " 10"}, {"CT_COMPLEMENTO", "SALA 2"}},
                       "RUA A, 10 SALA 2"},
        ConversionCase{"CompanyCounter", tables::Empresa, "AtualizaEmpresaJSON", "CONTADOR", {}, 5},
        ConversionCase{"FreightPosition", tables::Fretes, "AtualizaFretes", "CODIGO", {}, 7}),
    [](const ::testing::TestParamInfo<ConversionCase>& tested) { return std::string(tested.param.name); });

TEST(ImportMapping, SmtpPasswordIsStoredEnciphered)
{
    // The empty context is enough because the password column reads neither the row number nor the
    // counter.
    const DataSet set = OneRow("AtualizaEmpresaJSON", {{"CT_SENHA_SMTP", "segredo-smtp"}});
    const QString stored = MappedValue(Column(tables::Empresa(), "SENHA"), set, 0, {}).toString();
    EXPECT_NE(stored, "segredo-smtp");
    EXPECT_FALSE(stored.contains("segredo"));
    // The stored text differs from the password but deciphers back to it.
    EXPECT_EQ(DecryptText(stored), "segredo-smtp");
}

TEST(ImportMapping, InvoiceDateThatIsNotADateIsKeptAsText)
{
    // A server that sends the date as text: a text that is not a date is stored as it came.
    DataSet set("HistoricoPedidos");
    // A single text column of width 20 stands for a server that sends PD_FATURAM as text rather
    // than as a date.
    set.addColumn("PD_FATURAM", FieldType::AnsiString, 20);
    // The rows give three inputs: "20240305" is read as a date and shown as 05/03/2024, "A
    // FATURAR" is kept as it came, and the empty text becomes NULL.
    for (const char* text : {"20240305", "A FATURAR", ""})
        set.set(set.appendRow(), 0, QString::fromLatin1(text));
    const ColumnMap& map = Column(tables::HistoricoPedidos(), "FATURADO");
    EXPECT_EQ(MappedValue(map, set, 0, {}).toString(), "05/03/2024");
    EXPECT_EQ(MappedValue(map, set, 1, {}).toString(), "A FATURAR");
    EXPECT_FALSE(MappedValue(map, set, 2, {}).isValid());
}

TEST_F(LocalFile, MissingFieldFailsBeforeAnyRowIsWritten)
{
    // Every column of the customer answer is copied except CL_RAZAO, so the loader meets an answer
    // without a field its mapping reads.
    DataSet set = MakeDownloadDataSet(u"AtualizaClienteJSON");
    DataSet withoutName("Cliente");
    for (const ::Column& column : set.columns())
        if (column.name != "CL_RAZAO")
            withoutName.addColumn(column.name, column.type, column.size);
    withoutName.set(withoutName.appendRow(), "CL_SEQCLI", 1);
    try {
        LoadRows(db, tables::Cliente(), withoutName, {});
        FAIL() << "a missing field was accepted";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains("CL_RAZAO")) << error.message().toStdString();
    }
    // No customer row exists after the throw, so the check runs before any row is written.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_CLIENTE").toInt(), 0);
}

TEST_F(LocalFile, CarrierAnswerWithoutBranchFieldInsertsWithoutBranch)
{
    // The first answer uses the server's full list with branch 3; the second has only code and
    // name, built by hand.
    DataSet withBranch = MakeDownloadDataSet(u"AtualizaTransportadoraJSON");
    const qsizetype row = withBranch.appendRow();
    withBranch.set(row, "TR_CODTRAN", 12);
    withBranch.set(row, "TR_NOMTRAN", "RAPIDO SUL");
    withBranch.set(row, "ID_FILIAL", 3);
    DataSet withoutBranch("Transportadora");
    withoutBranch.addColumn("TR_CODTRAN", FieldType::Double);
    withoutBranch.addColumn("TR_NOMTRAN", FieldType::AnsiString, 30);
    withoutBranch.set(withoutBranch.appendRow(), "TR_CODTRAN", 13);
    // Row 0 is the row appended on the line above, so code 13 and its name share one row.
    withoutBranch.set(0, "TR_NOMTRAN", "LENTO NORTE");
    EXPECT_EQ(LoadRows(db, tables::Transportadora(), withBranch, {}), 1);
    EXPECT_EQ(LoadRows(db, tables::Transportadora(), withoutBranch, {}), 1);
    const store::Rows rows = db.select("SELECT CODIGO, RAZAO, FILIAL FROM TB_TRANSPORTADORA ORDER BY CODIGO");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(0, "FILIAL").toInt(), 3);
    EXPECT_EQ(rows.text(1, "RAZAO"), "LENTO NORTE");
    // The answer without the branch field still inserts its row, and its FILIAL is left NULL.
    EXPECT_FALSE(rows.value(1, "FILIAL").isValid());
}

TEST_F(LocalFile, WholeNumbersInTextColumnsReadWithoutDecimals)
{
    DataSet set = MakeDownloadDataSet(u"AtualizaConcorrenteJSON");
    // Code 12 is set as a number and must be stored as "12", not "12.0", while 12.5 keeps its
    // decimals; the second row has no name.
    set.set(set.appendRow(), "CO_CODCON", 12);
    set.set(0, "CO_NOME", "CONCORRENTE");
    set.set(set.appendRow(), "CO_CODCON", 12.5);
    LoadRows(db, tables::Concorrentes(), set, {});
    const store::Rows rows = db.select("SELECT CODIGO FROM TB_CONCORRENTES ORDER BY rowid");
    EXPECT_EQ(rows.text(0, "CODIGO"), "12");
    EXPECT_EQ(rows.text(1, "CODIGO"), "12.5");
}

TEST_F(LocalFile, ProductWithAPriceOnAnyTableIsKept)
{
    // Each of the first four products has a price in only one of the price columns (list 1, list
    // 5, promotion 7, previous price). SEMPRECO has a price of 0 and a NULL promotion.
    db.exec("INSERT INTO TB_PRODUTO (CODIGO, PRECO) VALUES ('LISTA1', 10);"
            "INSERT INTO TB_PRODUTO (CODIGO, PRECO5) VALUES ('LISTA5', 12);"
            "INSERT INTO TB_PRODUTO (CODIGO, PROMOCAO7) VALUES ('PROMO7', 9);"
            "INSERT INTO TB_PRODUTO (CODIGO, PRECO_ANTERIOR) VALUES ('ANTERIOR', 8);"
            "INSERT INTO TB_PRODUTO (CODIGO, PRECO, PROMOCAO) VALUES ('SEMPRECO', 0, NULL);");
    // Only SEMPRECO is expected to go; the result is read in code order.
    RemoveProdutoSemPreco(db);
    const store::Rows rows = db.select("SELECT CODIGO FROM TB_PRODUTO ORDER BY CODIGO");
    QStringList codes;
    for (int i = 0; i < rows.size(); ++i)
        codes << rows.text(i, "CODIGO");
    EXPECT_EQ(codes, QStringList({"ANTERIOR", "LISTA1", "LISTA5", "PROMO7"}));
}

TEST_F(LocalFile, CustomerCodesMoveOnceAndAmbiguousOnesStay)
{
    // The server sends 000011's CNPJ padded; the snapshot holds it trimmed.
    db.exec(
        "INSERT INTO TB_CLIENTE (CODIGO, CNPJ) VALUES ('000010', 'X'), ('000011', 'Y  '), ('000012', 'Z'), "
        "('000013', 'Z');"
        // 000001 became 000010, and the old 000010 became 000011: no order may move twice.
        "INSERT INTO CLIENTES_TEMP (CODIGO_ANT, CNPJ_ANT) VALUES ('000001', 'X'), ('000010', 'Y'), "
        "('000003', 'Z'), ('000004', 'W');"
        "INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO) VALUES ('000001', 'Aberto'), ('000010', "
        "'Aberto'), "
        "('000003', 'Aberto'), ('000004', 'Aberto'), ('000099', 'Aberto');");
    // Trace: the order for 000001 had CNPJ X, which is now 000010. The order for 000010 had Y, now
    // 000011, whose padded 'Y  ' matches once trimmed. Z belongs to both 000012 and 000013, so
    // order 000003 stays and is the one reported. W matches nobody, and 000099 is not in the
    // snapshot.
    const QStringList lines = RemapOrderCustomerCodes(db);
    const store::Rows orders = db.select("SELECT CODIGOCLIENTE FROM TB_PEDIDO ORDER BY IDPEDIDO");
    QStringList codes;
    for (int i = 0; i < orders.size(); ++i)
        codes << orders.text(i, "CODIGOCLIENTE");
    // The first order stops at 000010; moving it again through old 000010 would make it 000011.
    EXPECT_EQ(codes, QStringList({"000010", "000011", "000003", "000004", "000099"}));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("000003")) << lines[0].toStdString();
    // The snapshot table is dropped once it has been used.
    EXPECT_FALSE(db.tableExists("CLIENTES_TEMP"));
}

} // namespace

namespace {

TEST(ImportMapping, MonthLabelsArePortugueseWhateverTheLocale)
{
    // The default locale is saved and set to C, then restored before the check, so the labels
    // cannot depend on the locale.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    QStringList labels;
    for (int month = 1; month <= 12; ++month)
        labels << tables::MonthLabel(month);
    QLocale::setDefault(before);
    EXPECT_EQ(labels.join(' '), "JAN FEV MAR ABR MAI JUN JUL AGO SET OUT NOV DEZ");
}

TEST(ImportMapping, Utf8CutAndTrimCountCharactersAsTheProgramDoes)
{
    // The texts cover empty, accented, non-breaking and em spaces with tab, CR and LF, CJK, and a
    // character outside the basic plane, which is a surrogate pair in QString and four bytes in
    // UTF-8.
    const QString texts[] = {"",
                             "ABC",
                             "  PEÇA  ",
                             "AÇÃO Á FÁBRICA",
                             QString::fromUtf8("\u00a0\u2003ÉGUA\t\r\n"),
                             QString::fromUtf8("日本語テキスト"),
                             QString::fromUtf8("x\U0001F600y")};
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        // Trimming the bytes must drop the same characters QString::trimmed does, the non-breaking
        // and em spaces included.
        EXPECT_EQ(QString::fromUtf8(TrimmedUtf8(utf8)), text.trimmed()) << utf8.constData();
        // Widths run from 0 to 40, past the length of every text, so both the cut and the no-cut
        // paths are covered.
        for (int width : {0, 1, 2, 3, 5, 8, 40}) {
            // LeftText on the QString is the reference; LeftUtf8 must give the same characters
            // from the UTF-8 bytes.
            const QString expected = LeftText(text, width);
            const QString cut = QString::fromUtf8(LeftUtf8(utf8, width));
            // Never half a character: a pair that does not fit stays out whole.
            if (expected.size() > 0 && expected.back().isHighSurrogate())
                EXPECT_EQ(cut, expected.chopped(1)) << utf8.constData() << " " << width;
            else
                EXPECT_EQ(cut, expected) << utf8.constData() << " " << width;
        }
    }
}

} // namespace
