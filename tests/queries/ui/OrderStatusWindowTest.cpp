// The order status window against the reference server, on a program folder synchronised from it.
#include "common/AppContext.h"
#include "common/PriceHelpers.h"
#include "common/TCriptografa.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmCadastroPedidosConsulta.h"
#include "queries/ui/TfrmConsultaDocumentos.h"
#include "queries/ui/TfrmConsultaStatusPedidos.h"
#include "reports/ReportDocument.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/Settings.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// With REP_SCREENSHOT_DIR set (under xvfb and the xcb platform), the window as drawn and the whole
// screen, to look at.
void Screenshot(QWidget* w, const QString& name)
{
    // Nothing happens unless the variable is set.
    const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    const QRect screen = w->screen()->availableGeometry();
    // Centred sideways and 10 pixels from the top: for a 1366 pixel wide area and a 1100 pixel
    // frame the left edge moves 133 pixels in.
    w->move(screen.topLeft() + QPoint((screen.width() - w->frameGeometry().width()) / 2, 10));
    // Gives the window time to be drawn before grabbing it.
    QTest::qWait(300);
    w->grab().save(dir + "/" + name + ".png");
    // The external import command grabs the whole screen; its exit code is ignored.
    QProcess::execute("import", {"-window", "root", dir + "/" + name + "-screen.png"});
}

// A program folder of the demo seller pointed at the server: the user row and Servidor.ini.
struct AppFolder
{
    // Inserts the user row with the password encrypted by EncryptText, then writes the server
    // endpoints into the folder.
    explicit AppFolder(const testsupport::SalesServerProcess& server)
    {
        fresh.db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, ACESSOS, SUPERVISOR) "
                     "VALUES (1, "
                     "'DEMO', 'DEMO', :SENHA, '', 3, 'S')",
                     {{":SENHA", EncryptText("1234")}});
        // The connection is closed before the folder is handed on to the endpoints file and the
        // sync.
        fresh.db.close();
        SaveServerEndpoints(path(), server.endpoints());
    }
    QString path() const { return fresh.path(); }
    store::Database open() const
    {
        store::Database db = fresh.open();
        // Each connection from open gets a busy timeout of 5000.
        db.setBusyTimeout(5000);
        return db;
    }
    testsupport::FreshDatabase fresh;
};

class OrderStatusWindow : public ::testing::Test
{
protected:
    // One server process and one synchronised folder serve every test of the suite; the sync runs
    // through repcli against the folder.
    static void SetUpTestSuite()
    {
        server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1"})) << server->output().toStdString();
        folder = new AppFolder(*server);
        const testsupport::ProcessResult sync = testsupport::RunRepcli({"sync", "--app-dir", folder->path()});
        ASSERT_EQ(sync.exitCode, 0) << sync.out.toStdString() << sync.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        // The folder is deleted before the server that it was synchronised from.
        delete folder;
        folder = nullptr;
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        saved = App();
        db = folder->open();
        // The user row sets the login and password in App() that the module sends to the server.
        store::ApplyUserRow(store::ReadUserRow(db), App());
        // Starts each test with no server version recorded.
        App().ServerVersion.clear();
        module = std::make_unique<TClientModule>(server->endpoints(), ConnectionLimits{3000, 5});
        // Local orders are removed so each test starts with none, which the order-generation test
        // counts on.
        db.run("DELETE FROM TB_ITENS_PEDIDO");
        db.run("DELETE FROM TB_PEDIDO");
    }
    // Restores App(), including a password a test changed.
    void TearDown() override { App() = saved; }

    store::Rows serverSelect(const QString& sql)
    {
        // Opened read-only on each call, so the server's own data is read as it stands.
        store::Database serverDb =
            store::Database::open(server->databasePath(), store::Database::OpenMode::ReadOnly);
        return serverDb.select(sql);
    }

    // A customer of the demo seller, known locally, with an order that still owes items.
    double customerWithBalance()
    {
        // The demo seller's customer with the most owed item lines, an item being owed while its
        // ordered quantity exceeds the sent one.
        const store::Rows rows = serverSelect(
            "SELECT P.PD_CODCLI FROM PEDIDO P JOIN PEDIDO_ITEM I ON I.PD_NUMPED = P.PD_NUMPED WHERE "
            "P.PD_CODVEN "
            "= 1 AND I.IT_QTDPED > I.IT_QTDENV GROUP BY P.PD_CODCLI ORDER BY COUNT(*) DESC LIMIT 1");
        // Returns 0 when no customer qualifies.
        return rows.isEmpty() ? 0 : rows.number(0, "PD_CODCLI");
    }

    // Shows the window for the customer and waits for the query it starts by itself.
    void showFor(TfrmConsultaStatusPedidos& window, double customer)
    {
        // Set before show, since showing starts the query for this customer.
        window.CodigoCliente = customer;
        window.SetCaption(QStringLiteral("Cliente: %1-TESTE").arg(customer));
        // The spy exists before show so a quickly finished query is not missed.
        QSignalSpy finished(&window, &ServerQueryWindow::queryFinished);
        // The size is capped by the screen less a margin: on a 1024×768 area the cap is 1008×728,
        // so the window becomes 1008×640.
        window.resize(
            QSize(1100, 640).boundedTo(window.screen()->availableGeometry().size() - QSize(16, 40)));
        window.show();
        ASSERT_TRUE(finished.wait(20000));
    }

    static testsupport::SalesServerProcess* server;
    static AppFolder* folder;
    AppContext saved;
    store::Database db;
    std::unique_ptr<TClientModule> module;
    MessageRecorder messages{DialogButton::Yes};
};
testsupport::SalesServerProcess* OrderStatusWindow::server = nullptr;
AppFolder* OrderStatusWindow::folder = nullptr;

TEST_F(OrderStatusWindow, ShowsTheStagesAndTheItemsOfTheCurrentOrder)
{
    const double customer = customerWithBalance();
    ASSERT_GT(customer, 0);
    TfrmConsultaStatusPedidos window(db, *module, {});
    showFor(window, customer);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_TRUE(window.RecebeuPedidos());
    // Sorted as the window sorts: newest order date first, then the highest number.
    const store::Rows orders = serverSelect(
        QStringLiteral(
            "SELECT PD_NUMPED, DATA_FATURAMENTO FROM PEDIDO WHERE PD_CODCLI = %1 ORDER BY PD_DATPED "
            "DESC, PD_NUMPED DESC")
            .arg(customer));
    ASSERT_EQ(window.OrderCount(), orders.size());

    auto* grid = window.findChild<QTableView*>("dbgPedidos");
    const QAbstractItemModel* model = grid->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Pedido", "Valor", "Data", "Recebido", "Processado", "Crédito", "Vendas",
                                   "Separação", "Conferência", "Faturamento", "Status"}));
    const int invoicing = titles.indexOf("Faturamento");
    const int checking = titles.indexOf("Conferência");
    // An invoiced order shows its invoicing stage and its checking stage; an uninvoiced one leaves
    // invoicing empty.
    for (int i = 0; i < orders.size(); ++i) {
        const bool invoiced = orders.value(i, "DATA_FATURAMENTO").isValid();
        EXPECT_EQ(window.Order(i).PEDIDO, orders.number(i, "PD_NUMPED"));
        EXPECT_EQ(model->index(i, invoicing).data().toString().isEmpty(), !invoiced) << i;
        if (invoiced) {
            EXPECT_FALSE(model->index(i, checking).data().toString().isEmpty()) << i;
        }
    }

    // Each order shows its own items; "Gerar Pedido" follows them.
    auto* generate = window.findChild<QPushButton*>("btGerarPedido");
    int withItems = 0;
    for (int i = 0; i < window.OrderCount(); ++i) {
        window.SelectOrder(i);
        // The items shown for an order are exactly its owed items on the server.
        const store::Rows owed = serverSelect(
            QStringLiteral("SELECT IT_CODPRO FROM PEDIDO_ITEM WHERE PD_NUMPED = %1 AND IT_QTDPED > IT_QTDENV")
                .arg(qint64(window.Order(i).PEDIDO)));
        EXPECT_EQ(window.ItemCount(), owed.size()) << i;
        for (int k = 0; k < window.ItemCount(); ++k)
            EXPECT_EQ(window.Item(k).PEDIDO, window.Order(i).PEDIDO);
        // The generate button is enabled only when the selected order owes something.
        EXPECT_EQ(generate->isEnabled(), owed.size() > 0) << i;
        withItems += owed.size() > 0;
    }
    EXPECT_GT(withItems, 0);
    // Leaves an order with items selected for the screenshot and the group title.
    for (int i = 0; i < window.OrderCount(); ++i) {
        window.SelectOrder(i);
        if (window.ItemCount() > 0)
            break;
    }
    Screenshot(&window, "TfrmConsultaStatusPedidos");
    EXPECT_EQ(window.findChild<QGroupBox*>("gbItens")->title(),
              QString::fromUtf8("PRODUTOS SEM ESTOQUE DISPONÍVEL NA DATA DA COMPRA"));
}

TEST_F(OrderStatusWindow, AFailedQueryTellsWhyAndTheNextStartsClean)
{
    // A second server that answers the order query with a failure, for this test only.
    testsupport::SalesServerProcess failing;
    ASSERT_TRUE(failing.start({"--seed", "demo", "--scale", "1", "--fail", "ConsultaPedidosJSON=500"}));
    TClientModule other(failing.endpoints(), ConnectionLimits{3000, 5});
    TfrmConsultaStatusPedidos window(db, other, {});
    showFor(window, customerWithBalance());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QString::fromUtf8("Erro ao consultar os pedidos: ")))
        << messages.texts()[0].toStdString();
    // The error text ends with a period.
    EXPECT_TRUE(messages.texts()[0].endsWith(u'.'));
    EXPECT_EQ(window.OrderCount(), 0);

    // In one window: a refused check, then a query that succeeds starts without the last error.
    messages.clear();
    // A wrong password makes the server refuse the check; the window keeps the error text.
    App().Password = "errada";
    TfrmConsultaStatusPedidos same(db, *module, {});
    showFor(same, customerWithBalance());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QString::fromUtf8("Erro na conexão ao servidor.")));
    EXPECT_FALSE(same.MensagemErro().isEmpty());
    messages.clear();
    App().Password = "1234";
    QSignalSpy finished(&same, &ServerQueryWindow::queryFinished);
    // A new query with the right password must clear the last error before it starts.
    same.btPesquisarClick();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(same.MensagemErro().isEmpty());
    EXPECT_TRUE(same.RecebeuPedidos());
    EXPECT_GT(same.OrderCount(), 0);
}

// A server that expects another version of the program answers no query: the window says an
// update is available and hands over to the application update.
TEST_F(OrderStatusWindow, AServerOfAnotherVersionOffersTheUpdate)
{
    testsupport::SalesServerProcess newer;
    ASSERT_TRUE(newer.start({"--seed", "demo", "--scale", "1"})) << newer.output().toStdString();
    // The server's database is given another program version, so it answers no query.
    store::Database::open(newer.databasePath()).exec("UPDATE EMPRESA SET VERSAO = '1.01.031'");
    TClientModule other(newer.endpoints(), ConnectionLimits{3000, 5});
    TfrmConsultaStatusPedidos window(db, other, {});
    int updatesOpened = 0;
    // Records each call and checks the window is passed as parent.
    window.SetUpdateOpener([&](QWidget* parent) {
        EXPECT_EQ(parent, &window);
        ++updatesOpened;
    });
    showFor(window, customerWithBalance());
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8("Existe uma atualização do sistema disponível")});
    EXPECT_EQ(updatesOpened, 1);
    EXPECT_EQ(window.OrderCount(), 0);
}

TEST_F(OrderStatusWindow, GerarPedidoMakesAnOrderOfTheItemsWithBalance)
{
    const double customer = customerWithBalance();
    TfrmConsultaStatusPedidos* shown = nullptr;
    qint64 openedId = 0;
    bool hiddenMeanwhile = false;
    OrderStatusServices services;
    // The service records the id, notes whether the status window is hidden meanwhile, and passes
    // the owed lines numbered from 1 with their balances.
    services.openOrder = [&](QWidget* over, qint64 orderId, const std::vector<queries::OwedLine>& lines) {
        openedId = orderId;
        hiddenMeanwhile = shown && !shown->isVisible();
        QList<catalogue::AcceptedLine> include;
        for (const queries::OwedLine& line : lines)
            include.append({int(include.size()) + 1, line.codigo, line.saldo, 0});
        // Closes the order window once its inclusion is concluded; the zero-delay timer lets the
        // signal's handlers finish first.
        testsupport::WhenShown<TfrmCadastroPedidosConsulta>([](TfrmCadastroPedidosConsulta* order) {
            QObject::connect(order, &TfrmCadastroPedidosConsulta::inclusaoConcluida, order,
                             [order] { QTimer::singleShot(0, order, &QWidget::close); });
        });
        TfrmCadastroPedidosConsulta::Abre(db, OrderWindowServices{}, orderId, include, over);
    };
    // Owned by the unique_ptr; the raw pointer lets the service lambda check visibility.
    auto* window = new TfrmConsultaStatusPedidos(db, *module, services);
    std::unique_ptr<TfrmConsultaStatusPedidos> owner(window);
    shown = window;
    showFor(*window, customer);
    int current = -1;
    // The first order that owes items is selected.
    for (int i = 0; i < window->OrderCount() && current < 0; ++i) {
        window->SelectOrder(i);
        if (window->ItemCount() > 0)
            current = i;
    }
    ASSERT_GE(current, 0);
    // Owed balances are summed per product, skipping items with no positive balance.
    QMap<QString, double> owed;
    for (int k = 0; k < window->ItemCount(); ++k)
        if (window->Item(k).SALDO > 0)
            owed[window->Item(k).CODIGO] += window->Item(k).SALDO;

    // Declined: nothing is stored.
    messages.queueAnswers({DialogButton::No});
    window->findChild<QPushButton*>("btGerarPedido")->click();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PEDIDO").toInt(), 0);
    EXPECT_EQ(openedId, 0);

    messages.clear();
    window->findChild<QPushButton*>("btGerarPedido")->click();
    EXPECT_EQ(messages.texts().value(0), QString::fromUtf8("Confirma a geração do pedido?"));
    ASSERT_GT(openedId, 0);
    // The status window was hidden while the order window was open and is visible again
    // afterwards.
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PEDIDO").toInt(), 1);
    const store::Rows header = db.select("SELECT * FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", openedId}});
    ASSERT_EQ(header.size(), 1);
    // The customer code is stored with six digits, so a customer 42 becomes 000042.
    EXPECT_EQ(header.text(0, "CODIGOCLIENTE"), QStringLiteral("%1").arg(qint64(customer), 6, 10, QChar('0')));
    EXPECT_EQ(header.text(0, "STATUS_PEDIDO"), "Aberto");

    // Lines are summed per product, with the lowest unit price and the product's package.
    const store::Rows lines = db.select(
        "SELECT I.CODIGOPRODUTO, SUM(I.QUANTIDADE) AS Q, MIN(I.VALORUNITARIO) AS V, MAX(P.EMBALAGEM) AS E "
        "FROM TB_ITENS_PEDIDO I JOIN TB_PRODUTO P ON P.CODIGO = I.CODIGOPRODUTO WHERE I.IDPEDIDO = :ID "
        "GROUP BY I.CODIGOPRODUTO",
        {{":ID", openedId}});
    QMap<QString, double> stored;
    QMap<QString, double> packages;
    for (int i = 0; i < lines.size(); ++i) {
        stored[lines.text(i, "CODIGOPRODUTO")] = lines.number(i, "Q");
        packages[lines.text(i, "CODIGOPRODUTO")] = lines.number(i, "E");
        EXPECT_GT(lines.number(i, "V"), 0) << lines.text(i, "CODIGOPRODUTO").toStdString();
    }
    // Every product owed is there with its balance (raised to the product's package, as a typed
    // quantity is), or was reported as not saved; nothing else is.
    const QString reported = messages.texts().mid(1).join(u'\n');
    for (auto it = owed.begin(); it != owed.end(); ++it) {
        if (stored.contains(it.key())) {
            const double package = packages[it.key()];
            // With a package the balance is raised by RoundToPackage to fit it; otherwise it is
            // stored as owed.
            EXPECT_DOUBLE_EQ(stored[it.key()],
                             package > 0 ? RoundToPackage(2, package, it.value()) : it.value())
                << it.key().toStdString();
        } else {
            // A product not stored must appear in the report as "item" followed by its code and a
            // space.
            EXPECT_TRUE(reported.contains(QStringLiteral("item %1 ").arg(it.key())))
                << it.key().toStdString();
        }
    }
    EXPECT_GT(stored.size(), 0);
    // No product outside the owed ones is stored.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_TRUE(owed.contains(it.key())) << it.key().toStdString();
}

TEST_F(OrderStatusWindow, OpenTitlesTotalThemAndFetchTheSlipToOpenOrMail)
{
    // The application folder decides where the slips are written.
    App().SetAppDir(folder->path());
    // A customer with at least two titles of positive value from the synchronised data.
    const store::Rows customers =
        db.select("SELECT CODIGOCLIENTE, COUNT(*) AS N, SUM(VALOR) AS T FROM TB_DOCUMENTOS_ABERTOS WHERE "
                  "VALOR > 0 GROUP BY "
                  "CODIGOCLIENTE HAVING COUNT(*) > 1 ORDER BY CODIGOCLIENTE LIMIT 1");
    ASSERT_EQ(customers.size(), 1) << "the synchronised titles hold no customer with two titles";
    const QString customer = customers.text(0, "CODIGOCLIENTE");
    QStringList opened;
    QStringList mailed;
    int previews = 0;
    OpenTitlesServices services;
    services.openFile = [&](const QString& path) { opened << path; };
    services.mailSlip = [&](QWidget*, const QString& recipients, const QString& fileName) {
        mailed << recipients + '|' + fileName;
    };
    services.preview = [&](const reports::ReportDocument&, QWidget*) { ++previews; };
    TfrmConsultaDocumentos window(db, *module, services, customer);
    window.Email = "compras@cliente.com.br";
    window.resize(QSize(820, 520).boundedTo(window.screen()->availableGeometry().size() - QSize(16, 40)));
    window.show();
    Screenshot(&window, "TfrmConsultaDocumentos");
    ASSERT_EQ(window.RowCount(), customers.number(0, "N"));
    // The total uses the Brazilian locale with two decimals, so 1234.5 reads 1.234,50.
    EXPECT_EQ(
        window.TotalLine(),
        QStringLiteral("Total: R$ %1 - %2 documentos")
            .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(customers.number(0, "T"), 'f', 2))
            .arg(window.RowCount()));
    window.findChild<QPushButton*>("btRelatorio")->click();
    EXPECT_EQ(previews, 1);

    // The slip of the first title, opened with the system's application.
    QSignalSpy finished(&window, &TfrmConsultaDocumentos::boletoFinished);
    window.SelectRow(0);
    window.findChild<QPushButton*>("btBoleto")->click();
    // Close stays disabled while the slip is being fetched.
    EXPECT_FALSE(window.findChild<QPushButton*>("btFechar")->isEnabled());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFile::exists(opened[0]));
    // The slip is saved in the Boletos folder of the application folder.
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), QDir(folder->path()).filePath("Boletos"));
    EXPECT_TRUE(window.findChild<QPushButton*>("btFechar")->isEnabled());

    // Sent by e-mail instead: the mail window finds the file in its slip folder.
    window.findChild<QCheckBox*>("cbEnviarEmail")->setChecked(true);
    window.findChild<QPushButton*>("btBoleto")->click();
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(mailed.size(), 1);
    const QString fileName = mailed[0].section('|', 1);
    EXPECT_EQ(mailed[0].section('|', 0, 0), "compras@cliente.com.br");
    // Fetched again, the slip keeps the file name it had when opened.
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), fileName);
    TfrmEnvioEmail mail(db);
    // The mail window's attachment folder for slips holds the fetched file.
    mail.Pedido = reports::kBoletoEmailNumber;
    EXPECT_TRUE(QFile::exists(QDir(mail.AttachmentFolder()).filePath(fileName)))
        << mail.AttachmentFolder().toStdString();
}

} // namespace
