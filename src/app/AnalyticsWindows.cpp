/*
 * Registers the five analytics windows with the main window by name. Each factory builds a new
 * window on the shared database and adds only the hooks that window takes. Only the product
 * ranking gets the server, with side bar holding, the update opener and promotion opening. The
 * customer ranking sends its order-status request on to AbreStatusPedidos. The date picker is
 * shared by the windows that need it.
 */
#include "app/AnalyticsWindows.h"

#include "analytics/ui/TfrmGraficoVendedor.h"
#include "analytics/ui/TfrmGraficoVendedorGeral.h"
#include "analytics/ui/TfrmRankingClientes.h"
#include "analytics/ui/TfrmRankingProduto.h"
#include "analytics/ui/TfrmRankingVendedores.h"
#include "app/PromotionWindows.h"
#include "app/QueryWindows.h"
#include "app/TfrmPrincipal.h"

void RegisterAnalyticsWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                              std::function<void(QWidget* parent)> openUpdate)
{
    main.RegisterWindow(QStringLiteral("TfrmRankingProduto"),
                        [&main, &db, &server, openUpdate](QWidget* parent) {
                            auto* window = new TfrmRankingProduto(db, server, parent);
                            TfrmRankingProduto::Services services;
                            // While the server is asked the side bar is held, so that no other window uses
                            // it.
                            services.busy = [&main](bool busy) { main.SetSideBarEnabled(!busy); };
                            // openUpdate is copied into each window's services, so it does not
                            // depend on this function's lifetime.
                            services.openUpdate = openUpdate;
                            // The opening widget is ignored; the promotion is opened through the
                            // main window by its id alone.
                            services.openPromotion = [&main](QWidget*, qint64 id) { AbrePromocao(main, id); };
                            window->SetServices(std::move(services));
                            return window;
                        });
    // A single picker lambda holding main by reference; each factory that needs it keeps its own
    // copy.
    const auto pickDate = [&main](QLineEdit* field) { main.SelecionaData(field); };
    main.RegisterWindow(
        QStringLiteral("TfrmRankingClientes"), [&main, &db, &server, openUpdate, pickDate](QWidget* parent) {
            auto* window = new TfrmRankingClientes(db, parent);
            window->SetDatePicker(pickDate);
            window->SetOrderStatus(
                [&main, &db, &server, openUpdate](QWidget* from, qint64 customer, const QString& line) {
                    // The customer id is converted to double because that is the type
                    // AbreStatusPedidos takes.
                    AbreStatusPedidos(main, db, server, openUpdate, from, double(customer), line);
                });
            return window;
        });
    main.RegisterWindow(QStringLiteral("TfrmRankingVendedores"), [&db, pickDate](QWidget* parent) {
        auto* window = new TfrmRankingVendedores(db, parent);
        window->SetDatePicker(pickDate);
        return window;
    });
    // The per-seller chart gets no date picker.
    main.RegisterWindow(QStringLiteral("TfrmGraficoVendedor"),
                        [&db](QWidget* parent) { return new TfrmGraficoVendedor(db, parent); });
    main.RegisterWindow(QStringLiteral("TfrmGraficoVendedorGeral"), [&db, pickDate](QWidget* parent) {
        auto* window = new TfrmGraficoVendedorGeral(db, parent);
        window->SetDatePicker(pickDate);
        return window;
    });
}
