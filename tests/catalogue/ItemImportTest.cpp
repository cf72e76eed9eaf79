#include "catalogue/ItemImport.h"

#include "CatalogueFixture.h"
#include "common/QtPrinters.h"
#include "support/TestSupport.h"

#include <QFile>

using namespace catalogue;
using cataloguetest::CatalogueFixture;

namespace {

QStringList accepted(const ImportReading& r)
{
    QStringList result;
    for (const AcceptedLine& a : r.accepted)
        result << QString("%1 %2 %3 %4").arg(a.linha).arg(a.codigo).arg(a.saldo).arg(a.itemPedido);
    return result;
}

QStringList rejected(const ImportReading& r)
{
    QStringList result;
    for (const RejectedLine& x : r.rejected)
        result << QString("%1 %2").arg(x.linha).arg(x.erro);
    return result;
}

class ItemImport : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // A product without any price: only a customer's negotiated price lets it in.
        cataloguetest::Insert(db, "TB_PRODUTO", {{"CODIGO", "Z0"}, {"PRECO", 0.0}, {"LIBERADO", "S"}});
        cataloguetest::Insert(db, "TB_NEGOCIADO", {{"CLIENTE", "000012"}, {"PRODUTO", "Z0"}, {"VALOR", 7.0}});
    }
};

} // namespace

TEST_F(ItemImport, EveryLineIsAcceptedOrRefusedWithItsLineAndReason)
{
    const QStringList lines = {
        "XAB12;30;1",             // 1
        "P2.0-0;5",               // 2: dots and dashes removed; no line number
        "P300;2;3",               // 3: duplicated on line 7
        "",                       // 4
        "NADA;1;1",               // 5
        "QX_1;0;2",               // 6: nothing to order
        "P300;4;5",               // 7
        "P400;1;1,5",             // 8: a line number that is not whole
        "P300;6",                 // 9: third occurrence, accepted
        "ABCDEFGHIJKLMNOPQRST;1", // 10: 20 characters
        "ABCDEFGHIJKLMNOPQRS;1",  // 11: 19 characters, looked up
        "XAB12",                  // 12: no quantity
        "Z0;1;9",                 // 13: no price without the customer
        "P'1;2,5",                // 14: a quote is only a character
    };
    const ImportReading r = ReadImportLines(db, lines, "/tmp/pedido.txt", ImportMode::ItemPedido, {}, 0);
    EXPECT_EQ(accepted(r), (QStringList{"1 XAB12 30 1", "2 P200 5 0", "9 P300 6 0"}));
    EXPECT_EQ(
        rejected(r),
        (QStringList{"3 (P300) Produto duplicado na Linha : 7", "4 Linha em Branco",
                     "5 (NADA) Produto não Existe na Base de dados ou tem o preço zerado.",
                     "6 (QX_1) Tamanho do código, quantidade ou número do item inválido",
                     "7 (P300) Produto duplicado na Linha : 3",
                     "8 (P400) Tamanho do código, quantidade ou número do item inválido",
                     "10 (ABCDEFGHIJKLMNOPQRST) Tamanho do código, quantidade ou número do item inválido",
                     "11 (ABCDEFGHIJKLMNOPQRS) Produto não Existe na Base de dados ou tem o preço zerado.",
                     "12 (XAB12) Tamanho do código, quantidade ou número do item inválido",
                     "13 (Z0) Produto não Existe na Base de dados ou tem o preço zerado.",
                     "14 (P1) Produto não Existe na Base de dados ou tem o preço zerado."}));
    EXPECT_EQ(r.rejected.first().arquivo, "/tmp/pedido.txt");

    // The customer's negotiated price is a price.
    const ImportReading withCustomer =
        ReadImportLines(db, {"Z0;1;9"}, "f.txt", ImportMode::ItemPedido, {}, 12);
    EXPECT_EQ(accepted(withCustomer), QStringList{"1 Z0 1 9"});
}

TEST_F(ItemImport, SettingsChooseTheCleaningAndTheKey)
{
    ImportSettings settings;
    settings.traco = false;
    ImportReading r = ReadImportLines(db, {"P2.0-0;5"}, "f.txt", ImportMode::ItemPedido, settings, 0);
    EXPECT_EQ(rejected(r),
              QStringList{"1 (P20-0) Produto não Existe na Base de dados ou tem o preço zerado."});

    // By reference: the line takes the product's catalogue code; a shared reference names none.
    settings = {};
    settings.chave = 1;
    db.exec("UPDATE TB_PRODUTO SET ORIGINAL = '71A4' WHERE CODIGO = 'QXA1'");
    r = ReadImportLines(db, {"71A3;2", "71A4;1"}, "f.txt", ImportMode::ItemPedido, settings, 0);
    EXPECT_EQ(accepted(r), QStringList{"1 XAB12 2 0"});
    EXPECT_EQ(rejected(r), QStringList{"2 (71A4) Referência de mais de um produto: P400, QXA1"});

    // Promotion mode: one code per line, no quantity.
    r = ReadImportLines(db, {"XAB12", "NADA"}, "f.txt", ImportMode::ItemPromocao, {}, 0);
    EXPECT_EQ(accepted(r), QStringList{"1 XAB12 0 0"});
    EXPECT_TRUE(ReadImportLines(db, {}, "f.txt", ImportMode::ItemPedido, {}, 0).emptyFile);

    // The settings live in the [IMPORTACAO] section; missing keys are true and code.
    const QString ini = dir.filePath("Representante.Ini");
    ImportSettings stored = ImportSettings::Read(ini);
    EXPECT_TRUE(stored.ponto && stored.traco && stored.barras && stored.invertidas);
    EXPECT_EQ(stored.chave, 0);
    stored.barras = false;
    stored.chave = 1;
    ASSERT_TRUE(stored.write(ini));
    const ImportSettings again = ImportSettings::Read(ini);
    EXPECT_FALSE(again.barras);
    EXPECT_TRUE(again.ponto);
    EXPECT_EQ(again.chave, 1);
}

TEST_F(ItemImport, RepcliImportAddsTheAcceptedLinesToTheOrder)
{
    // XAB12's own discounts (10 % and 5 %) within its maxima.
    db.run("UPDATE TB_PRODUTO SET DESCONTOMX01 = 10, DESCONTOMX02 = 5 WHERE CODIGO = 'XAB12'");
    db.close();
    const auto created =
        testsupport::RunRepcli({"order", "new", "--app-dir", dir.path(), "--customer", "12"});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    const QString id = created.out.trimmed();

    const QString file = dir.filePath("itens.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("XAB12;30;4\r\nP200;5\r\n\r\nNADA;1\r\n");
    out.close();
    const auto imported = testsupport::RunRepcli({"order", "import", id, file, "--app-dir", dir.path()});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains("1\tXAB12\t30,00\t4\n")) << imported.out.toStdString();
    EXPECT_TRUE(imported.out.contains("3\tLinha em Branco\n"));
    EXPECT_TRUE(imported.out.endsWith("Importado com Sucesso.\n")) << imported.out.toStdString();

    store::Database check = store::Database::open(dir.filePath("DADOS.FRM"));
    const store::Rows lines = check.select("SELECT CODIGOPRODUTO, QUANTIDADE, NUMEROITEM FROM "
                                           "TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY NUMEROITEM",
                                           {{":ID", id.toLongLong()}});
    ASSERT_EQ(lines.size(), 2);
    // The file's line number is kept; a line without one takes the order's next.
    EXPECT_EQ(lines.text(0, "CODIGOPRODUTO"), "XAB12");
    EXPECT_EQ(lines.number(0, "NUMEROITEM"), 4);
    EXPECT_EQ(lines.number(0, "QUANTIDADE"), 30);
    EXPECT_EQ(lines.text(1, "CODIGOPRODUTO"), "P200");
    EXPECT_EQ(lines.number(1, "NUMEROITEM"), 5);

    // A line whose own discounts pass the product's maxima is refused with the reason, the
    // others go in.
    check.run("UPDATE TB_PRODUTO SET DESCONTOMX02 = 4 WHERE CODIGO = 'XAB12'");
    check.close();
    out.setFileName(dir.filePath("outros.txt"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("XAB12;10\nP200;2\n");
    out.close();
    const auto partly =
        testsupport::RunRepcli({"order", "import", id, out.fileName(), "--app-dir", dir.path()});
    EXPECT_EQ(partly.exitCode, 1);
    EXPECT_TRUE(partly.err.contains(
        "Não foi possível gravar o item XAB12 no pedido. Desconto máximo maior que o permitido."))
        << partly.err.toStdString();
    EXPECT_TRUE(partly.out.endsWith("1 itens importados, 1 não gravados.\n"))
        << partly.out.toStdString() << partly.err.toStdString();

    // An order that is no longer open takes nothing.
    ASSERT_EQ(testsupport::RunRepcli({"order", "cancel", id, "--app-dir", dir.path()}).exitCode, 0);
    const auto refused = testsupport::RunRepcli({"order", "import", id, file, "--app-dir", dir.path()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.out.contains("Importado com Sucesso."));
}
