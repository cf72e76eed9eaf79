#pragma once

#include "common/ui/Picker.h"
#include "orders/OrderTotals.h"
#include "orders/PaymentTerms.h"
#include "store/Database.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "P R A Z O S   P A R A   P A G A M E N T O": the payment terms the order's value allows, the
// cash option and the freight, opened modally by the order window with copies of its controls.
// The choice goes back through Choose(): SelectedPaymentTerm and CodigoPagamento; the opener
// follows the cash and freight boxes through the callbacks.
struct PaymentTermChoice
{
    QString SelectedPaymentTerm; // "PEDIDO A VISTA", a term's PRAZO, or empty when no row was chosen
    qint64 CodigoPagamento = 0;  // CODIGO of the chosen term; 0 without one
};

class TfrmCondicaoPagamento : public Picker<PaymentTermChoice>
{
    Q_OBJECT

public:
    // What the opener's controls hold when the window opens.
    struct Opener
    {
        QString tipoChamada = QStringLiteral("frmCadastroPedidos"); // the opener's window name
        qint64 numeroPedido = 0;
        QString vencimentos; // the current condition text ("030/060"); empty for a cash order
        bool avista = false; // "A vista?"
        QList<orders::CashOption> opcoesAvista; // the cash choice's entries after its empty first one
        int opcaoAvista = 0;                    // selected entry: 0 the empty one, i the i-th option
        bool usaFrete = false;                  // "Usar Frete:"
        QString tipoFrete = QStringLiteral("FOB");
        bool validaEntrada = false; // ValidaEntradaFlag: only delivered products count
    };

    TfrmCondicaoPagamento(store::Database& db, Opener opener, QWidget* parent = nullptr);

    // The opener's controls follow these (not called while the window fills itself).
    std::function<void(bool)> onAvistaChanged;
    std::function<void(int)> onOpcaoAvistaChanged;
    std::function<void(bool)> onUsaFreteChanged;

    // Valid after "&Confirmar Condições": "PEDIDO A VISTA", a term's PRAZO, or unchanged (empty).
    QString SelectedPaymentTerm() const { return m_selected; }
    qint64 CodigoPagamento() const { return m_codigo; }
    double ValorPedido() const { return m_valor; }

    void btConfirmarClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void fillList();
    void showCashPercent();
    void avistaToggled(bool checked);
    void opcaoAvistaChanged(int index);
    void usaFreteToggled(bool checked);

    store::Database& m_db;
    Opener m_opener;
    bool m_loading = true;
    bool m_firstShow = true;
    QList<orders::PaymentTerm> m_terms;
    orders::FreightDecision m_freight;
    double m_valor = 0;
    QString m_selected;
    qint64 m_codigo = 0;

    QCheckBox* m_cbAvista = nullptr;
    QLabel* m_lbPrazo = nullptr;
    QComboBox* m_cbDescontoAvista = nullptr;
    QLabel* m_lbPercentual = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_lbFrete = nullptr;
    QComboBox* m_cbFrete = nullptr;
    QCheckBox* m_cbUsaFrete = nullptr;
    QLabel* m_lbValorFrete = nullptr;
    QLabel* m_lbTotal = nullptr;
    QPushButton* m_btConfirmar = nullptr;
    QPushButton* m_btVoltar = nullptr;
};
