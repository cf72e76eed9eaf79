/*
 * Runs the built repcli tool's search command and checks what it prints. Two of the tests search
 * the catalogue fixture's directory, and one searches a database filled by a real sync from a
 * sales server process. The output is a tab-separated grid: a header line, one line per product
 * and a count line. The tests split it into non-empty lines and compare whole lines or single
 * fields. Each test closes its own database handle before starting repcli, and reopens the file
 * afterwards to inspect the word index the tool left behind.
 */
#include "CatalogueFixture.h"
#include "common/QtPrinters.h"
#include "common/TCriptografa.h"
#include "store/ProductSearchIndex.h"
#include "store/Schema.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QDir>

using cataloguetest::CatalogueFixture;

namespace {

testsupport::ProcessResult repcli(const QStringList& args)
{
    return testsupport::RunRepcli(args);
}

QStringList lines(const QString& text)
{
    // SkipEmptyParts drops the empty piece after the final newline. The header, two products and
    // the count line therefore give exactly 4 entries.
    return text.split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(CatalogueFixture, RepcliSearchPrintsTheGridAsTheWindowShowsIt)
{
    // Closes the handle so the child process has the database file to itself.
    db.close();
    const auto r = repcli({"search", "--app-dir", dir.path(), "--customer", "12", "--words", "oleo filtro"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 4) << r.out.toStdString();
    // The doubled tab after "Com Imposto" is a column with an empty header; the --negotiated check
    // below reads its marker as field 7.
    EXPECT_EQ(out[0],
              "Código\tCód. Cliente\tEmb\tUnid\tPreço Líq\tPromoção\tCom Imposto\t\tEstoque\tLançamento\t"
              "Montadora\tDescrição\tGrupo\tReferência\tCod. Prod. Fornecedor\tFornecedor\tPág. Catálogo\t"
              "Prev. Entrega");
    EXPECT_EQ(out[1],
              "P200\tCAB12\t1\tPC\t40,0000\t0,0000\t40,0000\t\tMais de 10,00 PC\t\tFIAT\t\tLUBRIFICANTES\t"
              "7 1/A3\t\t\t0000\t");
    EXPECT_EQ(out[2],
              "XAB12\t\t10\tPC\t67,0300\t0,0000\t84,2701\t\tMais de 100,00 PC\t10/01/2024\tVOLKSWAGEN\t"
              "FILTRO OLEO GOL\tFILTROS\t71A3\tAC-10\tACME PECAS\t0012\t");
    EXPECT_EQ(out[3], "2 produtos encontrados.");

    // The first search built the word index; it is current now.
    store::Database check = store::Database::open(dir.filePath("DADOS.FRM"));
    // Opens the file again after repcli has exited, to see the index state it left.
    EXPECT_EQ(store::ProductSearchIndex::State(check), store::SearchIndexState::Current);
}

TEST_F(CatalogueFixture, RepcliSearchOptionsAndRefusals)
{
    db.close();
    const QString app = dir.path();
    auto semSt = repcli({"search", "--app-dir", app, "--customer", "12", "--words", "filtro", "--sem-st"});
    // `value(1)` returns an empty string when fewer lines were printed, so a missing product row
    // fails the comparison instead of indexing out of range.
    EXPECT_EQ(lines(semSt.out).value(1).section('\t', 0, 0), "P200");
    EXPECT_EQ(lines(semSt.out).last(), "1 produtos encontrados.");

    auto negotiated = repcli({"search", "--app-dir", app, "--negotiated"});
    EXPECT_EQ(lines(negotiated.out).value(1).section('\t', 7, 7), "*") << negotiated.out.toStdString();

    auto sorted = repcli({"search", "--app-dir", app, "--sort", "Estoque", "--ref", "7.1-A3"});
    EXPECT_EQ(lines(sorted.out).value(1).section('\t', 0, 0), "P200");

    // An empty result is still exit code 0, with the single message line.
    auto none = repcli({"search", "--app-dir", app, "--code", "NADA"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "Nenhum produto encontrado.\n");

    // February 31 does not exist, so the date is refused with exit code 1 and a message on
    // standard error.
    auto badDate = repcli({"search", "--app-dir", app, "--from", "31/02/2024"});
    EXPECT_EQ(badDate.exitCode, 1);
    EXPECT_TRUE(badDate.err.contains("Data inválida.")) << badDate.err.toStdString();

    auto unknown = repcli({"search", "--app-dir", app, "--customer", "99"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("Cliente não localizado.")) << unknown.err.toStdString();

    // Exit code 2 marks refused usage, here a column that cannot be sorted on, distinct from the 1
    // of a refused value.
    auto notSortable = repcli({"search", "--app-dir", app, "--sort", "Preço Líq"});
    EXPECT_EQ(notSortable.exitCode, 2);
}

// The synchronisation leaves the word index current, and searches through it find what the
// plain columns find.
TEST(RepcliSearchAfterSync, IndexIsCurrentAndAnswersLikeTheColumns)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    testsupport::FreshDatabase dir;
    // The sync needs a user row; its password is stored through EncryptText, as the tool reads it.
    dir.db.run("INSERT INTO TB_USUARIO (CODIGO, LOGIN, SENHA, ATUALIZACAO, ACESSOS) VALUES (1, 'DEMO', :S, "
               "'', 3)",
               {{":S", EncryptText("1234")}});
    dir.db.close(); // repcli works on the file alone
    const auto config = repcli({"config", "server", "--app-dir", dir.path(), "--host1", server.host(),
                                "--host2", server.host(), "--port", QString::number(server.port()), "--user",
                                server.user(), "--password", server.password()});
    ASSERT_EQ(config.exitCode, 0) << config.err.toStdString();
    const auto sync = repcli({"sync", "--app-dir", dir.path()});
    ASSERT_EQ(sync.exitCode, 0) << sync.out.toStdString() << sync.err.toStdString();

    {
        store::Database db = store::Database::open(dir.databasePath());
        ASSERT_GT(db.scalar("SELECT COUNT(*) FROM TB_PRODUTO").toInt(), 0);
        EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Current);
        // One index row per product row.
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_BUSCA_PRODUTO").toInt(),
                  db.scalar("SELECT COUNT(*) FROM TB_PRODUTO").toInt());
    }
    // The words cover two words, one word, lower case and a '%' wildcard.
    for (const QString words : {"FILTRO OLEO", "OLEO", "ar", "FIL%"}) {
        const auto indexed = repcli({"search", "--app-dir", dir.path(), "--words", words});
        const auto columns = repcli({"search", "--app-dir", dir.path(), "--words", words, "--no-index"});
        ASSERT_EQ(indexed.exitCode, 0) << indexed.err.toStdString();
        // The search through the index must print exactly what the search on the plain columns
        // prints.
        EXPECT_EQ(indexed.out, columns.out) << words.toStdString();
        EXPECT_TRUE(indexed.out.contains("produtos encontrados.")) << words.toStdString();
    }
}
