#pragma once

#include "orders/LinePricing.h"
#include "orders/Order.h"
#include "orders/OrderEntry.h"
#include "orders/OrderLines.h"
#include "store/ProductFields.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace orders {
enum class CashChoice;
struct CashOption;
struct FreightDecision;
} // namespace orders
class CustomerField;
struct LookupChoice;
class OrderHeaderPanel;
class ProductEntryPanel;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QTableView;
template <typename Row> class RowTableModel;
namespace catalogue {
struct AcceptedLine;
struct ImportIntoOrderResult;
} // namespace catalogue

class TfrmCadastroPedidos;

// What the similar-products offer needs: the product found without stock and how the order prices.
struct SimilarProductsOffer
{
    QString productCode;  // the product without stock
    QString similarGroup; // its SIMILAR group
    orders::CustomerProfile customer;
    orders::LinePricingContext pricing;
    bool maximumDiscounts = false; // the window's maximum-discount mode
};

// Actions of the order window that other parts of the program provide (transmission, the in-order
// pickers). An action left empty tells the user it is not part of this version; an empty
// similarProducts makes no offer.
struct OrderWindowServices
{
    std::function<bool(QWidget* window, qint64 orderId)> transmit; // true when the server took the order
    std::function<void(QWidget* window, qint64 orderId)> supplierTotals; // "T&otal Fornecedor"
    std::function<void(QWidget* window, qint64 orderId)> importItems;    // "&Imp"
    std::function<void(QWidget* window, const QString& product)> kit;    // "Estrutura Kit"
    // The in-order product search (F5 in the code box and the search button beside it); it adds
    // lines through the window's public operations. The window totals and saves afterwards.
    std::function<void(TfrmCadastroPedidos& window)> productSearch;
    // The similar products of a product without stock: the code chosen, or empty for none.
    std::function<QString(QWidget* window, const SimilarProductsOffer& offer)> similarProducts;
    std::function<void()> openOrdersChanged; // the main window's open-orders report
    // The customer windows of the catalogue: the new customer's form for the code "0" (it edits
    // `dados`; Alterou tells that it was confirmed) and the card of a registered customer.
    std::function<void(QWidget* window, orders::TDadosNovoCliente& dados)> newCustomer;
    std::function<void(QWidget* window, const QString& customerKey)> customerCard;
};

// Order entry: one order's header, its lines and the product being typed. Embedded in the main
// window; the dynamic property "PedidoEmDigitacao" tells it that unsaved changes are on screen.
class TfrmCadastroPedidos : public QWidget
{
    Q_OBJECT

public:
    // numeroPedido 0 (or less) starts a new order.
    TfrmCadastroPedidos(store::Database& db, OrderWindowServices services = {}, QWidget* parent = nullptr,
                        qint64 numeroPedido = 0);
    ~TfrmCadastroPedidos() override;

    qint64 NumeroPedido() const { return m_order.id; }
    bool PedidoEmDigitacao() const { return m_editing; }
    const orders::Order& Pedido() const { return m_order; }
    int LineCount() const;

    // The window's operations (the Portuguese messages of each are shown here).
    bool GravaPedido();
    bool ValidaProduto(bool mostraMensagem);
    bool GravaItemPedido(bool focus);
    void CarregaPedido(qint64 id);
    void NovoPedido();
    void LimpaDadosProdutos();
    void AtivaDesativaDescontoMaximo();
    // A customer handed over by another window: written into the customer box and looked up as if
    // typed there; the billing code takes the focus when it is shown, else the customer box.
    void InformaCliente(const QString& code);
    // Adds a list of products (whole codes) with their quantities and line numbers (0: the
    // order's next) in one run, with the header on screen; the lines that cannot be saved are
    // named in one message and the others go in. `progress` follows each product.
    catalogue::ImportIntoOrderResult
    IncluiItensAutomaticoConsulta(const QList<catalogue::AcceptedLine>& linhas,
                                  const std::function<void(int)>& progress = {});
    // The import's confirmation: the header is saved, then the lines are included.
    catalogue::ImportIntoOrderResult ImportaItens(const QList<catalogue::AcceptedLine>& linhas,
                                                  const std::function<void(int)>& progress = {});
    // The customer code box as typed.
    QString CodigoCliente() const;
    // Totals the stored order (lines, then the freight from the new value) and shows the totals;
    // outside loading, without free terms, the installments fall back to one at 0 days.
    void TotalizaPedido(bool carregandoDados);
    // True while the in-order product search is open: codes must then match whole, no offer.
    bool BuscaProdutoAberta() const { return m_productSearchOpen; }

    // What the in-order product search needs of the order on screen.
    bool ValidaDadosPedido();
    orders::CustomerProfile PerfilCliente() const;
    orders::LinePricingContext ContextoPreco() const { return pricingContext(); }
    bool DescontoMaximoAtivo() const { return m_entry.maximumDiscounts(); }
    const std::vector<orders::OrderLineRow>& Linhas() const;
    // Adds (or changes) the product's line with these values, as "&Adicionar Produto" does;
    // false when it was refused (the message was shown).
    bool AdicionaProduto(const QString& codigo, double quantidade, const orders::SevenDiscounts& descontos);
    // Removes one line of the open order; false when refused (the message was shown).
    bool ExcluiLinha(qint64 lineId);
    // A product handed over by the product search: loaded into the item line. Without an order on
    // screen the search's customer becomes the order's first; with one the code box is tinted.
    void RecebeProduto(const QString& codigo, const QString& cliente);

protected:
    // After "&Cancelar Pedido" or "&Excluir Pedido" took the order away (a new one is on screen).
    virtual void pedidoEncerrado() {}
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrid();
    void buildButtons();
    void connectHeaderChanges();
    void moveToNextField();
    void setFocusOrder();
    void hideUnusedControls();

    // Header <-> order.
    void showHeader();
    void collectHeader();
    void showInstallments(const QString& condition);
    bool CarregaCliente(bool showMissing);
    // Leaving the customer box; dataChanged: the new customer's data were confirmed again.
    void customerLeft(bool dataChanged = false);
    // The customer picker ("..." and F5): the list, or the new customer's form for the code "0".
    std::optional<LookupChoice> pickCustomer(QWidget* anchor);
    void customerPicked();
    void editNewCustomer();
    CustomerField& cliente() const;
    void btInfoClienteClick();
    void fillCashChoice();
    // The cash-discount entry at index (0: the empty one) becomes the order's; unless loading
    // a stored open order is repriced with it.
    void cashChoiceApplied(int index);
    void cashToggled(bool checked);
    bool gravaCabecalho(orders::CashChoice cash);
    void markEdited();
    void setEditing(bool editing);
    void updateButtons();
    void refreshTotals();
    void showFreight(const orders::FreightDecision& freight);
    void startPdf();
    void CarregaItensPedido();
    void RecalculaPedido(bool carregandoDados, std::optional<orders::SevenDiscounts> descontoPadrao = {});
    void VerificaDescontoAvista();
    // "Atualizando Pedido:" with its gauge over the window, the header and product panels disabled.
    void showUpdatingPanel(int maximum);
    void hideUpdatingPanel();
    QList<orders::CashOption> cashOptions() const;
    bool refusal(const orders::Refusal& refusal);

    // Product area.
    orders::CustomerProfile customer() const;
    orders::LinePricingContext pricingContext() const;
    orders::SevenDiscounts typedDiscounts() const;
    void CalculaPrecoItem();
    void quantityLeft();
    bool discountLeft(QLineEdit* field);
    // A box's text refused on leaving it: the message, the replacement text (when given), and
    // the focus back in the box.
    void boxRefused(QLineEdit* box, const QString& message, const QString& replacement = QString());
    void EditaItem(int row);
    void deleteSelectedLine();
    const ColumnValues* currentProduct() const;
    void fillSimilar(const ColumnValues& product, const orders::CustomerProfile& profile);
    bool offerSimilar(const ColumnValues& product, const orders::CustomerProfile& profile);
    void openTypedPrice();
    void runProductSearch();
    // The selected line moved: what follows it (the kit button) is re-evaluated.
    void linhaAtualMudou();
    void btEstruturaKitClick();

    // Buttons.
    void btAdicionarClick();
    void btSalvarClick();
    void btCancelarAlteracaoClick();
    void btExcluirCancelarClick(bool cancel);
    void btAplicarClick();
    void btFecharClick();
    void btImpClick();
    // "&Adicionar Produto" on the boxes as they are; false when the line was refused.
    bool gravaLinhaDigitada(bool focus);
    void btPagamentoClick();
    void btVisualizarClick();
    void btEmailClick();
    bool orderPrintable();
    void runService(const std::function<void(QWidget*, qint64)>& service, bool needsLines);

    // While a chooser opened from this window is open, the window does not react to moves in its
    // lines; when the last one closes the reaction runs once for where the lines are.
    class ChooserOpen
    {
    public:
        explicit ChooserOpen(TfrmCadastroPedidos& window);
        ~ChooserOpen();
        ChooserOpen(const ChooserOpen&) = delete;
        ChooserOpen& operator=(const ChooserOpen&) = delete;

    private:
        TfrmCadastroPedidos& m_window;
    };
    int m_choosersOpen = 0;

    store::Database& m_db;
    OrderWindowServices m_services;
    // The order being entered, the product loaded and their rules: this window's own.
    orders::OrderEntry m_entry;
    const orders::OrderSettings& m_settings = m_entry.settings();
    orders::Order& m_order = m_entry.order();
    bool m_editing = false;
    bool m_loading = false; // ItemEditGuard: the window fills its own controls
    bool m_firstShow = true;
    bool m_installmentsTouched = false;
    bool m_boxRefusing = false;       // a message of a box check is up
    QPointer<QLineEdit> m_refusedBox; // the box last refused, until it is checked again
    QString m_customerName;
    qint64 m_requestedOrder = 0;
    bool m_productSearchOpen = false;
    QString m_similarKey; // group, code and state of the similar list shown

    orders::PricedLine m_priced;

    // The header and the product line; their controls are reached through them.
    OrderHeaderPanel* pnCabecalho;
    ProductEntryPanel* pnProduto;

    // Lines and totals.
    QTableView* dbgItensPedido;
    RowTableModel<orders::OrderLineRow>* m_lines;
    QLabel* lbTotal;
    QLabel* lbTotalImposto;
    QLabel* lbItens;
    QLabel* lbPeso;

    // Buttons.
    QPushButton* btCancelarAlteracao;
    QPushButton* btSalvar;
    QPushButton* btAplicar;
    QPushButton* btVisualizar;
    QPushButton* btEmail;
    QPushButton* btTotalFornecedor;
    QPushButton* btFechar;
    QPushButton* btExcluir;
    QPushButton* btCancelarPedido;
    QPushButton* btTransmitir;
    QPushButton* btPagamento;
    QPushButton* btImp;
    QPushButton* btEstruturaKit;

    // "Atualizando Pedido:" while a list of products is included.
    QWidget* pnAtualizando = nullptr;
    QProgressBar* pbAtualizando = nullptr;
};
