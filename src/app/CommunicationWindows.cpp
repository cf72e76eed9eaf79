/*
 * Registers a factory with the main window that builds the communication window when asked. The
 * factory wires the window's date picker and busy signal back to the main window, and its job
 * settings to the database and the server module.
 */
#include "app/CommunicationWindows.h"

#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "communications/ui/TfrmComunicacao.h"
#include "server/TClientModule.h"
#include "store/Database.h"

void RegisterCommunicationWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server)
{
    main.RegisterWindow(QStringLiteral("TfrmComunicacao"), [&main, &db, &server](QWidget* parent) {
        CommunicationServices services;
        services.pickDate = [&main](QLineEdit* field) { main.SelecionaData(field); };
        services.jobSettings = [&db, &server] {
            // Evaluated each time the window asks, so the job gets the database path and the
            // server's endpoints and limits as they are when it starts.
            return ServerJobSettings{db.path(), server.endpoints(), server.limits(), App()};
        };
        // busy true disables the side bar and false enables it again.
        services.busy = [&main](bool busy) { main.SetSideBarEnabled(!busy); };
        return new TfrmComunicacao(db, std::move(services), parent);
    });
}
