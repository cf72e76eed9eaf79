/*
 * Runs the repcli advertising command as a separate process against a temporary application folder
 * and checks its printed lines and exit codes. SetUp lays out the pictures folder the command
 * reads: two slide files whose contents are not pictures, each paired with an area file by the
 * number in its name, and no banner. The listing test compares every printed line. The click test
 * feeds pixel positions and expects the area found, a "no area" line or a refusal code.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::RunRepcli;

namespace {

class RepcliAdvertising : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The command looks for slides and area files under Imagens inside the folder given by
        // --app-dir.
        ASSERT_TRUE(QDir(app.path()).mkpath("Imagens"));
        write("fundo_principal.jpg", "picture files are not opened by the command");
        write("fundo_principal2.jpg", "");
        // No ESQUERDAX/ESQUERDAY keys, so each area's top-left corner is listed as 0,0.
        // VALOR=123,456 names two product codes, and the listing turns them into one LIKE test
        // each, joined by OR.
        write("links.ini",
              "[IMAGEM1]\r\nTIPO=PRODUTO\r\nVALOR=123,456\r\nDIREITAX=99\r\nDIREITAY=99\r\n"
              "[IMAGEM2]\r\nTIPO=LINK\r\nVALOR=www.example.com/a;b\r\nDIREITAX=799\r\nDIREITAY=449\r\n");
        // links2.ini pairs with fundo_principal2.jpg, so that slide is numbered 2 and no slide 1
        // exists.
        write("links2.ini",
              "[IMAGEM3]\r\nTIPO=LINK\r\nVALOR=file:///etc/passwd\r\nDIREITAX=9\r\nDIREITAY=9\r\n");
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(app.path()).filePath("Imagens/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir app;
};

TEST_F(RepcliAdvertising, ListsSlidesWithTheirAreas)
{
    const testsupport::ProcessResult listed = RunRepcli({"advertising", "--app-dir", app.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // Empty parts are dropped, so a trailing newline does not add an empty last entry to compare.
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
              (QStringList{
                  "rodapé: (nenhum)",
                  "imagem 0: fundo_principal.jpg",
                  "  IMAGEM1\tPRODUTO\t123,456\t0,0-99,99\tpesquisa produtos com "
                  "((TB_PRODUTO.CODIGO LIKE '%123%') OR (TB_PRODUTO.CODIGO LIKE '%456%'))",
                  "  IMAGEM2\tLINK\twww.example.com/a;b\t0,0-799,449\tabre o endereço "
                  "http://www.example.com/a;b",
                  "imagem 2: fundo_principal2.jpg",
                  "  IMAGEM3\tLINK\tfile:///etc/passwd\t0,0-9,9\tendereço recusado: file:///etc/passwd",
              }));
}

TEST_F(RepcliAdvertising, SaysWhatAClickOnAPixelDoes)
{
    struct Case
    {
        QStringList args;
        int exitCode;
        const char* out;
    };
    // Right and bottom bounds are inclusive. 99,99 still falls in IMAGEM1, 100,99 falls through to
    // IMAGEM2, and 800,10 lies past IMAGEM2's 799, which is reported with exit 0. The absent slide
    // 1 exits 1, while a non-numeric coordinate or a missing --at exits 2.
    const QList<Case> cases{
        {{"--slide", "0", "--at", "99,99"}, 0, "IMAGEM1: pesquisa produtos com "},
        {{"--slide", "0", "--at", "100,99"}, 0, "IMAGEM2: abre o endereço http://www.example.com/a;b"},
        {{"--slide", "0", "--at", "800,10"}, 0, "nenhuma área em 800,10"},
        {{"--slide", "2", "--at", "0,0"}, 0, "IMAGEM3: endereço recusado: file:///etc/passwd"},
        {{"--slide", "1", "--at", "0,0"}, 1, ""},
        {{"--slide", "0", "--at", "x,1"}, 2, ""},
        {{"--slide", "0"}, 2, ""},
    };
    for (const Case& c : cases) {
        const testsupport::ProcessResult result =
            RunRepcli(QStringList{"advertising", "--app-dir", app.path()} + c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(' ').toStdString() << result.err.toStdString();
        // Refusals say nothing on the standard output.
        const bool expected = *c.out ? result.out.startsWith(QString::fromUtf8(c.out)) : result.out.isEmpty();
        EXPECT_TRUE(expected) << c.args.join(' ').toStdString() << ": " << result.out.toStdString();
    }
}

} // namespace
