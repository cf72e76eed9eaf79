/*
 * Wires the customer windows into the main window: each registered factory builds its window on
 * demand and attaches hand-offs to the order, agenda and query windows. The two server query
 * windows hold the side bar through their busy signal. The file also supplies the order window's
 * customer dialogs. It provides the inactive-customer reminder too, which counts customers through
 * the same search the customer list runs and then opens that list filtered by the same day count.
 */
#include "app/CustomerWindows.h"

#include "app/AgendaWindows.h"
#include "app/OrderWindows.h"
#include "app/QueryWindows.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmClienteNovo.h"
#include "catalogue/ui/TfrmConsultaClientes.h"
#include "catalogue/ui/TfrmInfoCliente.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "queries/ui/TfrmConsultaCadastro.h"
#include "queries/ui/TfrmConsultaProdutoFaturado.h"
#include "store/RecordLookups.h"
#include "store/Settings.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScopeGuard>

Q_LOGGING_CATEGORY(lcCustomers, "rep.app.customers")

namespace {

// While a server query runs the side bar is held, so that no other window uses the server.
template <typename Window>
Window* HoldSideBarWhileBusy(TfrmPrincipal& main, Window* window,
                             const std::function<void(QWidget*)>& openUpdate)
{
    // The main window is the connection's context, so the connection ends when either object is
    // destroyed; busy true disables the side bar and false re-enables it.
    QObject::connect(window, &ServerQueryWindow::busyChanged, &main,
                     [&main](bool busy) { main.SetSideBarEnabled(!busy); });
    window->SetUpdateOpener(openUpdate);
    return window;
}

} // namespace

void SetOrderCustomerWindows(OrderWindowServices& services, store::Database& db)
{
    services.newCustomer = [](QWidget* window, orders::TDadosNovoCliente& dados) {
        // Modal; the form gets the calling window's object name and takes dados by reference, so
        // the caller sees whatever the form writes into it.
        TfrmClienteNovo(dados, window->objectName(), window).exec();
    };
    services.customerCard = [&db](QWidget* window, const QString& customerKey) {
        TfrmInfoCliente(db, customerKey, window).exec();
    };
}

void RegisterCustomerWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                             std::function<void(QWidget* parent)> openUpdate)
{
    // Built once here and captured by value in the factory below; each new list window gets a
    // copy, and newOrder is added only on that copy.
    auto queries = CustomerQueryHandOffs(main, db, server, openUpdate);
    AddAgendaHandOffs(queries, main, db, server, openUpdate);
    main.RegisterWindow(QStringLiteral("TfrmConsultaClientes"), [&main, &db, queries](QWidget* parent) {
        auto* window = new TfrmConsultaClientes(db, parent);
        CustomerHandOffs handOffs = queries;
        handOffs.newOrder = [&main](QWidget* from, const CustomerListRow& customer) {
            NovoPedidoParaCliente(main, customer.CODIGO, from);
        };
        window->SetHandOffs(std::move(handOffs));
        return window;
    });
    // Both checks are only stored on the main window here; the main window decides when they run.
    main.SetInactiveCustomersCheck([&main, &db] { MostraClientesInativos(main, db); });
    main.SetOpenAppointmentsCheck([&main, &db, &server] { MostraAgendamentosAbertos(main, db, server); });
    main.RegisterWindow(
        QStringLiteral("TfrmConsultaCadastro"), [&main, &db, &server, openUpdate](QWidget* parent) {
            return HoldSideBarWhileBusy(main, new TfrmConsultaCadastro(db, server, parent), openUpdate);
        });
    main.RegisterWindow(QStringLiteral("TfrmConsultaProdutoFaturado"), [&main, &db, &server,
                                                                        openUpdate](QWidget* parent) {
        auto* window =
            HoldSideBarWhileBusy(main, new TfrmConsultaProdutoFaturado(db, server, parent), openUpdate);
        window->SetPickers(
            [&db](QWidget* anchor) { return TfrmBuscaCadastro(store::CustomerRecords(db), anchor).Choose(); },
            [&db](QWidget* anchor) { return TfrmBuscaCadastro(store::ProductRecords(db), anchor).Choose(); });
        return window;
    });
}

// The count is the number of rows the customer list would load for a days filter of
// kInactiveCustomerDays, under the seller restriction read from the database. With 90, the
// filter's days field is the text "90".
int InactiveCustomerCount(store::Database& db, const QDate& today)
{
    CustomerFilters filters;
    filters.days = QString::number(kInactiveCustomerDays);
    const CustomerSearch search = BuildCustomerSearch(filters, store::ReadSellerRestriction(db), today);
    return int(LoadCustomerList(db, search.query).size());
}

void MostraClientesInativos(TfrmPrincipal& main, store::Database& db)
{
    int count = 0;
    try {
        // Skips the count when the company setting is off or the user row does not see only its
        // own titles.
        if (!App().ShowInactiveCustomers || !store::ReadUserRow(db).seesOwnTitlesOnly())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor when the try block is left, also when
        // InactiveCustomerCount throws.
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        count = InactiveCustomerCount(db, QDate::currentDate());
    } catch (const store::DbError& e) {
        qCWarning(lcCustomers) << "customers without purchases not counted:" << e.what();
        return;
    }
    // No message and no list when no customer qualifies.
    if (count == 0)
        return;
    ShowMessage(MessageKind::Information,
                QStringLiteral("Existe(m) %1 cliente(s) há mais de %2 dias sem compras.")
                    .arg(count)
                    .arg(kInactiveCustomerDays),
                DialogButton::Ok, &main);
    // Opened as its side-bar button would open it; a null result or another window type ends the
    // reminder after the message.
    auto* list =
        qobject_cast<TfrmConsultaClientes*>(main.AbreTelaDoBotao(QStringLiteral("btConsultaClientes")));
    if (!list)
        return;
    // The days field gets the same count the total was computed with, so the search lists the
    // customers just counted. Without the field, the search runs with its current filters.
    if (auto* days = list->findChild<QLineEdit*>(QStringLiteral("edDiasUltimaCompra")))
        days->setText(QString::number(kInactiveCustomerDays));
    list->btPesquisarClick();
}
