/*
 * Registers the promotion assembly window and gives it two services: choosing a list type, and a
 * modal item import. The import is placed above the window's action bar and hands the accepted
 * lines back to the window as product codes.
 */
#include "app/PromotionWindows.h"

#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmTipoLista.h"
#include "orders/ui/TfrmImportacaoProdutosPed.h"
#include "promotions/ui/TfrmMontagemPromocoes.h"

void RegisterPromotionWindows(TfrmPrincipal& main, store::Database& db)
{
    main.RegisterWindow(QStringLiteral("TfrmMontagemPromocoes"), [&db](QWidget* parent) {
        auto* window = new TfrmMontagemPromocoes(db, parent);
        TfrmMontagemPromocoes::Services services;
        services.chooseListType = [](const QString& title, QWidget* from) {
            return TfrmTipoLista::Escolher(title, App().SettingsPath(), from);
        };
        services.importItems = [&db](QWidget* from, QPoint bottomLeft,
                                     std::function<void(const QStringList& codes)> add) {
            // Runs in promotion-item mode; accepted lines reach the window only through
            // onPromocao, as their codes in the order received.
            TfrmImportacaoProdutosPed dialog(db, catalogue::ImportMode::ItemPromocao, 0,
                                             QStringLiteral("Digitacao"), App().SettingsPath(), from);
            dialog.onPromocao = [add](const QList<catalogue::AcceptedLine>& lines) {
                QStringList codes;
                for (const catalogue::AcceptedLine& line : lines)
                    codes << line.codigo;
                add(codes);
            };
            // Its bottom on the bottom of the action bar.
            dialog.posicao = [bottomLeft](QSize frame) {
                // Example: bottomLeft (200, 700) and a frame 300 pixels high put the dialog's
                // top-left corner at (200, 400).
                return QPoint(bottomLeft.x(), bottomLeft.y() - frame.height());
            };
            dialog.exec();
        };
        window->SetServices(std::move(services));
        return window;
    });
}

void AbrePromocao(TfrmPrincipal& main, qint64 promotionId)
{
    // If the button does not yield a promotion assembly window, no promotion is selected.
    if (auto* window =
            qobject_cast<TfrmMontagemPromocoes*>(main.AbreTelaDoBotao(QStringLiteral("btMontagemPromocao"))))
        window->SelecionaPromocao(promotionId);
}
