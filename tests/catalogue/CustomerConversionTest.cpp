/*
 * Tests how a customer's own product codes are kept in TB_CONVCLIENTEPROD: saving and removing a
 * pair, searching the stored pairs, and reading and importing a text file of product;code lines.
 * The fixture seeds four products and a pair belonging to customer 99. It then gives each call a
 * lambda that stands for the server: it logs every command and product, refuses the products in
 * `refuse` and mirrors accepted pairs in `serverPairs`. A change goes to that callable first and
 * reaches the local table only when it returns true. The last test runs repcli against a started
 * sales server and checks both databases.
 */
#include "catalogue/CustomerConversion.h"

#include "common/TCriptografa.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

using catalogue::ConversionImportRow;

class CustomerConversion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each product's description is 'PECA ' plus its code, written to both description
        // columns, so the description filter below can match 'peca gh' against GH000.
        for (const char* code : {"AB123", "CD456", "EF789", "GH000"})
            db.run("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO_RESUMIDA, DESCRICAO_BUSCA) VALUES (:C, :D, :D)",
                   {{":C", code}, {":D", QStringLiteral("PECA %1").arg(code)}});
        // Another customer's pair for a product this customer does not have yet.
        db.run(
            "INSERT INTO TB_CONVCLIENTEPROD (IDCLIENTE, CODPROD, CODPRODCLIN) VALUES (99, 'CD456', 'OUTRO')");
    }

    // A server that keeps the pairs it accepted and refuses the products listed in `refuse`.
    catalogue::ConversionCall server()
    {
        // Only the command and the product are logged, so `calls` shows which products reached the
        // server and with which command.
        return [this](double customer, const QString& product, const QString& code, const QString& command) {
            calls.push_back(command + ' ' + product);
            if (refuse.contains(product))
                return false;
            // Command E deletes the pair; any other command stores or overwrites the code under
            // the customer and product.
            if (command == "E")
                serverPairs.erase({customer, product});
            else
                serverPairs[{customer, product}] = code;
            return true;
        };
    }

    // Reads one customer's stored pairs back through LoadConversions with empty filters, as
    // product mapped to customer code; a product listed twice would keep its last code.
    std::map<QString, QString> localPairs(double customer)
    {
        std::map<QString, QString> pairs;
        for (const catalogue::ConversionPair& p : catalogue::LoadConversions(db, customer, {}))
            pairs[p.CODPROD] = p.CODPRODCLIN;
        return pairs;
    }

    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    QStringList refuse;
    QStringList calls;
    // Keyed by customer and product, so a second accepted save for the same pair replaces the
    // code.
    std::map<std::pair<double, QString>, QString> serverPairs;
};

TEST_F(CustomerConversion, PairsAreAddedChangedAndRemovedOnTheServerFirst)
{
    // New for this customer although another customer has it.
    EXPECT_FALSE(catalogue::HasConversion(db, 7, "CD456"));
    // CD456 already has a pair for customer 99, but customer 7 has none, so this save is an
    // addition.
    catalogue::ConversionChange change = catalogue::SaveConversion(db, server(), 7, "CD456", "MEU-1");
    EXPECT_TRUE(change.stored) << change.error.toStdString();
    EXPECT_TRUE(catalogue::HasConversion(db, 7, "CD456"));
    // A second save of the same product replaces the code instead of adding a row, as the
    // single-entry map two lines down shows.
    change = catalogue::SaveConversion(db, server(), 7, "CD456", "MEU-2");
    EXPECT_TRUE(change.stored);
    EXPECT_EQ(localPairs(7), (std::map<QString, QString>{{"CD456", "MEU-2"}}));
    EXPECT_EQ(localPairs(99), (std::map<QString, QString>{{"CD456", "OUTRO"}}));

    // A refusal changes nothing and says nothing.
    refuse << "AB123";
    change = catalogue::SaveConversion(db, server(), 7, "AB123", "X");
    // A refusal leaves accepted false with an empty error, which is how a caller tells it apart
    // from a failed call.
    EXPECT_FALSE(change.accepted);
    EXPECT_TRUE(change.error.isEmpty());
    EXPECT_FALSE(catalogue::HasConversion(db, 7, "AB123"));

    // A failed call is an error, nothing stored.
    const catalogue::ConversionCall broken = [](double, const QString&, const QString&,
                                                const QString&) -> bool {
        throw std::runtime_error("sem resposta");
    };
    // The exception thrown by the callable comes back as the change's error text instead of
    // escaping SaveConversion.
    change = catalogue::SaveConversion(db, broken, 7, "EF789", "X");
    EXPECT_EQ(change.error, "sem resposta");
    EXPECT_FALSE(catalogue::HasConversion(db, 7, "EF789"));

    change = catalogue::RemoveConversion(db, server(), 7, "CD456", "MEU-2");
    EXPECT_TRUE(change.stored);
    EXPECT_TRUE(localPairs(7).empty());
    // Removing customer 7's pair leaves customer 99's pair for the same product untouched.
    EXPECT_EQ(localPairs(99).size(), 1u);

    // Without a customer nothing reaches the server or the table (never the seller's code instead).
    calls.clear();
    // Customer 0 counts as no customer: the change is rejected with an error before the callable
    // runs, so `calls` stays empty and no GH000 row is written.
    change = catalogue::SaveConversion(db, server(), 0, "GH000", "X");
    EXPECT_FALSE(change.accepted);
    EXPECT_FALSE(change.error.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_CONVCLIENTEPROD WHERE CODPROD = 'GH000'").toInt(), 0);
}

TEST_F(CustomerConversion, SearchesTakeQuotesAndWildcardsAsText)
{
    // The customer codes hold a doubled quote, a % and an _, so the cases below show that each
    // matches only itself and is not read as a LIKE wildcard.
    db.run("INSERT INTO TB_CONVCLIENTEPROD (IDCLIENTE, CODPROD, CODPRODCLIN) VALUES (7, 'AB123', 'X''1'), "
           "(7, 'EF789', 'A%B'), (7, 'GH000', 'A_B')");
    // The third filter field is the customer code. A first field of EF picks EF789 by product
    // code, and a second field of 'peca gh' picks GH000 by the words of its description, in any
    // case.
    const struct
    {
        catalogue::ConversionFilters filters;
        QStringList products;
    } cases[] = {
        {{}, {"AB123", "EF789", "GH000"}}, {{"", "", "X'1"}, {"AB123"}}, {{"", "", "A%B"}, {"EF789"}},
        {{"", "", "A_B"}, {"GH000"}},      {{"EF", "", ""}, {"EF789"}},  {{"", "peca gh", ""}, {"GH000"}},
    };
    for (const auto& c : cases) {
        QStringList found;
        for (const catalogue::ConversionPair& p : catalogue::LoadConversions(db, 7, c.filters))
            found << p.CODPROD;
        EXPECT_EQ(found, c.products) << c.filters.customerCode.toStdString();
    }
    // Customer 0 yields no pairs at all, not every customer's pairs.
    EXPECT_TRUE(catalogue::LoadConversions(db, 0, {}).empty());

    // The lookup finds a product by its code or by this customer's code for it.
    const auto byCustomerCode = catalogue::LookupConversionProducts(db, 7, "A%B", "");
    ASSERT_EQ(byCustomerCode.size(), 1u);
    EXPECT_EQ(byCustomerCode[0].CODIGO, "EF789");
    EXPECT_EQ(byCustomerCode[0].CODPRODCLIN, "A%B");
    // Customer 7 has no pair for CD456, so the lookup finds the product by its code with an empty
    // customer code; customer 99's OUTRO is not returned.
    EXPECT_EQ(catalogue::LookupConversionProducts(db, 7, "CD", "").at(0).CODPRODCLIN, "");
}

TEST_F(CustomerConversion, ImportFileErrorsAndCounts)
{
    // Default settings strip separators from the product code, so AB.12-3 becomes AB123, while the
    // customer code keeps its slash.
    catalogue::ImportSettings settings; // every character removed
    const QStringList lines{
        "AB.12-3;CLI/1",              // 1: dots and dashes of the product go, the customer's code stays
        "",                           // 2: blank
        "CD456,CLI2",                 // 3: wrong delimiter
        "CD456;A;B",                  // 4: two delimiters
        "ZZ999;CLI4",                 // 5: unknown product
        "EF789;CLI5",                 // 6: duplicate of 8
        "GH000;12345678901234567890", // 7: customer code of 20 characters
        "EF789;CLI8",                 // 8: duplicate of 6
        "CD456;1234567890123456789",  // 9: 19 characters are accepted
        "GH000;",                     // 10: empty customer code, refused by the server
    };
    // Reading only checks and normalises the lines; nothing is sent or stored until
    // ImportConversions.
    const catalogue::ConversionImportReading reading =
        catalogue::ReadConversionLines(db, lines, "/tmp/conv.txt", settings);
    QStringList errors;
    for (const catalogue::RejectedLine& e : reading.errors)
        errors << QStringLiteral("%1 %2").arg(e.linha).arg(e.erro);
    // Errors carry the one-based line number and come in line order. Both lines of a duplicated
    // product are reported, each naming the other, and neither becomes a row. A 20-character
    // customer code fails while 19 passes.
    EXPECT_EQ(errors,
              QStringList({"2 Linha em Branco", "3 Erro com o Delimitador de linha",
                           "4 Erro com o Delimitador de linha", QString::fromUtf8("5 Produto não existe."),
                           "6 Produto duplicado na Linha : 8", "7 Erro com o Tamanho do Código Cliente.",
                           "8 Produto duplicado na Linha : 6"}));
    EXPECT_EQ(reading.errors.value(0).arquivo, "/tmp/conv.txt");
    QStringList rows;
    for (const ConversionImportRow& r : reading.rows)
        rows << QStringLiteral("%1 %2 %3").arg(r.LINHA).arg(r.CODPROD, r.CODPRODCLIN);
    // The last line passes reading with an empty customer code; only the server turns it down.
    EXPECT_EQ(rows, QStringList({"1 AB123 CLI/1", "9 CD456 1234567890123456789", "10 GH000 "}));

    refuse << "GH000";
    const catalogue::ConversionImportResult result =
        catalogue::ImportConversions(db, server(), 7, reading.rows);
    // AB123 and CD456 are stored and GH000 is refused, so the message gives the counts instead of
    // the plain success text.
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(result.refused, 1);
    EXPECT_EQ(result.failed, 0);
    EXPECT_NE(result.message(), QString::fromUtf8("Produtos Importados com Sucesso."));
    EXPECT_TRUE(result.message().contains("2 produto(s) gravado(s), 1 recusado(s)"))
        << result.message().toStdString();
    EXPECT_EQ(localPairs(7),
              (std::map<QString, QString>{{"AB123", "CLI/1"}, {"CD456", "1234567890123456789"}}));

    refuse.clear();
    // With no refusal the message is the plain success text, and importing AB123 again overwrites
    // its code.
    const catalogue::ConversionImportResult all =
        catalogue::ImportConversions(db, server(), 7, {{1, "AB123", "NOVO"}});
    EXPECT_EQ(all.message(), QString::fromUtf8("Produtos Importados com Sucesso."));
    EXPECT_EQ(localPairs(7).at("AB123"), "NOVO");

    // Three lines of one product: the first two are dropped as duplicates, the third stays.
    const catalogue::ConversionImportReading three =
        catalogue::ReadConversionLines(db, {"AB123;A", "AB123;B", "AB123;C"}, "f.txt", settings);
    // With three lines for AB123, the lines with A and B are reported as duplicates and only C
    // becomes a row.
    ASSERT_EQ(three.rows.size(), 1u);
    EXPECT_EQ(three.rows[0].CODPRODCLIN, "C");
    EXPECT_EQ(three.errors.size(), 2);
    // An empty list of lines is flagged as an empty file.
    EXPECT_TRUE(catalogue::ReadConversionLines(db, {}, "f.txt", settings).emptyFile);
}

// The import end to end: repcli against the reference server.
TEST(ConversionImportServer, StoresExactlyTheAcceptedPairsHereAndOnTheServer)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    testsupport::FreshDatabase dir;
    store::Database serverDb =
        store::Database::open(server.databasePath(), store::Database::OpenMode::ReadOnly);
    const store::Rows products =
        serverDb.select("SELECT PR_CODPRO FROM PRODUTO WHERE EXCLUIDO = 0 ORDER BY PR_CODPRO LIMIT 3");
    ASSERT_EQ(products.size(), 3);
    // Takes the lowest code among representative 1's customers that has no pair on the server yet,
    // so the later server query sees only what this import adds.
    const double customer =
        serverDb
            .scalar("SELECT MIN(CL_SEQCLI) FROM CLIENTE WHERE CL_REPRES = 1 AND CL_SEQCLI NOT IN "
                    "(SELECT IDCLIENTE FROM CONV_CLIENTE_PROD)")
            .toDouble();
    ASSERT_GT(customer, 0);
    const QString p0 = products.text(0, "PR_CODPRO"), p1 = products.text(1, "PR_CODPRO"),
                  p2 = products.text(2, "PR_CODPRO");
    // Only these three products exist locally, so NAOEXISTE fails as an unknown product.
    for (const QString& code : {p0, p1, p2})
        dir.db.run("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO_RESUMIDA) VALUES (:C, 'PECA')", {{":C", code}});
    // A supervisor user is seeded with its password stored through EncryptText.
    dir.db.run(
        "INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, SUPERVISOR) VALUES (1, 'DEMO', 'DEMO', :S, 'S')",
        {{":S", EncryptText("1234")}});
    // Points the app folder at the started server's port before the import; a non-zero exit stops
    // the test here.
    const testsupport::ProcessResult config = testsupport::RunRepcli(
        {"config", "server", "--app-dir", dir.path(), "--host1", "127.0.0.1", "--host2", "127.0.0.1",
         "--port", QString::number(server.port()), "--user", "rest", "--password", "rest"});
    ASSERT_EQ(config.exitCode, 0) << config.err.toStdString();

    const QString file = dir.filePath("conv.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file's lines, in order: the pair to accept, with a quote; a blank line; a comma
    // delimiter; an unknown product; two duplicates of p1 around a 20-character code; and p2 with
    // an empty code, which the server refuses.
    out.write((p0 + ";MEU'1\n\n" + p1 + ",X\nNAOEXISTE;Y\n" + p1 + ";DUP1\n" + p1 +
               ";12345678901234567890\n" + p1 + ";DUP2\n" + p2 + ";\n")
                  .toUtf8());
    out.close();

    const testsupport::ProcessResult run =
        testsupport::RunRepcli({"conversion", "import", "--app-dir", dir.path(), "--customer",
                                QString::number(qint64(customer)), file});
    // Exit code 1 follows from the rejected lines, even though one pair was stored.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Linha 2: Linha em Branco")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Linha 3: Erro com o Delimitador de linha"));
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("Linha 4: Produto não existe.")));
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("Linha 6: Erro com o Tamanho do Código Cliente.")));
    EXPECT_TRUE(run.out.contains("Linha 5: Produto duplicado na Linha : 7"));
    EXPECT_TRUE(run.out.contains("1 produto(s) gravado(s), 1 recusado(s) pelo servidor, 0 com falha"))
        << run.out.toStdString();

    // Exactly the accepted pair, here and on the server.
    const store::Rows local = dir.db.select("SELECT IDCLIENTE, CODPROD, CODPRODCLIN FROM TB_CONVCLIENTEPROD");
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local.text(0, "CODPROD"), p0);
    EXPECT_EQ(local.text(0, "CODPRODCLIN"), "MEU'1");
    // The local row carries the customer number passed on the command line.
    EXPECT_EQ(local.number(0, "IDCLIENTE"), customer);
    // The server database is opened again, read-only, to see what the server wrote during the
    // import.
    const store::Rows remote =
        store::Database::open(server.databasePath(), store::Database::OpenMode::ReadOnly)
            .select(
                "SELECT CODPROD, CODCLINPROD FROM CONV_CLIENTE_PROD WHERE IDCLIENTE = :C ORDER BY CODPROD",
                {{":C", customer}});
    ASSERT_EQ(remote.size(), 1);
    EXPECT_EQ(remote.text(0, "CODPROD"), p0);
    EXPECT_EQ(remote.text(0, "CODCLINPROD"), "MEU'1");

    // Without a customer the import is refused before anything is read.
    const testsupport::ProcessResult none =
        testsupport::RunRepcli({"conversion", "import", "--app-dir", dir.path(), "--customer", "0", file});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("cliente")) << none.err.toStdString();
}

} // namespace
