/*
 * Tests the main window's frame around its embedded windows. It covers the side-bar groups and
 * buttons, and the stack of open windows that ControleUltimaTela reports by button name, most
 * recent first. It also covers the close refused while an order is being edited, the
 * synchronisation button, the title, the date picker and two free helpers. SetUp opens a fresh
 * database, sets a seller name and registers two small windows under the product-search and order
 * names, so side-bar clicks open them inside the work area. front() returns the visible direct
 * child of the work area. The message recorder answers questions with No unless a test changes the
 * answer.
 */
#include "app/AppStyle.h"
#include "app/SideBar.h"
#include "app/TfrmBuscaData.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/QtPrinters.h"
#include "common/ui/MessageBox.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace fixture {

// Two small working windows in the shape every embedded window has: a close button that hides
// the window, a result list and a first field.
class SearchWindow : public QWidget
{
public:
    // Gives the main window's focus rule a choice to make: the code field when the grid is empty,
    // the grid when it has rows.
    explicit SearchWindow(QWidget* parent) : QWidget(parent)
    {
        auto* grid = new QTableWidget(0, 1, this);
        grid->setObjectName("dbgProdutos");
        auto* code = new QLineEdit(this);
        code->setObjectName("edCodigo");
        auto* close = new QPushButton("&Fechar", this);
        close->setObjectName("btFechar");
        // A child widget's close() only hides it, since it lacks WA_DeleteOnClose, so the main
        // window has to react to the hide.
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(code);
        layout->addWidget(grid);
        layout->addWidget(close);
    }
};

class OrderWindow : public QWidget
{
public:
    explicit OrderWindow(QWidget* parent) : QWidget(parent)
    {
        auto* customer = new QLineEdit(this);
        customer->setObjectName("edCodCliente");
        auto* close = new QPushButton("&Fechar", this);
        close->setObjectName("btFechar");
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(customer);
        layout->addWidget(close);
        // Dynamic property the main window reads to decide whether an order is being edited. False
        // lets the main window close.
        setProperty("PedidoEmDigitacao", false);
    }
};

// Runs an action whenever its object receives an event of one type.
class EventHook : public QObject
{
public:
    EventHook(QObject* parent, QEvent::Type type, std::function<void()> action)
        : QObject(parent), m_type(type), m_action(std::move(action))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_action();
        // Returning false lets the event reach the object, so the hook only observes.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};

} // namespace fixture

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
        App() = AppContext();
        // The title test expects this seller name word for word.
        App().SellerName = "VENDEDOR DEMONSTRAÇÃO";
        main = std::make_unique<TfrmPrincipal>(&db);
        main->RegisterWindow("TfrmConsultaProdutos",
                             [](QWidget* parent) { return new fixture::SearchWindow(parent); });
        main->RegisterWindow("TfrmCadastroPedidos",
                             [](QWidget* parent) { return new fixture::OrderWindow(parent); });
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->FirstActivationDone(); }));
    }

    void click(const char* button) { QTest::mouseClick(main->Button(button), Qt::LeftButton); }
    bool bold(const char* button) { return main->Button(button)->font().bold(); }
    QWidget* front() const
    {
        // Only direct children of the work area are embedded windows. The first visible one is
        // taken as the front, and null is returned when none is visible.
        for (QWidget* child : main->WorkArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                return child;
        return nullptr;
    }

    testsupport::FreshDatabase dir;
    // A reference into dir, which is valid only because dir is declared and built first.
    store::Database& db = dir.db;
    std::unique_ptr<TfrmPrincipal> main;
    // No as the default answer keeps the main window open when the close question is asked.
    MessageRecorder messages{DialogButton::No};
};

TEST_F(MainWindowTest, SideBarHasEveryGroupAndButtonInOrder)
{
    QStringList headings;
    // Every bold label in the main window is taken as a group heading, so any other bold label
    // would break this list.
    for (QLabel* label : main->findChildren<QLabel*>())
        if (label->font().bold())
            headings << label->text();
    EXPECT_EQ(headings, QStringList({"Produtos", "Pedidos", "Clientes", "Relatórios", "Utilitários"}));

    for (const SideBarButton& entry : SideBarButtons()) {
        QPushButton* button = main->Button(entry.name);
        ASSERT_NE(button, nullptr) << entry.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(entry.caption)) << entry.name;
        // Only these four buttons lead somewhere in this setup; every other one must be disabled
        // and carry the unavailable hint.
        const bool available = QByteArray(entry.name) == "btSair" || QByteArray(entry.name) == "btProdutos" ||
                               QByteArray(entry.name) == "btIncPed" ||
                               QByteArray(entry.name) == "btTitulosAtrasados";
        EXPECT_EQ(button->isEnabled(), available) << entry.name;
        EXPECT_EQ(button->toolTip(), available ? QString() : QString::fromUtf8(kNotAvailableHint))
            << entry.name;
    }

    bool forced = false;
    // Once a synchronisation opener is set, btAtualizar is enabled and shows no hint.
    main->SetSynchronisationOpener([&](TfrmPrincipal&, bool f) { forced = f; });
    EXPECT_TRUE(main->Button("btAtualizar")->isEnabled());
    EXPECT_TRUE(main->Button("btAtualizar")->toolTip().isEmpty());
}

TEST_F(MainWindowTest, ClosingTheFrontWindowBringsBackThePreviousOne)
{
    click("btProdutos");
    QWidget* search = front();
    ASSERT_NE(search, nullptr);
    auto* grid = search->findChild<QTableWidget*>("dbgProdutos");
    EXPECT_TRUE(search->findChild<QLineEdit*>("edCodigo")->hasFocus()); // empty list: the code field
    // Rows are added only so the test can later see that the same instance came back with its
    // content.
    grid->setRowCount(3);
    EXPECT_EQ(main->ControleUltimaTela(), QStringList({"btProdutos"}));
    EXPECT_TRUE(bold("btProdutos"));

    click("btIncPed");
    QWidget* order = front();
    ASSERT_NE(order, nullptr);
    EXPECT_NE(order, search);
    EXPECT_FALSE(search->isVisible());
    EXPECT_TRUE(order->findChild<QLineEdit*>("edCodCliente")->hasFocus());
    // The new window goes to the head of the list and becomes the only bold button.
    EXPECT_EQ(main->ControleUltimaTela(), QStringList({"btIncPed", "btProdutos"}));
    EXPECT_TRUE(bold("btIncPed"));
    EXPECT_FALSE(bold("btProdutos"));

    // Closing the order hides it; the main window drops its entry and brings the previous window
    // back to the front.
    QTest::mouseClick(order->findChild<QPushButton*>("btFechar"), Qt::LeftButton);
    EXPECT_EQ(front(), search); // the same window, with its rows
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_TRUE(grid->hasFocus()); // filled list: the grid
    EXPECT_EQ(main->ControleUltimaTela(), QStringList({"btProdutos"}));
    EXPECT_TRUE(bold("btProdutos"));
    EXPECT_FALSE(bold("btIncPed"));

    // The same button twice keeps one instance and one entry.
    click("btProdutos");
    // No second instance is made, and the list does not gain a duplicate entry.
    EXPECT_EQ(front(), search);
    EXPECT_EQ(main->ControleUltimaTela(), QStringList({"btProdutos"}));

    QTest::mouseClick(search->findChild<QPushButton*>("btFechar"), Qt::LeftButton);
    // With no window left, front() is null, the list is empty and no button is bold.
    EXPECT_EQ(front(), nullptr);
    EXPECT_TRUE(main->ControleUltimaTela().isEmpty());
    EXPECT_FALSE(bold("btProdutos"));

    // A window closed is made anew.
    click("btIncPed");
    EXPECT_NE(front(), nullptr);
    EXPECT_EQ(main->ControleUltimaTela(), QStringList({"btIncPed"}));
}

TEST_F(MainWindowTest, AWindowThatHidesItselfIsDestroyedAndMadeAnew)
{
    // A plain widget with no close button, so hiding it directly must count as closing it.
    main->RegisterWindow("TfrmConsultaProdutos", [](QWidget* parent) { return new QWidget(parent); });
    click("btProdutos");
    // QPointer turns null once the widget is deleted, which is how the test sees the destruction.
    const QPointer<QWidget> first = front();
    ASSERT_FALSE(first.isNull());
    first->hide();
    EXPECT_TRUE(main->ControleUltimaTela().isEmpty());
    // The deletion may be deferred, so the test waits up to two seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([&first] { return first.isNull(); }, 2000)); // not left behind, hidden

    click("btProdutos");
    EXPECT_NE(front(), nullptr);
    // A single direct child shows that the old window was not kept next to the new one.
    EXPECT_EQ(main->WorkArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(MainWindowTest, AnOrderBeingEditedStopsTheClose)
{
    click("btIncPed");
    QWidget* order = front();
    // Sets the property the main window reads to tell that an order is being edited.
    order->setProperty("PedidoEmDigitacao", true);
    // The search goes in front, with the order behind it.
    click("btProdutos");

    // close() returns false when the close is refused.
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(messages.texts(),
              QStringList({"Existe um pedido em digitação. Necessário salvar ou desistir das "
                           "alterações efetuadas."}));
    EXPECT_EQ(main->ControleUltimaTela(), QStringList({"btIncPed"})); // the search was closed, the order kept
    EXPECT_EQ(front(), order);
    EXPECT_TRUE(bold("btIncPed"));

    // The synchronisation is refused the same way and its window is not opened.
    bool opened = false;
    main->SetSynchronisationOpener([&](TfrmPrincipal&, bool) { opened = true; });
    messages.clear();
    click("btAtualizar");
    EXPECT_FALSE(opened);
    // Only the number of messages is checked here, not their text.
    EXPECT_EQ(messages.texts().size(), 1);

    // With the flag cleared, the close goes through and every window entry is gone.
    order->setProperty("PedidoEmDigitacao", false);
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(main->ControleUltimaTela().isEmpty());
}

// Collects the critical lines the program logs while it lives.
class CriticalLog
{
public:
    // Clears lines left by an earlier instance and installs the handler, keeping the previous
    // handler so the destructor can restore it.
    CriticalLog() { s_lines.clear(), m_previous = qInstallMessageHandler(&CriticalLog::handle); }
    ~CriticalLog() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Prefixes each line with its logging category, which the test below matches. Other message
    // types are dropped, not passed to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtCriticalMsg)
            s_lines << QString::fromLatin1(context.category) + ": " + text;
    }
    // Static because a Qt message handler is a plain function pointer with no object to reach.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(MainWindowTest, AWindowThatComesBackOnEveryCloseEndsTheCloseWithALoggedError)
{
    // A search window whose close opens it again (a new one each time): its entry never goes away.
    const auto insisting = std::make_shared<bool>(true);
    main->RegisterWindow("TfrmConsultaProdutos", [this, insisting](QWidget* parent) {
        auto* window = new fixture::SearchWindow(parent);
        // The hook is parented to its window and dies with it. Each hide reopens the search
        // through AbreTela, and that call creates a new window.
        window->installEventFilter(new fixture::EventHook(window, QEvent::Hide, [this, insisting] {
            if (*insisting)
                main->AbreTela("TfrmConsultaProdutos", "btProdutos");
        }));
        return window;
    });
    bool opened = false;
    main->SetSynchronisationOpener([&](TfrmPrincipal&, bool) { opened = true; });
    click("btIncPed");
    // An order and then a search are opened, so btAtualizar finds windows to close first.
    click("btProdutos");

    // Created only now, so lines logged while the windows were opening are not collected.
    CriticalLog log;
    // The search keeps coming back while the windows are being closed. The main window gives up,
    // logs one critical line and still opens the synchronisation.
    click("btAtualizar");
    EXPECT_TRUE(opened); // the loop ended; the synchronisation goes on
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('|').toStdString();
    EXPECT_TRUE(log.lines().first().startsWith("rep.app.main: windows still open after"))
        << log.lines().first().toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    *insisting = false;
}

TEST_F(MainWindowTest, AnEmbeddedWindowHidesTheWorkAreaBehindIt)
{
    // A window with a gap in the middle, painting nothing of its own.
    main->RegisterWindow("TfrmConsultaProdutos", [](QWidget* parent) {
        auto* window = new QWidget(parent);
        auto* layout = new QVBoxLayout(window);
        // Only a label pinned to the top-left, which leaves the middle empty, so anything painted
        // there comes from behind the window.
        layout->addWidget(new QLabel("CNPJ/CPF:", window), 0, Qt::AlignTop | Qt::AlignLeft);
        return window;
    });
    // Pixels of the middle band (where the work area writes the distributor's name) not of colour.
    const auto marked = [this](const QImage& image, const QColor& colour) {
        // Scans a band of 120 rows centred on the work area's middle. For example, a height of 600
        // scans rows 240 to 359.
        const int middle = main->WorkArea()->height() / 2;
        int count = 0;
        for (int y = middle - 60; y < middle + 60; ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) != colour;
        return count;
    };
    const QColor white(Qt::white);
    // Before any window opens, the band must differ from white somewhere, so the final check has
    // something to catch.
    ASSERT_GT(marked(main->WorkArea()->grab().toImage(), white), 0) << "the work area shows its name";

    click("btProdutos");
    // Lets the new window be laid out and painted before the grab.
    QApplication::processEvents();
    const QImage covered = main->WorkArea()->grab().toImage();
    if (const QString shotDir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !shotDir.isEmpty())
        covered.save(shotDir + "/TfrmPrincipal-embedded.png");
    // With the window in front, every pixel of the band must equal that window's background
    // colour.
    EXPECT_EQ(marked(covered, front()->palette().color(QPalette::Window)), 0);
}

TEST_F(MainWindowTest, EscapeAsksToCloseOnlyWithoutAnOpenWindow)
{
    click("btProdutos");
    // While a window is open, Escape goes to that window and no question is asked.
    QTest::keyClick(front(), Qt::Key_Escape);
    EXPECT_TRUE(messages.texts().isEmpty());

    QTest::mouseClick(front()->findChild<QPushButton*>("btFechar"), Qt::LeftButton);
    // With nothing open, Escape on the main window asks whether to close, and the recorder answers
    // No.
    QTest::keyClick(main.get(), Qt::Key_Escape);
    EXPECT_EQ(messages.texts(), QStringList({"Deseja realmente fechar a aplicação?"}));
    EXPECT_TRUE(main->isVisible()); // answered "No"

    messages.setDefaultAnswer(DialogButton::Yes);
    // With Yes as the answer, the exit button closes the main window.
    click("btSair");
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainWindowTest, SynchronisationButtonChecksTheBackgroundTasksFirst)
{
    int opened = 0;
    bool forcedSeen = false;
    main->SetSynchronisationOpener([&](TfrmPrincipal&, bool forced) {
        ++opened;
        forcedSeen = forced;
    });
    // Each running background task blocks the opener. The image update shows its own message.
    App().ImagesUpdateRunning = true;
    click("btAtualizar");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(messages.texts(), QStringList({"Atualização de imagens em processo. Aguarde a finalização."}));

    App().ImagesUpdateRunning = false;
    // A running open-orders update blocks the opener too; its message text is not checked.
    App().OpenOrdersUpdateRunning = true;
    click("btAtualizar");
    EXPECT_EQ(opened, 0);

    App().OpenOrdersUpdateRunning = false;
    // With this set, the opener receives forced as true, as checked below.
    main->SetIniciaAtualizacao(true);
    click("btProdutos");
    click("btAtualizar");
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(forcedSeen);
    EXPECT_TRUE(main->ControleUltimaTela().isEmpty()); // the windows are closed first
}

TEST_F(MainWindowTest, TitleShowsTheLastSynchronisation)
{
    // With no TB_USUARIO row, the title ends after the seller name.
    main->MostraDataAtualizacao();
    EXPECT_EQ(main->windowTitle(),
              QStringLiteral("Sistema de representante versão 1.01.030 - Norvex Automotiva - "
                             "Representante: VENDEDOR DEMONSTRAÇÃO"));
    // The stored ATUALIZACAO text is appended exactly as stored, milliseconds included.
    db.exec("INSERT INTO TB_USUARIO (LOGIN, ATUALIZACAO) VALUES ('DEMO', '14/03/2026 09:30:00.000')");
    main->MostraDataAtualizacao();
    EXPECT_EQ(main->windowTitle(),
              QStringLiteral("Sistema de representante versão 1.01.030 - Norvex Automotiva - "
                             "Representante: VENDEDOR DEMONSTRAÇÃO - Atualizado em "
                             "14/03/2026 09:30:00.000"));
}

TEST_F(MainWindowTest, DatePickerWritesTheChosenDateOrLeavesTheField)
{
    QLineEdit field(main.get());
    field.setText("01/01/2026");
    field.show();

    // Escape closes the picker without writing anything, so the field keeps its text.
    testsupport::WhenShown<TfrmBuscaData>(
        [](TfrmBuscaData* picker) { QTest::keyClick(picker, Qt::Key_Escape); });
    main->SelecionaData(&field);
    EXPECT_EQ(field.text(), "01/01/2026");

    testsupport::WhenShown<TfrmBuscaData>([](TfrmBuscaData* picker) {
        // The picker opens on today's date, not on the date already in the field.
        EXPECT_EQ(picker->Calendar()->selectedDate(), QDate::currentDate());
        picker->Calendar()->setSelectedDate(QDate(2026, 2, 28));
        // Emits activated by hand, as Enter or a double-click would, to choose the date.
        emit picker->Calendar()->activated(QDate(2026, 2, 28));
    });
    main->SelecionaData(&field);
    // The chosen date is written as day/month/year, with no text left selected.
    EXPECT_EQ(field.text(), "28/02/2026");
    EXPECT_FALSE(field.hasSelectedText());
}

TEST(HintLift, LongHintsMoveUpTwelvePixelsForEveryTwoBreaks)
{
    struct Case
    {
        int breaks;
        const char* separator;
        int lift;
    };
    // The lift is zero up to 27 breaks. From 28 it is twelve pixels per whole pair: 28 gives 14×12
    // = 168, 29 rounds down to the same 168, and 31 gives 15×12 = 180. A CR LF pair counts as one
    // break.
    const Case cases[] = {{0, "\n", 0},    {27, "\n", 0},   {28, "\n", 168},
                          {29, "\n", 168}, {31, "\n", 180}, {29, "\r\n", 168}};
    for (const Case& c : cases) {
        QStringList lines;
        // Joining breaks + 1 lines gives exactly breaks separators.
        for (int i = 0; i <= c.breaks; ++i)
            lines << QStringLiteral("linha");
        EXPECT_EQ(HintLift(lines.join(QString::fromLatin1(c.separator))), c.lift) << c.breaks;
    }
    EXPECT_EQ(LookupCodeFromDate(QDate(1899, 12, 31)), 1);
}

} // namespace
