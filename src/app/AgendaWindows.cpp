/*
 * Connects the appointment windows to the main window. The local Services builds the
 * AgendaServices every appointment window gets: it holds the side bar while a query runs, opens
 * the update and picks dates through the main window. The customer search's two hand-offs each
 * open a modal window over the widget that asked. At start, the open appointments are counted on
 * the server within a time limit, and only a count above zero is reported.
 */
#include "app/AgendaWindows.h"

#include "agenda/ui/TfrmConsultaAgendamento.h"
#include "agenda/ui/TfrmNovoAgendamento.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmConsultaClientes.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "common/ui/MessageBox.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAgenda, "rep.app.agenda")

namespace {

AgendaServices Services(TfrmPrincipal& main, std::function<void(QWidget* parent)> openUpdate)
{
    AgendaServices services;
    // busy true turns the side bar off, so the flag is inverted on the way in.
    services.holdSideBar = [&main](bool busy) { main.SetSideBarEnabled(!busy); };
    services.openUpdate = std::move(openUpdate);
    services.datePicker = [&main](QLineEdit* field) { main.SelecionaData(field); };
    return services;
}

} // namespace

void AddAgendaHandOffs(CustomerHandOffs& handOffs, TfrmPrincipal& main, store::Database& db,
                       TClientModule& server, std::function<void(QWidget* parent)> openUpdate)
{
    // main, db and server are captured by reference and must outlive the hand-offs; openUpdate is
    // copied into each.
    handOffs.schedule = [&main, &db, &server, openUpdate](QWidget* from, const CustomerListRow& customer) {
        TfrmNovoAgendamento window(db, server, Services(main, openUpdate), from);
        window.IsEditing = false;
        window.iID = 0;
        // The code goes through toLongLong and back to text, so a value such as "0042" becomes
        // "42".
        window.SetCustomerCode(QString::number(customer.CODIGO.toLongLong()));
        // from may be null; then the new window gets no height or rectangle reference.
        if (from) {
            const QWidget* frame = from->window();
            window.iHeightRef = frame->height();
            // The rectangle is the opener's top-level window, with its top-left corner mapped to
            // screen coordinates.
            window.SetOpenerRect(QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()));
        }
        window.exec();
    };
    handOffs.appointments = [&main, &db, &server, openUpdate](QWidget* from) {
        TfrmConsultaAgendamento window(db, server, Services(main, openUpdate), from);
        window.exec();
    };
}

void MostraAgendamentosAbertos(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                               int waitLimitMs)
{
    // Without a representative logged in the server would refuse the search anyway.
    if (!IsInternetConnected() || App().Login.isEmpty())
        return;
    // An empty update opener is passed, so the count cannot open the update. When no count comes
    // back, only a log line is written and no message is shown.
    const std::optional<int> count = ContaAgendamentosAbertos(db, server, Services(main, {}), waitLimitMs);
    if (!count) {
        qCInfo(lcAgenda) << "open appointments not counted at start";
        return;
    }
    // A count of zero shows nothing.
    if (*count > 0)
        ShowMessage(MessageKind::Information,
                    QStringLiteral("Existe(m) %1 agendamento(s) aberto(s) até hoje.").arg(*count),
                    DialogButton::Ok, &main);
}
