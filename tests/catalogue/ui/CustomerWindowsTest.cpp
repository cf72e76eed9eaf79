/*
 * Drives the customer search window and the financial card dialog against the database of a
 * CustomerFixture whose "today" is fixed. The search window is built anew for each test and told
 * that date. Report documents are collected in `shown` instead of being displayed, and message
 * texts are collected by `messages`. The helpers read the grid by header text and by the code in
 * its first column, so the tests do not depend on row positions. They select rows the way the
 * detail panel and the buttons follow them.
 */
#include "CustomerFixture.h"
#include "catalogue/ui/TfrmConsultaClientes.h"
#include "catalogue/ui/TfrmInfoCliente.h"
#include "common/ui/MessageBox.h"
#include "reports/ChartPainter.h"
#include "reports/ReportDocument.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::child;

namespace {

class CustomerWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window is built in SetUp, after `fixture` and `db`. It gets the fixture's date
        // before being shown, so day counts and overdue colours use that date.
        window = std::make_unique<TfrmConsultaClientes>(db);
        window->SetToday(fixture.today);
        // Keeps each report document the window produces, so tests can inspect it.
        window->SetReportViewer(
            [this](const reports::ReportDocument& document, QWidget*) { shown.push_back(document); });
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    // The codes in the grid's display order, read from column 0.
    QStringList codes()
    {
        QStringList result;
        QAbstractItemModel* model = child<QTableView>(window.get(), "dbgClientes")->model();
        for (int i = 0; i < model->rowCount(); ++i)
            result << model->index(i, 0).data().toString();
        return result;
    }

    // Finds the column by its header text and the row by the code in column 0. An unknown code
    // gives an invalid index. An unknown header leaves `col` at -1, which also gives an invalid
    // index.
    QModelIndex cell(const QString& code, const char* column)
    {
        QAbstractItemModel* model = child<QTableView>(window.get(), "dbgClientes")->model();
        int col = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(column))
                col = c;
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->index(i, 0).data().toString() == code)
                return model->index(i, col);
        return {};
    }

    void select(const QString& code)
    {
        auto* grid = child<QTableView>(window.get(), "dbgClientes");
        // Moving the current index is what the detail panel and the buttons follow.
        grid->setCurrentIndex(cell(code, "Código"));
    }

    // Declared before `db` because `db` is opened from it, and members are built in declaration
    // order.
    CustomerFixture fixture{QDate(2026, 9, 15)};
    store::Database db = fixture.open();
    std::unique_ptr<TfrmConsultaClientes> window;
    std::vector<reports::ReportDocument> shown;
    MessageRecorder messages;
};

TEST_F(CustomerWindowsTest, SearchShowsTotalsCountAndColours)
{
    EXPECT_FALSE(child<QPushButton>(window.get(), "btGrafico")->isEnabled());
    EXPECT_FALSE(child<QLabel>(window.get(), "lbQuantidade")->isVisible());
    // The city typed in lower case and without accents still matches.
    QTest::keyClicks(child<QLineEdit>(window.get(), "edCidade"), "sao paulo");
    window->btPesquisarClick();
    EXPECT_EQ(codes(), (QStringList{"000123", "000000", "000200"}));
    EXPECT_EQ(child<QLabel>(window.get(), "lbQuantidade")->text(), "3 Cliente(s) Encontrado(s).");
    EXPECT_TRUE(child<QLabel>(window.get(), "lbQuantidade")->isVisible());
    // Amounts are shown with a comma as decimal mark; an empty cell means no total limit.
    EXPECT_EQ(cell("000123", "Valor em Aberto").data().toString(), "150,50");
    EXPECT_EQ(cell("000123", "Limite Disponível").data().toString(), "849,50");
    EXPECT_EQ(cell("000200", "Limite Total").data().toString(), "");
    EXPECT_EQ(cell("000200", "Limite Disponível").data().toString(), "-70,00");

    // An overdue title: white on red; titles in time: light green; none: the row's own colour.
    EXPECT_EQ(cell("000123", "Em Aberto").data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(cell("000123", "Em Aberto").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_TRUE(cell("000123", "Em Aberto").data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(cell("000200", "Em Aberto").data(Qt::BackgroundRole).value<QColor>(), QColor(206, 255, 206));
    EXPECT_EQ(cell("000000", "Em Aberto").data(Qt::BackgroundRole).value<QColor>(), QColor(250, 248, 245));
    EXPECT_EQ(cell("000123", "Código").data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

    // The detail panel follows the current row.
    select("000200");
    // The seller is shown as a five-digit code and a name.
    EXPECT_EQ(child<QLabel>(window.get(), "lbRazao")->text(), "MECANICA D'AVILA");
    EXPECT_EQ(child<QLabel>(window.get(), "lbVendedor")->text(), "00013-MARIA");
    EXPECT_EQ(child<QLabel>(window.get(), "lbValor")->text(), "80,00");
    EXPECT_TRUE(child<QPushButton>(window.get(), "btGrafico")->isEnabled());

    // A blocked customer's code is white on red.
    child<QLineEdit>(window.get(), "edCidade")->clear();
    QTest::keyClicks(child<QLineEdit>(window.get(), "edCidade"), "CAMPINAS");
    EXPECT_EQ(codes(), QStringList{}); // a changed field discards the result
    window->btPesquisarClick();
    EXPECT_EQ(cell("000300", "Código").data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));

    // A representative who is no supervisor: the other seller's overdue title does not count.
    fixture.setSupervisor("N");
    child<QLineEdit>(window.get(), "edCidade")->clear();
    QTest::keyClicks(child<QLineEdit>(window.get(), "edCodigo"), "123");
    window->btPesquisarClick();
    // With the other seller's title excluded, the open value drops from 150,50 to 100,00. The only
    // remaining title is in time, so the cell turns light green.
    EXPECT_EQ(cell("000123", "Valor em Aberto").data().toString(), "100,00");
    EXPECT_EQ(cell("000123", "Em Aberto").data(Qt::BackgroundRole).value<QColor>(), QColor(206, 255, 206));
    EXPECT_TRUE(messages.texts().isEmpty());

    // The code "123" typed earlier is still in its field, so adding this name matches nobody.
    QTest::keyClicks(child<QLineEdit>(window.get(), "edRazao"), "NINGUEM");
    window->btPesquisarClick();
    EXPECT_EQ(messages.texts(), QStringList{"Nenhum cliente encontrado."});
    EXPECT_EQ(window->RowCount(), 0);
    // The list report cannot be asked for on an empty grid.
    EXPECT_FALSE(child<QPushButton>(window.get(), "btListaClientes")->isEnabled());
}

TEST_F(CustomerWindowsTest, DaysSinceLastPurchaseAndTheDateOrderings)
{
    QTest::keyClicks(child<QLineEdit>(window.get(), "edDiasUltimaCompra"), "89");
    // PageDown in a filter field starts the search, as the Search button does.
    QTest::keyClick(child<QLineEdit>(window.get(), "edDiasUltimaCompra"), Qt::Key_PageDown);
    EXPECT_EQ(codes(), (QStringList{"000200", "000123", "000300", "000000"}));
    auto* header = child<QTableView>(window.get(), "dbgClientes")->horizontalHeader();
    // The header text is checked first, so a moved column fails here instead of in the order
    // checks.
    const int lastPurchase = 6;
    ASSERT_EQ(child<QTableView>(window.get(), "dbgClientes")
                  ->model()
                  ->headerData(lastPurchase, Qt::Horizontal)
                  .toString(),
              QString::fromUtf8("Última Compra"));
    // Emits the header's click signal directly: the first click reverses the initial order, and a
    // second click restores it.
    emit header->sectionClicked(lastPurchase);
    EXPECT_EQ(codes(), (QStringList{"000000", "000300", "000123", "000200"}));
    emit header->sectionClicked(lastPurchase);
    EXPECT_EQ(codes(), (QStringList{"000200", "000123", "000300", "000000"}));
    // Sorting by name moves the current row to the first row.
    emit header->sectionClicked(1); // by name
    EXPECT_EQ(codes(), (QStringList{"000123", "000000", "000200", "000300"}));
    EXPECT_EQ(child<QTableView>(window.get(), "dbgClientes")->currentIndex().row(), 0);
}

// A name typed without accents on a laptop keyboard finds the customer registered with them.
TEST_F(CustomerWindowsTest, NameTypedWithoutAccentsFindsTheAccentedCustomer)
{
    // The name and the city are stored with accents; the lower-case, unaccented text typed below
    // must find them.
    db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO, CIDADE, ESTADO) VALUES ('000400', :R, :C, 'SC')",
           {{":R", QString::fromUtf8("PEÇAS MOREIRA LTDA")}, {":C", QString::fromUtf8("SÃO JOSÉ")}});
    QTest::keyClicks(child<QLineEdit>(window.get(), "edRazao"), "pecas moreira");
    QTest::keyClick(child<QLineEdit>(window.get(), "edRazao"), Qt::Key_PageDown);
    EXPECT_EQ(codes(), QStringList{"000400"});
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    child<QLineEdit>(window.get(), "edRazao")->clear();
    QTest::keyClicks(child<QLineEdit>(window.get(), "edCidade"), "sao jose");
    QTest::keyClick(child<QLineEdit>(window.get(), "edCidade"), Qt::Key_PageDown);
    EXPECT_EQ(codes(), QStringList{"000400"});
}

TEST_F(CustomerWindowsTest, NotesAreSavedPerCustomer)
{
    window->btPesquisarClick();
    select("000123");
    auto* notes = child<QPlainTextEdit>(window.get(), "mmObservacoes");
    auto* save = child<QPushButton>(window.get(), "btSalvarObservacoes");
    // The notes field can be edited, but saving is enabled only after an actual edit.
    EXPECT_FALSE(notes->isReadOnly());
    EXPECT_FALSE(save->isEnabled());
    notes->setFocus();
    QTest::keyClicks(notes, "Cobrar boleto vencido.");
    EXPECT_TRUE(save->isEnabled());
    save->click();
    // Saving disables the button again and stores the text under this customer's code.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(LoadCustomerNotes(db, "000123"), "Cobrar boleto vencido.");
    // Loading another customer's notes is no edit.
    select("000200");
    EXPECT_EQ(notes->toPlainText(), "");
    EXPECT_FALSE(save->isEnabled());
    select("000123");
    EXPECT_EQ(notes->toPlainText(), "Cobrar boleto vencido.");
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(CustomerWindowsTest, HandOffsAndReports)
{
    window->btPesquisarClick();
    // Windows of later versions: disabled with the shell's hint.
    for (const char* name :
         {"btAdicionarPedido", "btStatusPedidos", "btDctosPendentes", "btAgendar", "btAgendamentos"}) {
        EXPECT_FALSE(child<QPushButton>(window.get(), name)->isEnabled()) << name;
        EXPECT_EQ(child<QPushButton>(window.get(), name)->toolTip(),
                  QString::fromUtf8("Disponível em uma próxima versão"))
            << name;
    }
    QStringList handed;
    // Once hand-offs are set, the buttons are enabled and pass on the current row. The new order
    // receives its code, and the open titles receive its e-mail.
    window->SetHandOffs(
        {.newOrder = [&](QWidget*, const CustomerListRow& c) { handed << "pedido " + c.CODIGO; },
         .openTitles = [&](QWidget*, const CustomerListRow& c) { handed << "titulos " + c.EMAIL; }});
    select("000123");
    EXPECT_TRUE(child<QPushButton>(window.get(), "btAdicionarPedido")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(window.get(), "btDctosPendentes")->isEnabled());
    child<QPushButton>(window.get(), "btAdicionarPedido")->click();
    child<QPushButton>(window.get(), "btDctosPendentes")->click();
    EXPECT_EQ(handed, (QStringList{"pedido 000123", "titulos cliente000123@exemplo.com.br"}));
    select("000000"); // no open titles
    EXPECT_FALSE(child<QPushButton>(window.get(), "btDctosPendentes")->isEnabled());

    // The chart of the customer's months, and the list in the grid's order.
    select("000123");
    child<QPushButton>(window.get(), "btGrafico")->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].allTexts().contains(QString::fromUtf8("Gráfico de cliente")));
    // Chart operations on the document's first page; exactly one chart is expected.
    const auto charts = shown[0].ops(0, reports::DrawOp::Kind::Chart);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0]->chart->title, "000123-AUTO PECAS SILVA LTDA");
    ASSERT_EQ(charts[0]->chart->points.size(), 2);
    // Two months with sales; the first is labelled "JUL" with 350.
    EXPECT_EQ(charts[0]->chart->points[0].label, "JUL");
    EXPECT_DOUBLE_EQ(charts[0]->chart->points[0].value, 350);
    select("000300");
    child<QPushButton>(window.get(), "btGrafico")->click();
    // A customer with no sales in the last six months gets a message and no new document.
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8("Nenhuma venda encontrada nos últimos 6 meses.")});
    EXPECT_EQ(shown.size(), 1u);

    select("000200");
    child<QPushButton>(window.get(), "btListaClientes")->click();
    ASSERT_EQ(shown.size(), 2u);
    const QStringList texts = shown[1].allTexts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Relatório de Cliente Resumido")));
    // The list follows the grid's order by name and includes the total "1.520,75".
    EXPECT_LT(texts.indexOf("000123"), texts.indexOf("000000"));
    EXPECT_LT(texts.indexOf("000000"), texts.indexOf("000200"));
    EXPECT_TRUE(texts.contains("1.520,75"));
    EXPECT_EQ(window->Current()->CODIGO, "000200"); // the grid stays on its row
}

TEST_F(CustomerWindowsTest, FinancialCard)
{
    // Each card is a new dialog for the typed code, dated with the fixture's date and without a
    // parent.
    const auto card = [&](const QString& code) {
        auto dialog = std::make_unique<TfrmInfoCliente>(db, code, nullptr, fixture.today);
        return dialog;
    };
    auto info = card("000123");
    EXPECT_EQ(info->findChild<QLineEdit*>("edLimiteDisponivel")->text(), "849,50");
    EXPECT_EQ(info->findChild<QLabel*>("lbValorTotal")->text(), "Valor Total: R$ 150,50 - 2 Documento(s)");
    QAbstractItemModel* model = info->findChild<QTableView*>("dbgDocumentos")->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), "NF1002-1");
    EXPECT_EQ(model->index(0, 1).data().toString(), "50,50");
    EXPECT_EQ(model->index(0, 3).data().toInt(), 5);

    fixture.setSupervisor("N");
    // The code without leading zeros finds 000123. After the restriction the total counts one
    // title, but the available limit stays 849,50.
    info = card("123");
    EXPECT_EQ(info->findChild<QLabel*>("lbValorTotal")->text(), "Valor Total: R$ 100,00 - 1 Documento(s)");
    EXPECT_EQ(info->findChild<QLineEdit*>("edLimiteDisponivel")->text(), "849,50");
    info = card("000000");
    EXPECT_EQ(info->findChild<QLabel*>("lbValorTotal")->text(), "Nenhum documento em aberto");
    // With no open titles the card says so and shows the whole limit.
    EXPECT_EQ(info->findChild<QLineEdit*>("edLimiteDisponivel")->text(), "300,00");
    info->show();
    // Escape pressed in the documents grid closes the dialog.
    QTest::keyClick(info->findChild<QTableView*>("dbgDocumentos"), Qt::Key_Escape);
    EXPECT_FALSE(info->isVisible());
}

} // namespace
