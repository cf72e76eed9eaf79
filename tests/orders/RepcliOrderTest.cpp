/*
 * Runs the repcli "order" command as a separate process against a fixture's application directory,
 * then checks its exit status, its standard output and error text, and the rows left in the
 * fixture's database. Each test starts from the OrderFixture's data, drives the command through
 * the order helper and reads the results back with the fixture's count and db queries. The tests
 * cover the life of an order (new, add, show, copy, cancel, delete), refusals and their messages,
 * Brazilian number reading and text limits, and storing a line together with its totals. They also
 * cover database files that are locked, written by a newer program, or damaged.
 */
#include "OrderFixture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class RepcliOrder : public ::testing::Test
{
protected:
    // Every call puts the "order" subcommand first and the fixture's directory last, so callers
    // pass only the action and its arguments. args is taken by value, so the prepend never changes
    // the caller's list.
    testsupport::ProcessResult order(QStringList args)
    {
        args.prepend("order");
        args << "--app-dir" << f.appDir();
        return testsupport::RunRepcli(args);
    }
    // The value of NAME in the header part of "order show".
    static QString headerValue(const QString& shown, const QString& name)
    {
        // The header block of "show" ends at the first empty line, and each of its lines is
        // "NAME<tab>value", where section('\t', 1) keeps everything after the first tab. A name
        // missing from that block, or present only in the item table after it, gives "<absent>",
        // which no expected value equals.
        for (const QString& line : shown.split('\n')) {
            if (line.isEmpty())
                break;
            if (line.section('\t', 0, 0) == name)
                return line.section('\t', 1);
        }
        return "<absent>";
    }

    OrderFixture f;
};

TEST_F(RepcliOrder, NewAddShowCopyCancelDelete)
{
    // In the fresh fixture the first order gets id 1, and "new" prints only that id on standard
    // output.
    const auto created = order({"new", "--customer", "12", "--codfat", "03070"});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    const QString id = created.out.trimmed();
    ASSERT_EQ(id, "1");

    // Whole-code match; 20 goes to the package of 12 with a notice; two discounts.
    const auto added = order({"add", id, "A100", "20", "--desc", "10,4"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The package notice goes to standard error even though the command exits 0.
    EXPECT_TRUE(
        added.err.contains("Quantidade alterada de 20,00 para 24,00 devido ao múltiplo de venda ser 12,00"));
    const QStringList line = added.out.split('\n').value(1).split('\t');
    ASSERT_GE(line.size(), 9);
    EXPECT_EQ(line[1], "1");     // NUMEROITEM
    EXPECT_EQ(line[3], "24");    // QUANTIDADE
    EXPECT_EQ(line[5], "7");     // QtdeNF: 30 % of 24
    // 80 × 0.90 = 72, then 72 × 0.96 = 69.12.
    EXPECT_EQ(line[6], "69.12"); // 80 negotiated, 10 %, 4 %
    // The OS quantity is the rest of the line: 24 − 7 = 17.
    EXPECT_EQ(line[7], "17");
    // 70 × 0.90 × 0.96 = 60.48, the same two discounts applied to the OS price.
    EXPECT_EQ(line[8], "60.48"); // 70 negotiated OS
    EXPECT_EQ(order({"add", id, "B1", "1"}).err.trimmed(), "Produto não localizado.");
    EXPECT_EQ(order({"add", id, "A100", "0"}).err.trimmed(), "Quantidade de peças de produto inválida.");
    EXPECT_EQ(order({"add", id, "A100", "12", "--desc", "15"}).err.trimmed(),
              "Desconto máximo maior que o permitido.");
    // A300 is refused with status 1; only the status is checked here, not the text.
    EXPECT_EQ(order({"add", id, "A300", "1"}).exitCode, 1);

    const auto shown = order({"show", id});
    ASSERT_EQ(shown.exitCode, 0);
    EXPECT_EQ(headerValue(shown.out, "STATUS_PEDIDO"), "Aberto");
    EXPECT_EQ(headerValue(shown.out, "CODIGOCLIENTE"), "000012");
    EXPECT_EQ(headerValue(shown.out, "CODIGOFATURAMENTO"), "03070");
    // "show" prints the header block, one blank line, then the item table. Exactly two parts are
    // expected, so neither part may contain a blank line of its own.
    const QStringList parts = shown.out.split("\n\n");
    ASSERT_EQ(parts.size(), 2);
    // rows[0] holds the item column names and rows[1] the only item, so each value below is looked
    // up by column name rather than by position.
    const QStringList rows = parts[1].trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2);
    const QStringList columns = rows[0].split('\t');
    const QStringList values = rows[1].split('\t');
    EXPECT_EQ(values[columns.indexOf("VALORLIQUIDO")], "63"); // (7 * 69.12 + 17 * 60.48) / 24
    EXPECT_EQ(values[columns.indexOf("VALORNF")], "69.12");   // (7 * 69.12 + 17 * 60.48) / 24, unrounded

    // The copy takes the next id, 2, and leaves order 1 open, so order 1 can still be cancelled.
    const auto copied = order({"copy", id});
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    EXPECT_EQ(copied.out.trimmed(), "2");
    EXPECT_EQ(order({"cancel", id}).exitCode, 0);
    // A second cancel is refused because the order is no longer open, and the same refusal stops
    // adding a line to it.
    const auto again = order({"cancel", id});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err.trimmed(), "Pedido não está mais em aberto. Novo Status: Cancelado");
    EXPECT_EQ(order({"add", id, "B100", "1"}).err.trimmed(),
              "Pedido não está mais em aberto. Novo Status: Cancelado");
    // Deleting order 2 also removes its lines, as the item count for IDPEDIDO 2 shows.
    EXPECT_EQ(order({"delete", "2"}).exitCode, 0);
    EXPECT_EQ(order({"show", "2"}).err.trimmed(), "Pedido não localizado.");
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = 2"), 0);
}

TEST_F(RepcliOrder, RefusalsExitWithTheMessage)
{
    EXPECT_EQ(order({"new", "--customer", "999"}).err.trimmed(), "Necessário informar cliente corretamente.");
    EXPECT_EQ(order({"new", "--customer", "12", "--codfat", "1AB00"}).err.trimmed(),
              "Necessário informar cep corretamente.");
    EXPECT_EQ(order({"new", "--customer", "13", "--tabela", "1"}).err.trimmed(),
              "A tabela de preço do pedido é a do cliente: 3.");
    EXPECT_EQ(order({"new", "--customer", "13", "--tabela", "3"}).exitCode, 0);
    // A missing order exits 1, while an id that is not a number exits 2, the status for bad
    // arguments.
    EXPECT_EQ(order({"show", "77"}).exitCode, 1);
    EXPECT_EQ(order({"show", "abc"}).exitCode, 2);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 1);

    // Numbers a line cannot hold are refused, none saved: quantities beyond the largest a line
    // takes, infinite or not a number, and discounts that are not finite percentages.
    const std::pair<QStringList, const char*> lines[] = {
        {{"add", "1", "B100", "1e12"}, "maior que o máximo permitido"},
        {{"add", "1", "B100", "1e308"}, "maior que o máximo permitido"},
        {{"add", "1", "B100", "inf"}, ""},
        {{"add", "1", "B100", "nan"}, ""},
        {{"add", "1", "B100", "1", "--desc", "NaN"}, "Valor digitado inválido."},
        {{"add", "1", "B100", "1", "--desc", "5,inf"}, "Valor digitado inválido."},
        {{"add", "1", "B100", "1", "--desc", "1e308"}, "Valor digitado inválido."},
    };
    // An empty message makes contains() true for any text, so for "inf" and "nan" only the exit
    // status is checked.
    for (const auto& [args, message] : lines) {
        const auto added = order(args);
        EXPECT_EQ(added.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(added.err.contains(QString::fromUtf8(message))) << added.err.toStdString();
    }
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO"), 0);
}

// Numbers are read the Brazilian way only, and a text longer than the order keeps is refused
// whole instead of being cut.
TEST_F(RepcliOrder, TypedNumbersAndTextsAreTakenAsWrittenOrRefused)
{
    ASSERT_EQ(order({"new", "--customer", "12"}).exitCode, 0);
    // The dot is the thousands separator, so "1.000" is one thousand pieces. "1.5" is not a valid
    // grouping and is refused.
    const auto thousand = order({"add", "1", "B100", "1.000"});
    ASSERT_EQ(thousand.exitCode, 0) << thousand.err.toStdString();
    EXPECT_EQ(f.count("SELECT SUM(QUANTIDADE) FROM TB_ITENS_PEDIDO"), 1000);
    const auto point = order({"add", "1", "B100", "1.5"});
    EXPECT_EQ(point.exitCode, 1);
    EXPECT_EQ(point.err.trimmed(), "Quantidade de peças de produto inválida.");
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO"), 1);

    const auto longNotes = order({"new", "--customer", "12", "--obs", QString(201, 'x')});
    EXPECT_EQ(longNotes.exitCode, 1);
    EXPECT_EQ(longNotes.err.trimmed(),
              "A observação do pedido aceita até 200 caracteres; foram informados 201.");
    EXPECT_EQ(order({"new", "--customer", "12", "--obs", QString(200, 'x')}).exitCode, 0);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 2);
    EXPECT_EQ(f.count("SELECT LENGTH(OBSERVACOES) FROM TB_PEDIDO WHERE IDPEDIDO = 2"), 200);
}

// A line and the totals it causes are stored together: when the totals cannot be written (here a
// trigger stands for a full or locked disk at that moment), the line is not stored either, the
// header keeps its value and the command fails.
TEST_F(RepcliOrder, ALineIsStoredWithItsTotalsOrNotAtAll)
{
    ASSERT_EQ(order({"new", "--customer", "12"}).exitCode, 0);
    ASSERT_EQ(order({"add", "1", "B100", "2"}).exitCode, 0);
    const QString valueBefore = f.db.scalar("SELECT VALOR FROM TB_PEDIDO WHERE IDPEDIDO = 1").toString();
    // The trigger aborts any update that changes VALOR, so writing new totals fails, while lines
    // and other columns can still be written.
    f.db.exec("CREATE TRIGGER TOTAIS_FALHAM BEFORE UPDATE OF VALOR ON TB_PEDIDO WHEN NEW.VALOR <> OLD.VALOR "
              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");

    const auto added = order({"add", "1", "D100", "1"});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_TRUE(added.err.contains("Erro ao totalizar o pedido")) << added.err.toStdString();
    // There is still only one line: the D100 line was undone together with the failed totals.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = 1"), 1);
    EXPECT_EQ(f.db.scalar("SELECT VALOR FROM TB_PEDIDO WHERE IDPEDIDO = 1").toString(), valueBefore);

    // Copying also changes VALOR on the new order, so the copy fails and no second order is kept.
    const auto copied = order({"copy", "1"});
    EXPECT_EQ(copied.exitCode, 1);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 1);

    f.db.exec("DROP TRIGGER TOTAIS_FALHAM");
    EXPECT_EQ(order({"add", "1", "D100", "1"}).exitCode, 0);
    // Once the trigger is gone the add succeeds, and VALOR equals the sum of the lines' NF and OS
    // amounts within a cent.
    EXPECT_NEAR(
        f.db.scalar("SELECT VALOR FROM TB_PEDIDO WHERE IDPEDIDO = 1").toDouble(),
        f.db.scalar("SELECT SUM(VALORNF * QUANTIDADENF + VALOROS * QUANTIDADEOS) FROM TB_ITENS_PEDIDO "
                    "WHERE IDPEDIDO = 1")
            .toDouble(),
        0.01);
}

// Files the commands cannot use are named for what they are, with exit status 1 and nothing
// written: an empty or truncated file is damaged, a file of a newer program is refused, a file
// held by another writer is busy.
TEST_F(RepcliOrder, OddFilesAreRefusedWithAMessage)
{
    ASSERT_EQ(order({"new", "--customer", "12"}).exitCode, 0);
    const QString path = f.appDir() + "/DADOS.FRM";
    {
        // Another program holds the file for writing.
        store::Database holder = store::Database::open(path);
        // BEGIN EXCLUSIVE holds a write lock on the file until the ROLLBACK below, so "list" finds
        // the file busy. The rollback runs before holder leaves scope.
        holder.exec("BEGIN EXCLUSIVE");
        const auto busy = order({"list"});
        EXPECT_EQ(busy.exitCode, 1);
        EXPECT_TRUE(busy.err.contains("em uso por outra operação")) << busy.err.toStdString();
        holder.exec("ROLLBACK");
    }
    // A user version above any the program knows marks a file from a newer program. Reading and
    // writing commands and "db upgrade" all refuse it, and the version and item count stay
    // unchanged.
    f.db.setUserVersion(999);
    for (const QStringList& args : {QStringList{"list"}, QStringList{"add", "1", "B100", "1"}}) {
        const auto newer = order(args);
        EXPECT_EQ(newer.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(newer.err.contains("criada por uma versão mais nova do programa"))
            << newer.err.toStdString();
    }
    const auto upgrade = testsupport::RunRepcli({"db", "upgrade", path});
    EXPECT_EQ(upgrade.exitCode, 1);
    EXPECT_TRUE(upgrade.err.contains("versão mais nova")) << upgrade.err.toStdString();
    EXPECT_EQ(f.db.userVersion(), 999);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO"), 0);

    // The fixture's connection is closed before the file is cut, so only repcli opens the damaged
    // file.
    f.db.close();
    // Size 0 gives an empty file and 3000 bytes a truncated one; resize cuts the file in place.
    for (const qint64 size : {qint64(0), qint64(3000)}) {
        QFile file(path);
        ASSERT_TRUE(file.resize(size));
        for (const QStringList& args : {QStringList{"list"}, QStringList{"show", "1"}}) {
            const auto damaged = order(args);
            EXPECT_EQ(damaged.exitCode, 1) << size;
            EXPECT_TRUE(damaged.err.contains("danificada")) << size << " " << damaged.err.toStdString();
        }
        const auto upgraded = testsupport::RunRepcli({"db", "upgrade", path});
        EXPECT_EQ(upgraded.exitCode, 1);
        EXPECT_TRUE(upgraded.err.contains("danificada")) << upgraded.err.toStdString();
        // The unchanged size shows that upgrade wrote nothing to the damaged file.
        EXPECT_EQ(QFileInfo(path).size(), size);
    }
}

} // namespace
