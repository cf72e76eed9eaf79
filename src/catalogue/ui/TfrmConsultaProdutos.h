#pragma once

#include "catalogue/PriceListReports.h"
#include "catalogue/ProductResultModel.h"
#include "catalogue/ProductSearch.h"
#include "orders/PriceCheck.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TClientModule;
class BackgroundTask;
class CustomerField;
class ProductPhotoStrip;
class QSplitter;
using PriceWindowData = orders::PriceCheckData;

// The catalogue window: searches the products by many criteria at once, shows them priced for
// the chosen customer and state, the current product's details, photo and similar products, and
// hands a product to the price windows, its suppliers and its kit structure.
class TfrmConsultaProdutos : public QWidget
{
    Q_OBJECT

public:
    // server may be null (no customer conversions check).
    TfrmConsultaProdutos(store::Database& db, TClientModule* server, QWidget* parent = nullptr);
    ~TfrmConsultaProdutos() override;

    // The search of "&Pesquisar"; false when it did not run or found nothing.
    bool btPesquisarClick();
    void btLimparClick();
    // The search of "&Pesquisar" limited, this once, by the start page's condition (program text);
    // the boxes apply as they are. False as btPesquisarClick.
    bool PesquisaPropaganda(const QString& condition);
    // Leaving the customer code box: reads the customer and its prices.
    void edCodClienteExit();
    void btConversoesClick();

    // "&Adicionar Pedido": hands the product code and the customer code to the order window.
    std::function<void(const QString& codigo, const QString& cliente)> onAdicionarPedido;
    // The customer's conversion table, once the server said the customer has no system of its own.
    std::function<void(const QString& cliente, const QString& nome, QWidget* over)> onConversoes;
    // The order price windows for the row handed on (src/app fills these; empty, the action says it
    // is not part of this version): "P&reços" and the typed price, `origem` the asking window's
    // name and `cliente` the customer code.
    std::function<void(const PriceWindowData& data, QWidget* over)> onPrecos;
    std::function<void(const PriceWindowData& data, const QString& origem, const QString& cliente,
                       QWidget* over)>
        onPrecoDigitado;

    // The calendar of the date buttons: fills the date box given. Without one they are disabled.
    using DatePicker = std::function<void(QLineEdit* field)>;
    void SetDatePicker(DatePicker picker);

    catalogue::ProductResultModel& Resultado() { return m_result; }
    catalogue::ProductResultModel& Similares() { return m_similar; }
    const catalogue::SearchPricing& Pricing() const { return m_pricing; }
    QString NomeRelatorio() const { return m_nomeRelatorio; }

    // What a window that embeds the search (the search of an order) uses.
    QTableView* ResultGrid() const { return dbgProdutos; }
    QTableView* SimilarGrid() const { return dbgSimilares; }
    // Enter or a double click on a result row (shown row index). Unset, a double click does
    // nothing and Enter moves on to the next control, as it does in the other fields.
    std::function<void(int row)> onResultadoAtivado;
    // "&Fechar" and Escape, after the result was discarded. Unset, the search closes itself.
    std::function<void()> onFechar;
    // Result rows whose code passes `rule` draw their code cell in green with white bold text.
    void SetCodeHighlight(std::function<bool(const QString& codigo)> rule);
    // Prices for this customer only, as given; the customer box, its picker, the conversions and
    // the state stay as they are.
    void LockCustomer(const orders::CustomerProfile& customer, int numeroTabela,
                      const catalogue::SearchPricing& pricing);
    // For an order: the lists and "&Adicionar Pedido" hidden, several result rows selectable,
    // `closeCaption` on the close button, `button` first in the action bar, `panel` between the
    // result and the details with its stretch, and `origem` the origin the typed-price window is
    // told.
    void UseForOrder(const QString& closeCaption, QPushButton* button, QWidget* panel, int stretch,
                     const QString& origem);
    // Closes as "&Fechar" does.
    void btFecharClick();

protected:
    // The variants preset and lock one box and search when first shown.
    enum class Variant
    {
        Geral,
        Promocao,
        Lancamentos
    };
    TfrmConsultaProdutos(store::Database& db, TClientModule* server, Variant variant, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resultadoAtivado(int row);
    // The data the price windows take for a row of a grid's model.
    PriceWindowData priceData(const catalogue::ProductResultModel& model, int row) const;

    void build();
    QWidget* buildSearchPanel();
    QWidget* buildDetailPanel();
    QWidget* buildActionBar();
    void fillLists();
    void connectDiscards();

    catalogue::ProductFilter currentFilter() const;
    void discardResult();
    void showCount();
    void updateActions();
    void currentRowChanged();
    void setDetail(const QString& name, const QString& text);
    void stateChanged();
    // The filter check boxes, in the order they are shown.
    QList<QCheckBox*> searchChecks() const;
    void similarActivated(const QModelIndex& index);
    // Empties the filters (texts, dates, lists, check boxes); the customer and the state stay.
    void clearFilters();
    // The row a button hands on (to the price windows, the suppliers, the kit, the order).
    struct HandedRow
    {
        catalogue::ProductResultModel& model;
        int row;
        QString text(const QString& field) const { return model.text(row, field); }
    };
    enum class HandedFrom
    {
        Result,      // the result's current row (the similar grid is no longer the focused one)
        FocusedGrid, // the similar product when that grid had the focus, else the result's
    };
    std::optional<HandedRow> handedRow(HandedFrom from);

    void btPrecosClick();
    void openTypedPrice();
    void btFornecedoresClick();
    void btEstruturaKitClick();
    void btAdicionarPedidoClick();
    void btListaPrecosClick();
    void btListaDescricaoClick();
    void btListaFotosClick();
    void btEnviarEmailClick();
    // The result rows as the grid shows them, for the lists (every row read first).
    QList<PriceListRow> listRows();
    void showList(ProductListKind kind, const QString& title, bool showPrice);
    // "Listagem de Produtos": the photo list's layout and title; nothing when cancelled.
    std::optional<TTipoLista> chooseListType();
    void conversionsEnded();

    store::Database& m_db;
    TClientModule* m_server;
    Variant m_variant;
    catalogue::ProductResultModel m_result;
    catalogue::ProductResultModel m_similar;
    catalogue::SearchPricing m_pricing;
    std::optional<orders::CustomerProfile> m_customer;
    int m_numeroTabela = 1;
    QString m_nomeRelatorio;
    bool m_limpandoDados = false;
    bool m_shownOnce = false;
    bool m_indexChecked = false;
    bool m_similarSelecionado = false;
    bool m_ativadoPorEnter = false; // resultadoAtivado runs for Enter, not for a double click
    bool m_clienteFixo = false;     // LockCustomer: the state stays the customer's
    QString m_origem;               // told to the typed-price window; the object name when empty
    QPointer<BackgroundTask> m_conversionTask;
    DatePicker m_datePicker;
    QString m_buscaPropaganda; // the one-shot condition of PesquisaPropaganda

    QLineEdit *edCodigo, *edOriginal, *edDescricao, *edMontadora, *edFornecedor, *edIdFornecedor,
        *edConversao, *edCodConversao, *meDataInicio, *meDataFim;
    QComboBox *cbGrupo, *cbOferta, *cbUF;
    QCheckBox *ckIgnorarForaLinha, *ckDisponivel, *ckCatalogo, *ckPromocao, *ckLancamento, *ckSemST,
        *ckNegociado;
    QPushButton *btPesquisar, *btLimpar, *btConversoes, *btDataInicio, *btDataFim;
    QPushButton *btAdicionarPedido, *btPrecos, *btFornecedores, *btEstruturaKit, *btListaPrecos,
        *btListaDescricao, *btListaFotos, *btEnviarEmail, *btFechar;
    QTableView *dbgProdutos, *dbgSimilares;
    QList<QPushButton*> m_actionButtons; // enabled while the result has rows
    QLabel *lbQuantidade, *imPromocao;
    CustomerField* m_cliente;
    ProductPhotoStrip* m_fotos;
    QHash<QString, QLabel*> m_details;
    QWidget *m_searchPanel, *m_detailPanel;
    QSplitter* m_splitter;
};

// The same window with "Promoção" checked and locked.
class TfrmConsultaPromocao : public TfrmConsultaProdutos
{
    Q_OBJECT

public:
    TfrmConsultaPromocao(store::Database& db, TClientModule* server, QWidget* parent = nullptr);
};

// The same window with "Lançamento" checked and locked.
class TfrmConsultaLancamentos : public TfrmConsultaProdutos
{
    Q_OBJECT

public:
    TfrmConsultaLancamentos(store::Database& db, TClientModule* server, QWidget* parent = nullptr);
};
