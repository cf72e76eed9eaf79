#pragma once

#include "orders/Order.h"

#include <QWidget>
#include <array>

class CustomerField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The order window's header: number, date, status, the customer field, the order's flags, the
// cash-payment choice, installments, freight, notes and the customer's own reference. It shows
// and collects the header's plain fields; the window drives the rest.
class OrderHeaderPanel : public QWidget
{
    Q_OBJECT

public:
    explicit OrderHeaderPanel(QWidget* parent = nullptr);

    // The flags, billing code, freight type, notes and reference of the order.
    void showFields(const orders::Order& order);
    void collectFields(orders::Order& order) const;

    QLabel* lbNumeroPedido;
    QLabel* lbDataPedido;
    QLabel* lbStatus;
    // The customer's code, picker and name ("edCodCliente", "btBuscaCliente", "edNomeCliente"),
    // with "Info" between the picker and the name.
    CustomerField* cliente;
    QPushButton* btInfoCliente;
    QLineEdit* edCodFat;
    QLabel* lbCodFat;
    QCheckBox* cbCotacao;
    QCheckBox* cbAvista;
    QCheckBox* cbAdicionalUF;
    QCheckBox* cbAplicarPromocao;
    QCheckBox* cbRetira;
    QCheckBox* cbPicado;
    QCheckBox* cbComplemento;
    QCheckBox* cbMiff;
    QCheckBox* cbManga;
    QLabel* lbPrazo;
    QComboBox* cbDescontoAvista;
    QLabel* lbPercentualAvista;
    QLineEdit* edParcelas;
    std::array<QLineEdit*, orders::kMaxInstallments> edParcela{};
    QLabel* lbFrete;
    QComboBox* cbTipoFrete;
    QCheckBox* cbUsarFrete;
    QLabel* lbValorFrete;
    QPlainTextEdit* edObservacoes;
    QLineEdit* edPedidoCliente;
};
