#include "CustomerFixture.h"
#include "app/CustomerWindows.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "server/TClientModule.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The fixture's customers on both sides of the 90-day line: 000123 bought 90 days ago, 000000
// never (an empty date), 000300 200 days ago; 000200 bought 89 days ago and is not counted.
const char* const kThreeInactive = "Existe(m) 3 cliente(s) há mais de 90 dias sem compras.";

struct InactiveCase
{
    const char* supervisor;
    bool showInactive;
    bool boughtRecently; // every customer bought yesterday
    bool reminded;
};

void PrintTo(const InactiveCase& c, std::ostream* os)
{
    *os << "SUPERVISOR " << c.supervisor << (c.showInactive ? ", asked" : ", not asked")
        << (c.boughtRecently ? ", all bought recently" : "");
}

class InactiveCustomers : public ::testing::TestWithParam<InactiveCase>
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        App() = AppContext();
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    }

    // The main window as the program shows it after the login: the first activation runs.
    void showMainWindow()
    {
        main = std::make_unique<TfrmPrincipal>(&db);
        RegisterCustomerWindows(*main, db, server, [](QWidget*) {});
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->FirstActivationDone(); }));
    }

    CustomerFixture fixture;
    store::Database db = fixture.open();
    TClientModule server;
    std::unique_ptr<TfrmPrincipal> main;
    MessageRecorder messages;
};

TEST(InactiveCustomerCount, CountsTheCustomersOnOrPastTheNinetyDayLine)
{
    CustomerFixture fixture;
    store::Database db = fixture.open();
    EXPECT_EQ(InactiveCustomerCount(db, fixture.today), 3);
    // A day later the customer that bought 89 days ago crosses the line.
    EXPECT_EQ(InactiveCustomerCount(db, fixture.today.addDays(1)), 4);
    // A day earlier the one of 90 days is still inside.
    EXPECT_EQ(InactiveCustomerCount(db, fixture.today.addDays(-1)), 2);
}

TEST_P(InactiveCustomers, FirstActivationRemindsARepresentativeAndListsThem)
{
    const InactiveCase& c = GetParam();
    fixture.setSupervisor(c.supervisor);
    App().ShowInactiveCustomers = c.showInactive;
    if (c.boughtRecently) {
        const QDate yesterday = QDate::currentDate().addDays(-1);
        db.run("UPDATE TB_CLIENTE SET ULTIMACOMPRABUSCA = :D", {{":D", yesterday.toString("yyyyMMdd")}});
    }
    showMainWindow();

    QWidget* list = main->TelaAberta("TfrmConsultaClientes");
    if (!c.reminded) {
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(list, nullptr);
        EXPECT_TRUE(main->ControleUltimaTela().isEmpty());
        return;
    }
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().text, QString::fromUtf8(kThreeInactive));
    EXPECT_EQ(messages.messages().first().kind, MessageKind::Information);

    // The customer list opened as its side-bar button opens it, searched for 90 days.
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(main->ControleUltimaTela(), QStringList{"btConsultaClientes"});
    EXPECT_TRUE(main->Button("btConsultaClientes")->font().bold());
    EXPECT_EQ(list->findChild<QLineEdit*>("edDiasUltimaCompra")->text(), "90");
    auto* grid = list->findChild<QTableView*>("dbgClientes");
    QStringList codes;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        codes << grid->model()->index(row, 0).data().toString();
    EXPECT_EQ(codes, QStringList({"000123", "000300", "000000"})); // most recent purchase first
    EXPECT_TRUE(grid->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(SupervisorAndCompanySetting, InactiveCustomers,
                         ::testing::Values(InactiveCase{"N", true, false, true},
                                           InactiveCase{"F", true, false, true},
                                           InactiveCase{"S", true, false, false},
                                           InactiveCase{"N", false, false, false},
                                           InactiveCase{"N", true, true, false}),
                         [](const ::testing::TestParamInfo<InactiveCase>& tested) {
                             const InactiveCase& c = tested.param;
                             return std::string("Supervisor") + c.supervisor +
                                    (c.showInactive ? "_Asked" : "_NotAsked") +
                                    (c.boughtRecently ? "_AllBoughtRecently" : "");
                         });

} // namespace
