/*
 * Runs repcli's "price" and "products" commands as separate processes and compares their exit
 * status, full standard output and error text with expected values. "price" works from its
 * arguments alone and prints five name=value lines. "products" reads a database file named by --db
 * and prints a tab-separated table with one row per product. Bad arguments exit with status 2 and
 * a failure reading the file exits with status 1; in both cases nothing is printed on standard
 * output.
 */
#include "store/Database.h"
#include "store/Schema.h"
#include "support/FreshDatabase.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using CliResult = testsupport::ProcessResult;

CliResult repcli(const QStringList& args)
{
    return testsupport::RunRepcli(args);
}

} // namespace

TEST(RepcliPrice, PrintsTheFiveOutputs)
{
    struct Case
    {
        QStringList args;
        const char* expected;
    };
    // Worked cases: 100 less 10 % is 90, and less 5 % is 85.5. With three pieces split into one NF
    // and two OS, VlrLiq is (10 + 2 × 10.01) / 3 = 10.00666…. With zero pieces every value is 0.
    const Case cases[] = {
        {{"--tabela", "100", "--desc-nf", "10,5"}, "QtdeNF=1\nVlrNF=85.5\nQtdeOS=0\nVlrOS=0\nVlrLiq=85.5\n"},
        // OS prices default to the NF ones; the split mean is printed unrounded.
        {{"--codfat", "03070", "--qtd", "3", "--tabela", "10.01", "--embalagem", "1"},
         "QtdeNF=1\nVlrNF=10.01\nQtdeOS=2\nVlrOS=10.01\nVlrLiq=10.01\n"},
        {{"--codfat", "03070", "--qtd", "3", "--tabela", "10", "--tabela-os", "10.01", "--embalagem", "1"},
         "QtdeNF=1\nVlrNF=10\nQtdeOS=2\nVlrOS=10.01\nVlrLiq=10.006666666666666\n"},
        {{"--codfat", "13070", "--tabela", "10", "--promocao", "9", "--desc-os", "10", "--desconto-promocao"},
         // 2.7 + 5.67 is not the double nearest 8.37, and the output says so.
         "QtdeNF=1\nVlrNF=2.7\nQtdeOS=1\nVlrOS=5.67\nVlrLiq=8.370000000000001\n"},
        {{"--tabela", "100", "--promocao", "90", "--desc-nf", "10,-2", "--adicional-uf", "5", "--avista",
          "3"},
         "QtdeNF=1\nVlrNF=84.59\nQtdeOS=0\nVlrOS=0\nVlrLiq=84.59\n"},
        {{"--tabela", "0.03125", "--decimais", "5", "--decimais-preco", "3"},
         "QtdeNF=1\nVlrNF=0.031\nQtdeOS=0\nVlrOS=0\nVlrLiq=0.031\n"},
        {{"--codfat", "03070", "--qtd", "5", "--tabela", "10", "--embalagem", "0.5", "--decimais-qtde", "0"},
         "QtdeNF=2\nVlrNF=10\nQtdeOS=3\nVlrOS=10\nVlrLiq=10\n"},
        {{"--tabela", "15.05", "--desc-nf", "10"},
         "QtdeNF=1\nVlrNF=13.54\nQtdeOS=0\nVlrOS=0\nVlrLiq=13.54\n"},
        {{"--qtd", "0", "--tabela", "15"}, "QtdeNF=0\nVlrNF=0\nQtdeOS=0\nVlrOS=0\nVlrLiq=0\n"},
    };
    // Each case is run as "price" plus its arguments and must exit 0 with output equal character
    // for character, trailing newline included.
    for (const Case& c : cases) {
        const CliResult r = repcli(QStringList{"price"} + c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.expected) << c.args.join(' ').toStdString();
    }
}

TEST(RepcliPrice, RejectsBadInput)
{
    struct Case
    {
        QStringList args;
        const char* message;
    };
    // "--tabela" takes a dot as the decimal point, so "1,5" is refused. Discounts are a
    // comma-separated list, so for "10,x" the message names the bad element.
    const Case cases[] = {
        {{"--tabela", "1,5"}, "--tabela: número inválido"},
        {{"--codfat", "12345", "--tabela", "1"}, "código de faturamento inválido"},
        {{"--tabela", "10", "--desc-nf", "10,x"}, "desconto inválido \"x\""},
        {{"--tabela", "10", "--decimais", "-1"}, "casas decimais"},
        {{"--tabela", "10", "--desconto-promocao", "talvez"}, "use S ou N"},
    };
    for (const Case& c : cases) {
        const CliResult r = repcli(QStringList{"price"} + c.args);
        // Status 2 marks rejected arguments, and nothing may reach standard output before the
        // refusal.
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

TEST(RepcliProducts, ListsPricesOfTheFile)
{
    testsupport::FreshDatabase dir;
    const QString path = dir.databasePath();
    {
        store::Database& db = dir.db;
        // Named parameters bind one product per row of the array, and every product gets the
        // discounts 10 and 5.
        const QString insertProduct = "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, DESCRICAO_BUSCA, PRECO, "
                                      "PROMOCAO, DESCONTO01, DESCONTO02, "
                                      "ESTOQUE, LIBERADO) VALUES (:C, :D, :B, :P, :PR, 10, 5, :E, 'S')";
        const QVariantList rows[] = {
            {"A1", "FILTRO OLEO", "FILTRO OLEO GOL", 100.0, 0.0, 30.0},
            {"A2", "FILTRO AR\tGOL", "FILTRO AR GOL", 15.05, 0.0, 9.0},
            {"B1", "VELA", "VELA IGNICAO GOL", 10.0, 9.0, 0.0},
        };
        for (const QVariantList& r : rows)
            db.run(insertProduct,
                   {{":C", r[0]}, {":D", r[1]}, {":B", r[2]}, {":P", r[3]}, {":PR", r[4]}, {":E", r[5]}});
        db.run("INSERT INTO TB_NEGOCIADO (CLIENTE, PRODUTO, VALOR) VALUES ('12', 'A1', 80)");
        db.run("INSERT INTO TB_EMPRESA (DECIMAISARRED, DESCONTOPROMOCAO, MOSTRAESTOQUEREAL) VALUES (2, 'N', "
               "'N')");
        db.run("INSERT INTO TB_USUARIO (PERCPRECO) VALUES (10)");
        db.close(); // repcli works on the file alone
    }
    // The column header is printed even when no product matches, as the last case expects.
    const char* header =
        "CODIGO\tDESCRICAO\tPRECO\tPRECO_NEGOCIADO\tLiquido\tLiquidoPromocao\tPercPreco\tInfEstoque\n";
    struct Case
    {
        QStringList args;
        QString expected;
    };
    // 15.05 less 10 % is 13.54 (binary value below the half), less 5 % 12.86; PercPreco is not rounded
    // and prints in full precision. A tab inside a description becomes a blank.
    const Case cases[] = {
        {{},
         QString(header) + "A1\tFILTRO OLEO\t100\t0\t85.5\t0\t94.05\tAbaixo de 50\n" +
             "A2\tFILTRO AR GOL\t15.05\t0\t12.86\t0\t14.145999999999999\tAbaixo de 10\n" +
             "B1\tVELA\t10\t0\t9\t9\t9.9\tNão disponível\n"},
        {{"--customer", "12", "--state", "pr", "--branch", "1", "--search", "filtro gol"},
         QString(header) + "A1\tFILTRO OLEO\t80\t80\t68.4\t0\t75.24000000000001\tAbaixo de 50\n" +
             "A2\tFILTRO AR GOL\t15.05\t0\t12.86\t0\t14.145999999999999\tAbaixo de 10\n"},
        {{"--search", "%IGNICAO%"}, QString(header) + "B1\tVELA\t10\t0\t9\t9\t9.9\tNão disponível\n"},
        {{"--search", "inexistente"}, QString(header)},
    };
    // A1: 100 less 10 % and 5 % is 85.5, and PercPreco adds the user's 10 % to give 94.05. For
    // customer 12, the negotiated 80 gives 68.4 and 75.24. The search "filtro gol" finds the
    // upper-case A1 and A2 rows.
    for (const Case& c : cases) {
        const CliResult r = repcli(QStringList{"products", "--db", path} + c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.expected.toStdString()) << c.args.join(' ').toStdString();
    }
}

TEST(RepcliProducts, RejectsBadInput)
{
    // vazio.frm holds only table X, so it opens but has no product table; nada.frm is never
    // created.
    QTemporaryDir dir;
    const QString missing = dir.filePath("nada.frm");
    const QString plain = dir.filePath("vazio.frm");
    {
        store::Database db = store::Database::open(plain, store::Database::OpenMode::Create);
        db.exec("CREATE TABLE X (A)");
    }
    struct Case
    {
        QStringList args;
        int exitCode;
        const char* message;
    };
    // Argument errors, including a missing file, exit 2. A file without TB_PRODUTO exits 1 with
    // the database's error text after the prefix.
    const Case cases[] = {
        {{}, 2, "uso:"},
        {{"--db", missing}, 2, "arquivo não encontrado"},
        {{"--db", plain, "--customer", "ABC"}, 2, "código de cliente não numérico"},
        {{"--db", plain, "--branch", "x"}, 2, "filial inválida"},
        {{"--db", plain}, 1, "erro ao ler os produtos: no such table"},
    };
    for (const Case& c : cases) {
        const CliResult r = repcli(QStringList{"products"} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}
