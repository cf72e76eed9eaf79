/*
 * Tests the JSON codec of DataSetContainer and the reader behind ReadJsonArrayMember. Datasets
 * built in memory with addColumn, appendRow and set are written with toJson and read back with
 * fromJson, and the decoded container must compare equal to the original. Other tests feed
 * hand-written answers to fromJson or ReadJsonArrayMember and expect either exact values or a
 * ServerError whose message names the offending column, type or section. The JsonLimits tests feed
 * text through a JsonSource in small pieces and in one piece to check each bound at its edge.
 */
#include "server/DataSetContainer.h"

#include "server/JsonItems.h"
#include "server/JsonText.h"
#include "server/ServerError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// One column of every type, a row of ordinary values, a row of edge values and a row of NULLs.
DataSet everyTypeDataSet()
{
    // Eleven columns, one per FieldType the codec writes; the sizes given to the text columns must
    // survive the trip, as the check on column 0's size after decoding shows.
    DataSet set(QStringLiteral("Tipos"));
    set.addColumn("TEXTO", FieldType::AnsiString, 55);
    set.addColumn("LARGO", FieldType::WideString, 120);
    set.addColumn("MEMO", FieldType::WideMemo);
    set.addColumn("INTEIRO", FieldType::Int32);
    set.addColumn("GRANDE", FieldType::Int64);
    set.addColumn("REAL", FieldType::Double);
    set.addColumn("MOEDA", FieldType::Currency);
    set.addColumn("BCD", FieldType::FmtBCD);
    set.addColumn("LOGICO", FieldType::Boolean);
    set.addColumn("DATA", FieldType::Date);
    set.addColumn("MOMENTO", FieldType::DateTime);

    // appendRow returns the new row's index and leaves every field NULL until it is set.
    qsizetype row = set.appendRow();
    // The Int64 value is 2^53 + 1 (2^53 is 9007199254740992), the first integer a double cannot
    // hold, so it comes back intact only if Int64 never passes through a double; the memo holds a
    // newline, a tab, quotes and a backslash, each of which JSON must escape.
    const QVariantList plain = {"ACME LTDA",
                                "Peças e Acessórios São João",
                                "linha 1\nlinha 2\t\"aspas\" \\ barra",
                                12,
                                qint64(9007199254740993),
                                0.1,
                                1234.56,
                                99.125,
                                true,
                                QDate(2024, 2, 29),
                                QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58, 123))};
    // Values are stored by column index, so the list must follow the order of the addColumn calls.
    for (int c = 0; c < plain.size(); ++c)
        set.set(row, c, plain[c]);

    row = set.appendRow();
    // Edge row: an empty string that must stay distinct from NULL, a character outside the BMP
    // that needs a surrogate pair, the control characters 1, 31 and 127, INT32_MIN, the negated
    // 2^53 + 1, a tiny negative double, and 1899-12-30 as a date and as a midnight date-time.
    const QVariantList edges = {"",
                                QString::fromUtf8("€ 😀 ção"),
                                QString(QChar(1)) + QChar(31) + QChar(127),
                                INT32_MIN,
                                qint64(-9007199254740993),
                                -1e-300,
                                -0.01,
                                1e15,
                                false,
                                QDate(1899, 12, 30),
                                QDateTime(QDate(1899, 12, 30), QTime(0, 0))};
    for (int c = 0; c < edges.size(); ++c)
        set.set(row, c, edges[c]);

    set.appendRow(); // every field NULL
    return set;
}

TEST(DataSetContainerCodec, EveryTypeRoundTripsWithNullsAndNonAscii)
{
    DataSetContainer container;
    container.add(everyTypeDataSet());
    const QByteArray json = container.toJson();

    for (const char byte : json)
        ASSERT_LT(static_cast<unsigned char>(byte), 128u) << "non-ASCII byte in " << json.constData();
    EXPECT_TRUE(json.contains(R"("LARGO":"Pe\u00e7as e Acess\u00f3rios S\u00e3o Jo\u00e3o")"))
        << json.constData();
    EXPECT_TRUE(json.contains(R"(\u20ac \ud83d\ude00)")); // surrogate pair as two escapes
    EXPECT_TRUE(json.contains(R"("MEMO":"linha 1\u000alinha 2\u0009\"aspas\" \\ barra")"));
    // The number is written unquoted and digit for digit; a trip through a double would print it
    // as ...992.
    EXPECT_TRUE(json.contains(R"("GRANDE":9007199254740993)"));
    // Dates are written as yyyyMMdd and date-times as yyyyMMddThhmmss; the 123 ms of the first
    // moment follow as three more digits, while the midnight value carries none.
    EXPECT_TRUE(json.contains(R"("DATA":"20240229")"));
    EXPECT_TRUE(json.contains(R"("MOMENTO":"20240131T235958123")"));
    EXPECT_TRUE(json.contains(R"("MOMENTO":"18991230T000000")"));
    EXPECT_TRUE(json.contains(R"({"RowID":2,"Original":{}})")) << "a NULL field is left out";

    // The decoded container must compare equal to the one written; the checks that follow read
    // single values back through the typed accessors.
    const DataSetContainer decoded = DataSetContainer::fromJson(json);
    ASSERT_EQ(decoded.count(), 1);
    EXPECT_TRUE(decoded == container);
    const DataSet& set = decoded.at(0);
    EXPECT_EQ(set.column(0).size, 55);
    // Column names are matched without regard to case: "largo" finds LARGO.
    EXPECT_EQ(set.field(0, "largo").asString(), QString::fromUtf8("Peças e Acessórios São João"));
    EXPECT_EQ(set.field(1, "LARGO").asString(), QString::fromUtf8("€ 😀 ção"));
    EXPECT_EQ(set.field(0, "GRANDE").asInt64(), qint64(9007199254740993));
    EXPECT_EQ(set.field(0, "REAL").asDouble(), 0.1);
    EXPECT_EQ(set.field(1, "INTEIRO").asInt(), INT32_MIN);
    EXPECT_FALSE(set.field(1, "LOGICO").asBool());
    EXPECT_EQ(set.field(0, "MOMENTO").asDateTime(), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58, 123)));
    EXPECT_EQ(set.field(1, "DATA").asDate(), QDate(1899, 12, 30));

    // NULLs read as the program's readers expect: 0, empty, false, invalid date.
    for (int c = 0; c < set.columnCount(); ++c)
        EXPECT_TRUE(set.field(2, c).isNull()) << set.column(c).name.toStdString();
    // A NULL Double reads as 0.0 instead of throwing, and value() gives an invalid QVariant; that
    // is how NULL differs from the empty text in row 1.
    EXPECT_EQ(set.field(2, "REAL").asDouble(), 0.0);
    EXPECT_EQ(set.field(2, "TEXTO").asString(), QString());
    EXPECT_FALSE(set.field(2, "LOGICO").asBool());
    EXPECT_FALSE(set.field(2, "DATA").asDate().isValid());
    EXPECT_FALSE(set.field(2, "TEXTO").value().isValid());
    // An empty text is a value, not a NULL.
    EXPECT_FALSE(set.field(1, "TEXTO").isNull());
}

TEST(DataSetContainerCodec, ReadsTheDocumentedFormAndKeepsDataSetOrder)
{
    // The answer's shape: a top-level FDJSONDataSets array whose entries hold a name and
    // FDBS.Manager.TableList; each table carries ColumnList and RowList, and each row's Original
    // maps column names to values.
    const QByteArray json = R"({"FDJSONDataSets":[
      {"name":"Pedido",
       "FDBS":{"Version":15,"Manager":{"TableList":[{
         "class":"Table","Name":"Pedido",
         "ColumnList":[{"class":"Column","Name":"IDPEDIDO","DataType":"Int32"},
                       {"class":"Column","Name":"RAZAO","DataType":"AnsiString","Size":55}],
         "RowList":[{"RowID":0,"Original":{"IDPEDIDO":12,"RAZAO":"ACME LTDA"}}]}]}}},
      {"name":"Itens",
       "FDBS":{"Version":15,"Manager":{"TableList":[{
         "class":"Table","Name":"Itens",
         "ColumnList":[{"class":"Column","Name":"PRECO","DataType":"FmtBCD"},
                       {"class":"Column","Name":"QTDE","DataType":"Double"},
                       {"class":"Column","Name":"ENTREGA","DataType":"DateTime"},
                       {"class":"Column","Name":"OBS","DataType":"WideMemo"}],
         "RowList":[{"RowID":0,"Original":{"PRECO":"12.3456","QTDE":2,"ENTREGA":"20240105T081500","OBS":null}},
                    {"RowID":1,"Original":{"PRECO":7.5}}]}]}}}
    ]})";
    // Datasets come back in the order the array lists them, so at(0) is Pedido.
    const DataSetContainer container = DataSetContainer::fromJson(json);
    ASSERT_EQ(container.count(), 2);
    EXPECT_EQ(container.at(0).name(), "Pedido");
    EXPECT_EQ(container.at(1).name(), "Itens");

    const DataSet& header = container.at(0);
    EXPECT_EQ(header.columnCount(), 2);
    EXPECT_EQ(header.column(1).name, "RAZAO");
    EXPECT_EQ(header.column(1).size, 55);
    EXPECT_EQ(header.field(0, "IDPEDIDO").asInt(), 12);
    EXPECT_EQ(header.field(0, "RAZAO").asString(), "ACME LTDA");

    const DataSet& items = container.at(1);
    EXPECT_DOUBLE_EQ(items.field(0, "PRECO").asDouble(), 12.3456); // FmtBCD as a string
    EXPECT_DOUBLE_EQ(items.field(1, "PRECO").asDouble(), 7.5);     // and as a number
    // A date-time without milliseconds reads as 08:15:00.000.
    EXPECT_EQ(items.field(0, "ENTREGA").asDateTime(), QDateTime(QDate(2024, 1, 5), QTime(8, 15)));
    EXPECT_TRUE(items.field(0, "OBS").isNull());  // JSON null
    EXPECT_TRUE(items.field(1, "QTDE").isNull()); // member missing
    // find ignores case and returns a pointer into the container, so it equals the address of
    // at(1); an unknown name gives nullptr.
    EXPECT_EQ(container.find(u"itens"), &items);
    EXPECT_EQ(container.find(u"Clientes"), nullptr);

    // Written back and read again, the two datasets keep their order and values.
    EXPECT_TRUE(DataSetContainer::fromJson(container.toJson()) == container);
}

TEST(DataSetContainerCodec, MissingFieldIsAnErrorNamingIt)
{
    // A row exists but the column does not, so field must throw instead of reading as NULL, and
    // the message must name both the field and the dataset.
    DataSet set("Empresa");
    set.addColumn("VERSAO", FieldType::AnsiString, 20);
    set.appendRow();
    try {
        set.field(0, "CT_MSG_VENDAS").asString();
        FAIL() << "a missing field must not read as empty";
    } catch (const ServerError& e) {
        EXPECT_TRUE(e.message().contains("CT_MSG_VENDAS")) << e.what();
        EXPECT_TRUE(e.message().contains("Empresa")) << e.what();
    }
    // findColumn is the lookup that does not throw: it gives -1 when the column is absent and the
    // column's index otherwise, ignoring case.
    EXPECT_EQ(set.findColumn(u"CT_MSG_VENDAS"), -1);
    EXPECT_EQ(set.findColumn(u"versao"), 0);
}

// Answers that must be refused with a message that names what is wrong.
TEST(DataSetContainerCodec, MalformedAnswersAreRefusedWithAClearMessage)
{
    // Builds a one-row answer with one column, CAMPO, of DataType `type` whose only field is the
    // JSON text `value`, spliced in raw so a malformed value reaches the parser unchanged.
    const auto one = [](const char* type, const char* value) {
        return QByteArray(
                   R"({"FDJSONDataSets":[{"name":"T","FDBS":{"Version":15,"Manager":{"TableList":[{)"
                   R"("class":"Table","Name":"T","ColumnList":[{"class":"Column","Name":"CAMPO","DataType":")") +
               type + R"("}],"RowList":[{"RowID":0,"Original":{"CAMPO":)" + value + "}}]}]}}}]}";
    };
    // `expected` is a substring the message must contain: the column name for a bad value, the
    // type name for an unknown type, or the missing section for a broken structure.
    struct Case
    {
        const char* label;
        QByteArray json;
        const char* expected; // part of the message
    };
    // Each case is one step outside what the reader accepts: 3000000000 exceeds INT32_MAX
    // (2147483647), 1.5 is not integral, "12,5" uses a comma, month 13 and hour 25 do not exist,
    // and a dashed date is not the compact yyyyMMdd form.
    const Case cases[] = {
        {"text in an integer column", one("Int32", R"("abc")"), "CAMPO"},
        {"fraction in an integer column", one("Int64", "1.5"), "CAMPO"},
        {"Int32 out of range", one("Int32", "3000000000"), "CAMPO"},
        {"text in a number column", one("FmtBCD", R"("12,5")"), "CAMPO"},
        {"impossible date", one("Date", R"("20241301")"), "CAMPO"},
        {"date in another form", one("Date", R"("2024-01-05")"), "CAMPO"},
        {"date-time with a bad time", one("DateTime", R"("20240105T250000")"), "CAMPO"},
        {"word in a Boolean column", one("Boolean", R"("talvez")"), "CAMPO"},
        {"object as a value", one("AnsiString", R"({"a":1})"), "CAMPO"},
        {"unknown type", one("Blob", "1"), "Blob"},
        {"not JSON", "{\"FDJSONDataSets\":[", "inválido"},
        {"no dataset list", R"({"result":[]})", "FDJSONDataSets"},
        {"dataset without table", R"({"FDJSONDataSets":[{"name":"T","FDBS":{}}]})", "TableList"},
    };
    // ADD_FAILURE, unlike FAIL, lets the loop go on, so every accepted case is reported in one
    // run.
    for (const Case& c : cases) {
        try {
            DataSetContainer::fromJson(c.json);
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const ServerError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << c.label << ": " << e.what();
        }
    }
}

TEST(DataSetContainerCodec, FieldConversionsAndRefusals)
{
    DataSet set("T");
    set.addColumn("CODIGO", FieldType::AnsiString, 20);
    set.addColumn("VALOR", FieldType::Double);
    set.addColumn("FLAG", FieldType::AnsiString, 1);
    const qsizetype row = set.appendRow();
    // Text with blanks around it still converts: "  42 " reads as 42 from an AnsiString column.
    set.set(row, "CODIGO", "  42 ");
    set.set(row, "VALOR", 1234.5);
    set.set(row, "FLAG", "x");

    EXPECT_EQ(set.field(row, "CODIGO").asInt(), 42);
    EXPECT_EQ(set.field(row, "VALOR").asString(), "1234.5"); // C form, shortest
    // asInt64 drops the fraction of a Double: 1234.5 gives 1234.
    EXPECT_EQ(set.field(row, "VALOR").asInt64(), 1234);
    // "x" is neither a number nor a Boolean word, so both readers throw.
    EXPECT_THROW(set.field(row, "FLAG").asDouble(), ServerError);
    EXPECT_THROW(set.field(row, "FLAG").asBool(), ServerError);
    // set checks the value against the column's type when it is written: a non-numeric text is
    // refused for a Double column, and an unknown column name throws.
    EXPECT_THROW(set.set(row, "VALOR", "doze"), ServerError);
    EXPECT_THROW(set.set(row, "NADA", 1), ServerError);
    EXPECT_THROW(set.addColumn("codigo", FieldType::Int32), ServerError); // no columns after rows, no twins

    DataSet integers("I");
    integers.addColumn("N", FieldType::Int32);
    integers.appendRow();
    // 2^40 does not fit in Int32 and 2.5 is not integral, so both are refused, while the numeric
    // text "17" is converted and stored.
    EXPECT_THROW(integers.set(0, 0, qint64(1) << 40), ServerError);
    EXPECT_THROW(integers.set(0, 0, 2.5), ServerError);
    integers.set(0, 0, "17");
    EXPECT_EQ(integers.field(0, 0).asInt(), 17);

    DataSet empty("Vazio");
    // An empty column name is refused even in a dataset with no rows.
    EXPECT_THROW(empty.addColumn("", FieldType::Int32), ServerError);
}

// Dates read as text exactly as Qt writes them, from the first year to the last.
TEST(DataSetContainerCodec, DatesReadAsTextAsQtWritesThem)
{
    // Every moment, from year 1 to year 9999 and including a year below 1000, must read through
    // asString exactly as Qt's toString renders it with the dd/MM/yyyy patterns.
    DataSet set("D");
    set.addColumn("DIA", FieldType::Date);
    set.addColumn("MOMENTO", FieldType::DateTime);
    const QList<QDateTime> moments{
        QDateTime(QDate(2026, 12, 3), QTime(7, 5, 9)), QDateTime(QDate(1, 1, 1), QTime(0, 0)),
        QDateTime(QDate(999, 10, 31), QTime(23, 59, 59)), QDateTime(QDate(9999, 12, 31), QTime(12, 0, 1))};
    for (const QDateTime& moment : moments) {
        const qsizetype row = set.appendRow();
        set.set(row, "DIA", moment.date());
        set.set(row, "MOMENTO", moment);
        EXPECT_EQ(set.field(row, "DIA").asString(), moment.date().toString("dd/MM/yyyy"));
        EXPECT_EQ(set.field(row, "MOMENTO").asString(), moment.toString("dd/MM/yyyy hh:mm:ss"));
    }
    // These literals pin the pattern: day first, fields padded with zeros, seconds included.
    EXPECT_EQ(set.field(0, "DIA").asString(), "03/12/2026");
    EXPECT_EQ(set.field(0, "MOMENTO").asString(), "03/12/2026 07:05:09");
    // A NULL date or date-time reads as an empty string.
    const qsizetype empty = set.appendRow();
    EXPECT_EQ(set.field(empty, "DIA").asString(), "");
    EXPECT_EQ(set.field(empty, "MOMENTO").asString(), "");
}

// A container of one column of `type` holding `value` as written in the JSON text.
QByteArray OneValue(const char* type, const QByteArray& value)
{
    // The same raw splice as the lambda in the malformed-answer test, so each number reaches the
    // parser spelled exactly as written.
    return QByteArray(
               R"({"FDJSONDataSets":[{"name":"T","FDBS":{"Version":15,"Manager":{"TableList":[{)"
               R"("class":"Table","Name":"T","ColumnList":[{"class":"Column","Name":"CAMPO","DataType":")") +
           type + R"("}],"RowList":[{"RowID":0,"Original":{"CAMPO":)" + value + "}}]}]}}}]}";
}

// Numbers are read as written, correctly rounded; a zero stays zero however it is written (a
// zero with a long negative exponent once read as a tiny non-zero value).
TEST(DataSetContainerCodec, NumbersReadAsWritten)
{
    // Each spelling must give the correctly rounded double: 2^53 + 1 is a tie that rounds to the
    // even 2^53, 2^64 is exact, 1e-400 underflows to zero while 4.9e-324 stays the smallest
    // subnormal, 1.7976931348623157e308 is the largest finite double, and every spelling of zero
    // gives 0.0.
    const struct
    {
        QByteArray text;
        double value;
    } doubles[] = {
        {"0", 0.0},
        {"0e-30", 0.0},
        {"-0e-30", 0.0},
        {"0.000000000000000000000000", 0.0},
        {"0.0e-23", 0.0},
        {"0E+5", 0.0},
        {"0.1", 0.1},
        {"1234.56", 1234.56},
        {"-0.01", -0.01},
        {"1e-49", 1e-49},
        {"4.9e-324", 4.9e-324},
        {"1e-400", 0.0},
        {"0.0000000000000000000000001e5", 1e-20},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"9007199254740993", 9007199254740992.0},
        {"18446744073709551616", 18446744073709551616.0},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
    };
    // EXPECT_EQ compares doubles exactly, so any rounding error fails the case; the spelling is
    // printed when it does.
    for (const auto& c : doubles) {
        const DataSet set = DataSetContainer::fromJson(OneValue("Double", c.text)).at(0);
        EXPECT_EQ(set.field(0, 0).asDouble(), c.value) << c.text.constData();
    }

    // Int64 columns take the full signed range and integral values written with an exponent or a
    // zero fraction: 1e3 gives 1000 and 12.0 gives 12.
    const struct
    {
        QByteArray text;
        qint64 value;
    } integers[] = {
        {"0", 0},      {"-0", 0},    {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"1e3", 1000}, {"12.0", 12},
    };
    for (const auto& c : integers) {
        const DataSet set = DataSetContainer::fromJson(OneValue("Int64", c.text)).at(0);
        EXPECT_EQ(set.field(0, 0).asInt64(), c.value) << c.text.constData();
    }

    // Both values exceed the largest finite double and must be refused, with the number quoted in
    // the message as it was written.
    for (const QByteArray& refused : {QByteArray("1.9e308"), QByteArray("0.9e309")}) {
        try {
            DataSetContainer::fromJson(OneValue("Double", refused));
            ADD_FAILURE() << refused.constData() << ": accepted";
        } catch (const ServerError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(refused))) << e.what();
        }
    }
    // One past INT64_MAX must be refused for an Int64 column.
    EXPECT_THROW(DataSetContainer::fromJson(OneValue("Int64", "9223372036854775808")), ServerError);
}

TEST(DataSetContainerCodec, RequireSingleRefusesAnyOtherCount)
{
    // RequireSingle accepts exactly one dataset; zero or two give the same default message, and a
    // message passed by the caller replaces it.
    DataSetContainer none;
    DataSetContainer two;
    two.add("A");
    two.add("B");
    DataSetContainer single;
    single.add("Empresa");

    for (const DataSetContainer* container : {&none, &two}) {
        try {
            RequireSingle(*container);
            ADD_FAILURE() << container->count() << " datasets accepted";
        } catch (const ServerError& e) {
            EXPECT_EQ(e.message(), "Nenhum retorno recebido do servidor");
        }
    }
    // On success it returns a reference to the container's own dataset, as the equal addresses
    // show.
    EXPECT_EQ(&RequireSingle(single), &single.at(0));
    try {
        RequireSingle(two, "Assertion failure");
        ADD_FAILURE();
    } catch (const ServerError& e) {
        EXPECT_EQ(e.message(), "Assertion failure");
    }
}

TEST(DataSetContainerCodec, HundredThousandRowsRoundTrip)
{
    // One hundred thousand rows are filled through the typed setters, with space reserved up
    // front, to check that a large answer survives the round trip.
    DataSet set("Produtos");
    set.addColumn("PR_CODPRO", FieldType::AnsiString, 20);
    set.addColumn("PR_DESCRI", FieldType::AnsiString, 60);
    set.addColumn("PR_PRECO", FieldType::Double);
    set.addColumn("PR_QTDPRO1", FieldType::Int32);
    set.addColumn("PR_DATCAD", FieldType::Date);
    constexpr int rows = 100000;
    set.reserveRows(rows);
    for (int i = 0; i < rows; ++i) {
        const qsizetype row = set.appendRow();
        set.setText(row, 0, QString::number(100000 + i));
        set.setText(row, 1, QStringLiteral("JUNTA DO CABEÇOTE %1").arg(i));
        set.setDouble(row, 2, i * 0.25 + 0.01);
        // Every seventh row leaves PR_QTDPRO1 unset, so NULL fields are left out across the whole
        // set.
        if (i % 7 != 0)
            set.setInteger(row, 3, i % 500);
        // Dates cycle through 1500 days from 2020-01-01.
        set.setDate(row, 4, QDate(2020, 1, 1).addDays(i % 1500));
    }
    DataSetContainer container;
    container.add(std::move(set));

    const DataSetContainer decoded = DataSetContainer::fromJson(container.toJson());
    ASSERT_EQ(decoded.at(0).rowCount(), rows);
    EXPECT_TRUE(decoded == container);
    EXPECT_EQ(decoded.at(0).field(rows - 1, "PR_DESCRI").asString(),
              QStringLiteral("JUNTA DO CABEÇOTE 99999"));
    // Row 7 has i % 7 == 0, so its integer was never set and must decode as NULL.
    EXPECT_TRUE(decoded.at(0).field(7, "PR_QTDPRO1").isNull());
}

} // namespace

namespace {

// Within Original, members may come in any order and any letter case; a member naming no column is
// left out, and a column with no member is NULL.
TEST(DataSetContainerCodec, RowsMayListMembersInAnyOrderAndCase)
{
    const QByteArray json = R"({"FDJSONDataSets":[{"name":"T","FDBS":{"Version":15,"Manager":{"TableList":[{
        "class":"Table","Name":"T",
        "ColumnList":[{"class":"Column","Name":"A","DataType":"Int32"},{"class":"Column","Name":"B","DataType":"AnsiString"}],
        "RowList":[{"RowID":0,"Original":{"A":1,"B":"um"}},
                   {"RowID":1,"Original":{"B":"dois","A":2}},
                   {"RowID":2,"Original":{"b":"três","EXTRA":9}}]}]}}}]})";
    const DataSet set = DataSetContainer::fromJson(json).at(0);
    ASSERT_EQ(set.rowCount(), 3);
    EXPECT_EQ(set.field(1, "A").asInt(), 2);
    EXPECT_EQ(set.field(1, "B").asString(), "dois");
    EXPECT_EQ(set.field(2, "B").asString(), QString::fromUtf8("três"));
    EXPECT_TRUE(set.field(2, "A").isNull());
    EXPECT_FALSE(set.hasColumn("EXTRA"));
}

// ReadJsonArrayMember returns the elements of the named top-level array: plain JSON values come
// back in `json`, and an element shaped as a dataset container is decoded into `container`. The
// "result" nested inside "other" is not the one read, since eight items come back.
TEST(DataSetContainerCodec, ArrayMemberKeepsPlainValuesAndReadsContainers)
{
    DataSetContainer inner;
    DataSet& set = inner.add("Itens");
    set.addColumn("CODIGO", FieldType::AnsiString, 20);
    set.set(set.appendRow(), 0, "A-1");
    const QByteArray json =
        R"({"other":{"result":[0]},"result":["texto",12,1.5,true,null,{"Mensagem":"ok","n":[1,2]},[3],)" +
        inner.toJson() + "]}";

    const auto items = ReadJsonArrayMember(json, "result");
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 8u);
    EXPECT_EQ((*items)[0].json.toString(), "texto");
    EXPECT_EQ((*items)[1].json.toInteger(), 12);
    EXPECT_EQ((*items)[2].json.toDouble(), 1.5);
    EXPECT_TRUE((*items)[3].json.toBool());
    EXPECT_TRUE((*items)[4].json.isNull());
    EXPECT_EQ((*items)[5].json.toObject().value("Mensagem").toString(), "ok");
    EXPECT_EQ((*items)[5].json.toObject().value("n").toArray().size(), 2);
    EXPECT_EQ((*items)[6].json.toArray().at(0).toInt(), 3);
    ASSERT_TRUE((*items)[7].isContainer());
    EXPECT_TRUE(*(*items)[7].container == inner);
    EXPECT_FALSE((*items)[5].isContainer());

    // A missing member gives an empty optional, while truncated JSON throws.
    EXPECT_FALSE(ReadJsonArrayMember(R"({"error":"x"})", "result").has_value());
    EXPECT_THROW(ReadJsonArrayMember(R"({"result":[1,)", "result"), ServerError);
}

// Text given in pieces of a few bytes, as an answer arrives.
class Pieces : public JsonSource
{
public:
    Pieces(QByteArray text, qsizetype size) : m_text(std::move(text)), m_size(size) {}
    // Returns the next slice of at most m_size bytes; once m_at reaches the end it returns an
    // empty view.
    QByteArrayView next() override
    {
        const QByteArrayView piece =
            QByteArrayView(m_text).sliced(m_at, std::min(m_size, m_text.size() - m_at));
        m_at += piece.size();
        return piece;
    }

private:
    QByteArray m_text;
    qsizetype m_size;
    // Offset of the next byte to hand out, advanced by each piece's size.
    qsizetype m_at = 0;
};

// Each bound of the reader holds at its value and refuses one step beyond it.
TEST(DataSetContainerCodec, ReaderBoundsHoldAtTheirValue)
{
    // Bounds small enough to reach with short text. maxPlainBytes is written as 16 times 10, and
    // the cases labelled ten and eleven plain values fall on either side of it.
    JsonLimits limits;
    limits.maxItems = 2;
    limits.maxDepth = 4;
    limits.maxToken = 64;
    limits.maxPlainBytes = 16 * 10;
    // Prefix of a container up to an open row's Original object, with Int32 columns A and B; each
    // case appends the row's members and then `end`.
    const QByteArray row =
        R"({"FDJSONDataSets":[{"name":"T","FDBS":{"Manager":{"TableList":[{"ColumnList":[)"
        R"({"Name":"A","DataType":"Int32"},{"Name":"B","DataType":"Int32"}],"RowList":[{"Original":)";
    const QByteArray end = "}]}]}}}]}"; // closes the container
    struct Case
    {
        const char* label;
        QByteArray json;
        JsonLimits limits;
        bool read;
    };
    JsonLimits deep;
    deep.maxDepth = 12; // what a container needs
    // Each pair of cases sits just inside and just outside one bound. In {"result":[[[]]]} the
    // object, the result array and two nested arrays make depth four. A string of 128 bytes passes
    // maxToken 64 and so does a run of 200 blanks, and a container counts as one of the two items.
    // One more member than columns, or one extra enclosing array, is refused even with maxDepth
    // 12.
    const Case cases[] = {
        {"two values of two", R"({"result":[1,2]})", limits, true},
        {"three values of two", R"({"result":[1,2,3]})", limits, false},
        {"a container as the third value", R"({"result":[1,2,{"FDJSONDataSets":[]}]})", limits, false},
        {"depth four", R"({"result":[[[]]]})", limits, true},
        {"depth five", R"({"result":[[[[]]]]})", limits, false},
        {"a string of 64 bytes", R"({"result":[")" + QByteArray(64, 'x') + R"("]})", limits, true},
        {"a string of 128 bytes", R"({"result":[")" + QByteArray(128, 'x') + R"("]})", limits, false},
        {"a number of 128 digits", R"({"result":[)" + QByteArray(128, '1') + "]}", limits, false},
        {"a run of blanks counts as one text", R"({"result":[1,)" + QByteArray(200, ' ') + "2]}", limits,
         false},
        {"ten plain values", R"({"result":[[1,1,1,1,1,1,1,1,1]]})", limits, true},
        {"eleven plain values", R"({"result":[[1,1,1,1,1,1,1,1,1,1]]})", limits, false},
        {"a row with all its columns", "{\"result\":[" + row + R"({"A":1,"B":2})" + end + "]}", deep, true},
        {"a row with a member beyond its columns",
         "{\"result\":[" + row + R"({"A":1,"B":2,"C":3})" + end + "]}", deep, false},
        {"a container one level too deep", "{\"result\":[[" + row + R"({"A":1})" + end + "]]}", deep, false},
    };
    // In small pieces, as an answer trickles in, and in one piece, as a text in memory or what a
    // compressed answer inflates to at once.
    for (const Case& c : cases)
        for (const qsizetype pieceSize : {qsizetype(8), c.json.size()}) {
            // A piece size of 8 splits tokens across pieces, while c.json.size() delivers the
            // whole text at once; each bound must hold however the input is cut.
            Pieces source(c.json, pieceSize);
            const std::string label = std::string(c.label) + " in pieces of " + std::to_string(pieceSize);
            try {
                const auto items = ReadJsonArrayMember(source, "result", nullptr, c.limits);
                EXPECT_TRUE(c.read) << label << ": read";
                EXPECT_TRUE(items.has_value()) << label;
            } catch (const ServerError& e) {
                EXPECT_FALSE(c.read) << label << ": " << e.what();
                // Every refusal carries the same prefix, whichever bound was reached.
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Resposta inválida do servidor: ")))
                    << label << ": " << e.what();
            }
        }
}

// With the default bounds, a string past 16 MB is refused even when the whole text is one piece.
TEST(DataSetContainerCodec, ALongStringInOnePieceIsRefused)
{
    const auto text = [](qsizetype bytes) { return R"({"result":[")" + QByteArray(bytes, 'x') + R"("]})"; };
    // 15 << 20 bytes is 15 MiB, under the default bound, and 17 << 20 bytes is over it; both are
    // read from one piece in memory.
    EXPECT_TRUE(ReadJsonArrayMember(text(qsizetype(15) << 20), "result").has_value());
    EXPECT_THROW(ReadJsonArrayMember(text(qsizetype(17) << 20), "result"), ServerError);
}

// A preview of a value for a message stops at its length, whatever the value's depth and size.
TEST(DataSetContainerCodec, JsonPreviewStopsAtItsLength)
{
    // For a short object the preview is the whole ASCII JSON text, and with a smaller length it is
    // exactly that text's prefix.
    const QJsonObject object{{"a", QJsonArray{1, "x\"y", true}}, {"b", QJsonValue::Null}};
    EXPECT_EQ(JsonPreview(object, 100), ToAsciiJson(object));
    EXPECT_EQ(JsonPreview(object, 10), ToAsciiJson(object).left(10));

    QJsonArray deep;
    for (int i = 0; i < 1000; ++i)
        deep = QJsonArray{deep};
    // The object nests a thousand levels deep, yet the preview is exactly 80 opening brackets.
    EXPECT_EQ(JsonPreview(deep, 80), QByteArray(80, '['));

    const QString huge(10'000'000, u'x');
    // A string of ten million characters previews as its opening quote and four characters, five
    // bytes in all.
    EXPECT_EQ(JsonPreview(huge, 5), "\"xxxx");
}

} // namespace
