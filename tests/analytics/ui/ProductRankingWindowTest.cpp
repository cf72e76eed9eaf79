/*
 * Drives the product ranking window against the demo sales server of DemoServerSuite. The fixture
 * adds two customers with their sellers and states, then builds the window with stub services and
 * shows it; the stubs record busy flags, opened promotion ids and viewed report documents, and
 * answer the promotion-name prompt. Each test runs searches through query(), then checks the grid,
 * the totals label, the buttons, the listing report and the promotion rows written to the local
 * database. The failure test builds a second window on its own failing server process to check
 * which error text reaches the user, and which text is kept afterwards.
 */
#include "analytics/ui/TfrmRankingProduto.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "reports/ReportDocument.h"
#include "server/TClientModule.h"
#include "support/DemoServerSuite.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::child;

namespace {

// Saves a picture of the widget only when REP_KEEP_PDF_DIR names a folder; with the variable unset
// or empty, the test leaves no files behind.
void KeepScreenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("REP_KEEP_PDF_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + '/' + name);
}

class ProductRankingWindow : public testsupport::DemoServerSuite
{
protected:
    void SetUp() override
    {
        DemoServerSuite::SetUp();
        // Two customers with different sellers and states, so the first test can expect three
        // items in both the seller and state combos: a blank entry plus two.
        db.run(
            "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, VENDEDOR, ESTADO) VALUES ('000012', 'AUTO PECAS JOAO', "
            "'00001-ANA', 'SP'), ('000034', 'FREIOS SUL', '00002-BRUNO', 'RS')");
        db.run("INSERT INTO TB_ESTADO (SIGLA, DESCONTO) VALUES ('SP', 0), ('RS', 0)");
        window = new TfrmRankingProduto(db, module);
        // The services route the window's outside effects into the fixture's recorders. Busy flags
        // go to busyCalls, opened promotion ids go to opened, the name prompt returns
        // promotionName, and each report shown is kept in viewed.
        TfrmRankingProduto::Services services;
        services.busy = [this](bool busy) { busyCalls << busy; };
        services.openPromotion = [this](QWidget*, qint64 id) { opened << id; };
        services.askPromotionName = [this](QWidget*) { return promotionName; };
        services.viewReport = [this](const reports::ReportDocument& document, QWidget*) {
            viewed.push_back(document);
            // With REP_KEEP_PDF_DIR set, each viewed report is also written as a numbered PDF. The
            // number is viewed.size() after the push, so the first report becomes
            // ranking-produtos-1.pdf.
            const QString keep = qEnvironmentVariable("REP_KEEP_PDF_DIR");
            if (!keep.isEmpty())
                reports::WritePdf(document,
                                  keep + QStringLiteral("/ranking-produtos-%1.pdf").arg(viewed.size()));
        };
        window->SetServices(std::move(services));
        window->resize(1100, 600);
        window->show();
        // Waiting for exposure lets the first test check keyboard focus, which starts on
        // edCodCliente.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        // The window is deleted first because it was built on the suite's db and module.
        delete window;
        DemoServerSuite::TearDown();
    }

    // Starts a search. If it finished inside the click (Querying() false), there is nothing to
    // wait for. Otherwise Fechar and Pesquisar must be disabled while it runs, and the spy waits
    // up to 20 seconds for queryFinished. The spy is made before the click so that an emission
    // during the click still counts.
    void query()
    {
        QSignalSpy finished(window, &TfrmRankingProduto::queryFinished);
        window->btPesquisarClick();
        if (window->Querying()) {
            EXPECT_FALSE(child<QPushButton>(window, "btFechar")->isEnabled());
            EXPECT_FALSE(child<QPushButton>(window, "btPesquisar")->isEnabled());
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    TfrmRankingProduto* window = nullptr;
    MessageRecorder messages;
    QList<bool> busyCalls;
    QList<qint64> opened;
    // Unset stands for a cancelled name prompt; the first test resets it to check that nothing is
    // written.
    std::optional<QString> promotionName;
    std::vector<reports::ReportDocument> viewed;
};

} // namespace

TEST_F(ProductRankingWindow, RanksProductsListsThemAndMakesAPromotion)
{
    auto* seller = child<QComboBox>(window, "cbVendedor");
    EXPECT_EQ(seller->count(), 3); // blank (all sellers) and the two of the customers
    EXPECT_EQ(seller->itemText(0), QString());
    EXPECT_EQ(child<QComboBox>(window, "cbUF")->count(), 3);
    EXPECT_EQ(child<QComboBox>(window, "cbTipo")->currentText(), QStringLiteral("Produtos"));
    // Focus starts on the customer code field; after a search it moves to the grid.
    EXPECT_TRUE(child<QLineEdit>(window, "edCodCliente")->hasFocus());
    EXPECT_FALSE(child<QPushButton>(window, "btMontarPromocao")->isEnabled());

    query();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_GT(window->RowCount(), 0);
    // One search raises the busy flag exactly once and clears it once.
    EXPECT_EQ(busyCalls, (QList<bool>{true, false}));
    EXPECT_TRUE(window->RecebeuCadastro());
    EXPECT_EQ(window->Row(0).Posicao, QStringLiteral("1º"));
    const QString totals = child<QLabel>(window, "lbTotal")->text();
    // The label reads "<rows> Produtos - ... peças"; for example, 25 rows give a label starting
    // "25 Produtos - ".
    EXPECT_TRUE(totals.startsWith(QString::number(window->RowCount()) + QStringLiteral(" Produtos - ")))
        << totals.toStdString();
    EXPECT_TRUE(totals.endsWith(QStringLiteral(" peças")));
    EXPECT_TRUE(child<QPushButton>(window, "btMontarPromocao")->isEnabled());
    EXPECT_TRUE(child<QTableView>(window, "dbgSaidas")->hasFocus());
    KeepScreenshot(window, "ranking-produtos.png");

    // The listing goes through viewReport, so the report is checked as a document rather than on
    // screen.
    window->btListagemClick();
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_TRUE(viewed[0].allTexts().contains(QStringLiteral("Ranking de Produtos")));
    EXPECT_TRUE(viewed[0].allTexts().contains(QStringLiteral("Total de Produtos")));

    // "&Montar Promoção": the products in grid order under the new promotion's own id.
    promotionName = QString(41, u'X');
    // A 41-character name is refused with the length message, and no promotion is opened.
    window->btMontarPromocaoClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Tamanho da descrição inválido.")});
    EXPECT_TRUE(opened.isEmpty());
    promotionName = QStringLiteral("mais vendidos");
    window->btMontarPromocaoClick();
    ASSERT_EQ(opened.size(), 1);
    // An accepted name is stored upper-cased. There is one TB_ITENS_PROMOCAO row per grid row, and
    // the first by IDITENS matches row 0.
    EXPECT_EQ(
        db.scalar("SELECT DESCRICAO FROM TB_PROMOCAO WHERE IDPROMOCAO = :I", {{":I", opened[0]}}).toString(),
        QStringLiteral("MAIS VENDIDOS"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = :I", {{":I", opened[0]}})
                  .toInt(),
              window->RowCount());
    EXPECT_EQ(
        db.scalar(
              "SELECT CODIGO_PRODUTO FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = :I ORDER BY IDITENS LIMIT 1",
              {{":I", opened[0]}})
            .toString(),
        window->Row(0).IT_CODPRO);
    promotionName.reset(); // cancelled: nothing written
    window->btMontarPromocaoClick();
    EXPECT_EQ(opened.size(), 1);
    // Still exactly one promotion: the cancelled prompt added none.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PROMOCAO").toInt(), 1);
}

TEST_F(ProductRankingWindow, GroupsHideTheCodeAndRetitleTheDescription)
{
    query();
    ASSERT_GT(window->RowCount(), 0);
    auto* type = child<QComboBox>(window, "cbTipo");
    // Changing the type clears the earlier results and total, hides column 1 and retitles column
    // 2.
    type->setCurrentText(QStringLiteral("Grupos"));
    EXPECT_EQ(window->RowCount(), 0); // a criterion changed
    EXPECT_TRUE(child<QLabel>(window, "lbTotal")->text().isEmpty());
    auto* grid = child<QTableView>(window, "dbgSaidas");
    EXPECT_TRUE(grid->isColumnHidden(1));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Grupo"));
    query();
    ASSERT_GT(window->RowCount(), 0);
    // A promotion can be built only from a product ranking, while the listing stays available for
    // groups.
    EXPECT_FALSE(child<QPushButton>(window, "btMontarPromocao")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(window, "btListagem")->isEnabled());
    window->btListagemClick();
    ASSERT_EQ(viewed.size(), 1u);
    // With the code column hidden, the report leaves the Código heading out as well.
    EXPECT_FALSE(viewed[0].allTexts().contains(QStringLiteral("Código")));
    EXPECT_TRUE(viewed[0].allTexts().contains(QStringLiteral("Total de Grupos")));
    type->setCurrentText(QStringLiteral("Marcas"));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Marca"));
    // Switching back to products shows column 1 again and restores the Descrição heading.
    type->setCurrentText(QStringLiteral("Produtos"));
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
}

TEST_F(ProductRankingWindow, FailuresTellTheirOwnReason)
{
    // With REP_ONLINE at 0, the search is refused at once with the internet message and no query
    // is left running. The variable is restored right after the click so the rest of the test runs
    // online.
    qputenv("REP_ONLINE", "0");
    window->btPesquisarClick();
    qputenv("REP_ONLINE", "1");
    EXPECT_EQ(messages.texts(),
              QStringList{
                  QStringLiteral("Necessário conexão com a internet para consultar cadastro de clientes.")});
    EXPECT_FALSE(window->Querying());
    messages.clear();

    // A server that fails the method: the error names it; the next query that works shows no old error.
    testsupport::SalesServerProcess failing;
    // A separate server process that answers VendasProdutosJSON with status 500, reached through
    // its own client module and window.
    ASSERT_TRUE(failing.start({"--seed", "demo", "--scale", "1", "--fail", "VendasProdutosJSON=500"}));
    TClientModule failingModule(failing.endpoints(), ConnectionLimits{3000, 5});
    TfrmRankingProduto other(db, failingModule);
    other.show();
    QSignalSpy finished(&other, &TfrmRankingProduto::queryFinished);
    other.btPesquisarClick();
    ASSERT_TRUE(finished.wait(20000));
    // The server check passed but the customer data call failed, so the message shown is the
    // customer-query one.
    EXPECT_TRUE(other.ConectouServidor());
    EXPECT_FALSE(other.RecebeuCadastro());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Erro ao consultar os clientes: ")));
    // Kept to prove that the later connection failure does not reuse this text.
    const QString callError = other.MensagemErro();
    EXPECT_FALSE(callError.isEmpty());

    // The server gone: the connection message ends with the server check's own text, not the
    // earlier query's error.
    failing.stop();
    messages.clear();
    other.btPesquisarClick();
    // The same spy is reused; wait() waits for a new emission, not the earlier one.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(other.ConectouServidor());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        QStringLiteral("Erro na conexão ao servidor. Por favor, tente mais tarde.")));
    EXPECT_FALSE(messages.texts()[0].contains(callError)) << messages.texts()[0].toStdString();
    EXPECT_NE(other.MensagemErro(), callError);

    messages.clear();
    // Back on the fixture's working window, a good search leaves MensagemErro empty and shows no
    // message.
    query();
    EXPECT_TRUE(window->RecebeuCadastro());
    EXPECT_TRUE(window->MensagemErro().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}
