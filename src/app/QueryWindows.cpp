/*
 * Opens the server query windows reached from the customer and product searches: the order status,
 * the open titles and the conversion table. Each window is created on the heap and shown through
 * ShowModalOver, which returns only once the window was destroyed, so callers continue after the
 * user closed it. CustomerQueryHandOffs packages the first two for the customer list, and
 * SetConversionWindow installs the third on a product search.
 */
#include "app/QueryWindows.h"

#include "app/OrderWindows.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmConsultaClientes.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "catalogue/ui/TfrmConsultaTabConvProdutoCliente.h"
#include "common/AppContext.h"
#include "common/LocalWait.h"
#include "common/Platform.h"
#include "common/ui/MessageBox.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "orders/ui/TfrmProdutosPedido.h"
#include "queries/ui/TfrmConsultaDocumentos.h"
#include "queries/ui/TfrmConsultaStatusPedidos.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "store/ProductQueries.h"
#include "store/RecordLookups.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace {

// A query window of its own, modal over `from` and centred on it; returns once it closed.
void ShowModalOver(QWidget* window, QWidget* from, QSize size)
{
    // Closing deletes the window, which is the event WaitUntilDestroyed below waits for.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlag(Qt::Window);
    window->setWindowModality(Qt::ApplicationModal);
    // Never larger than the screen (a 1366x768 laptop at 125 % has some 1090x610 to give).
    const QRect screen = (from ? from->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // Leaves 16 pixels of width and 40 of height free; for example 1100x640 on a 1090x610 area
    // becomes 1074x570.
    size = size.boundedTo(screen.size() - QSize(16, 40));
    window->resize(size);
    QPoint corner = screen.center() - QPoint(size.width() / 2, size.height() / 2);
    // Centred on from when one is given, otherwise on the screen's available area.
    if (from) {
        const QRect over(from->mapToGlobal(QPoint(0, 0)), from->size());
        corner = over.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    // The shrink above keeps each upper bound at or above its lower bound, as std::clamp requires;
    // vertically a further 30 pixels stay free at the bottom.
    corner.setX(std::clamp(corner.x(), screen.left(), screen.right() - size.width()));
    corner.setY(std::clamp(corner.y(), screen.top(), screen.bottom() - size.height() - 30));
    window->move(corner);
    window->show();
    // Returns only after the window has been destroyed.
    WaitUntilDestroyed(window);
}

} // namespace

void AbreStatusPedidos(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                       const std::function<void(QWidget* parent)>& openUpdate, QWidget* from, double customer,
                       const QString& caption)
{
    // Checked before any window is created; offline, only the error message appears.
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error, QString::fromUtf8(queries::kStatusOfflineText), DialogButton::Ok,
                    from);
        return;
    }
    OrderStatusServices services;
    // Each owed line becomes an accepted line numbered from 1 in list order, carrying its code and
    // its balance.
    services.openOrder = [&main](QWidget* /*over*/, qint64 orderId,
                                 const std::vector<queries::OwedLine>& lines) {
        QList<catalogue::AcceptedLine> include;
        for (const queries::OwedLine& line : lines)
            include.append({.linha = int(include.size()) + 1, .codigo = line.codigo, .saldo = line.saldo});
        // Over the main window, as an order opened from the order history: the status window is
        // smaller than the order needs.
        AbrePedidoConsulta(main, &main, orderId, std::move(include));
    };
    auto* window = new TfrmConsultaStatusPedidos(db, server, std::move(services), from);
    window->CodigoCliente = customer;
    window->SetCaption(caption);
    window->SetUpdateOpener(openUpdate);
    // busy true disables the side bar and false re-enables it; the connection ends with the main
    // window.
    QObject::connect(window, &ServerQueryWindow::busyChanged, &main,
                     [&main](bool busy) { main.SetSideBarEnabled(!busy); });
    ShowModalOver(window, from, QSize(1100, 640));
}

void AbreDocumentosPendentes(store::Database& db, TClientModule& server, QWidget* from,
                             const QString& customer, const QString& email)
{
    OpenTitlesServices services;
    services.preview = [](const reports::ReportDocument& document, QWidget* parent) {
        reports::PreviewReport(document, parent);
    };
    services.openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // The mail window receives parent's rectangle in screen coordinates for its placement.
    services.mailSlip = [&db](QWidget* parent, const QString& recipients, const QString& fileName) {
        AbreEnvioEmail(db, recipients, fileName, QString(), reports::EmailKind::Order, App().SellerName,
                       reports::kBoletoEmailNumber, QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()),
                       parent);
    };
    auto* window = new TfrmConsultaDocumentos(db, server, std::move(services), customer, from);
    // Set after construction, before the window is shown.
    window->Email = email;
    ShowModalOver(window, from, QSize(820, 520));
}

void SetConversionWindow(store::Database& db, TClientModule& server, TfrmConsultaProdutos& search)
{
    // Runs each time the search asks for conversions; customer arrives as text and is converted to
    // a number for the window.
    search.onConversoes = [&db, &server](const QString& customer, const QString& name, QWidget* over) {
        ConversionWindowServices services;
        services.chooseProduct =
            [&db, customer](QWidget* parent,
                            const std::vector<catalogue::ConversionProduct>& products) -> std::optional<int> {
            // The product list of the order shows the same products with their prices.
            const store::ProductRows rows = catalogue::ConversionProductRows(db, customer, products);
            // A negative row means no product was chosen.
            const int row = TfrmProdutosPedido::Escolhe(rows, QString(), parent);
            if (row < 0)
                return std::nullopt;
            // The chosen row is mapped back to products by matching CODIGO. The first match wins,
            // and no match gives nullopt.
            const QString code = rows.value(row, QStringLiteral("CODIGO")).toString();
            for (size_t i = 0; i < products.size(); ++i)
                if (products[i].CODIGO == code)
                    return int(i);
            return std::nullopt;
        };
        services.pickProduct = [&db](QWidget* anchor) {
            return TfrmBuscaCadastro(store::ProductRecords(db), anchor).Choose();
        };
        services.chooseFile = [](QWidget* parent) {
            return QFileDialog::getOpenFileName(parent,
                                                QString::fromUtf8("Selecione o arquivo para importação."),
                                                QString(), QStringLiteral("Texto (*.txt)"));
        };
        services.preview = [](const reports::ReportDocument& document, QWidget* parent) {
            reports::PreviewReport(document, parent);
        };
        auto* window = new TfrmConsultaTabConvProdutoCliente(db, server, std::move(services),
                                                             customer.toDouble(), name, over);
        ShowModalOver(window, over, QSize(900, 600));
    };
}

CustomerHandOffs CustomerQueryHandOffs(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                                       const std::function<void(QWidget* parent)>& openUpdate)
{
    CustomerHandOffs handOffs;
    handOffs.orderStatus = [&main, &db, &server, openUpdate](QWidget* from, const CustomerListRow& customer) {
        // The caption joins code and name, for example code 15 and name ALFA give "Cliente:
        // 15-ALFA"; the code itself goes to the window as a double.
        AbreStatusPedidos(main, db, server, openUpdate, from, customer.CODIGO.toDouble(),
                          QStringLiteral("Cliente: ") + customer.CODIGO + u'-' + customer.RAZAO);
    };
    handOffs.openTitles = [&db, &server](QWidget* from, const CustomerListRow& customer) {
        AbreDocumentosPendentes(db, server, from, customer.CODIGO, customer.EMAIL);
    };
    return handOffs;
}
