#pragma once

#include "PriceWindow.h"

#include <functional>
#include <optional>

// "V E R I F I C A Ç Ã O   D E   P R E Ç O": the prices of one product as the price window shows
// them, the customer's last price, and a desired net price turned into discount 1 of the order line.
// Opened by the order window ("frmCadastroPedidos"), its consultation copy
// ("frmCadastroPedidosConsulta") or the in-order product picker ("frmConsultaProPedido").
class TfrmPrecoDigitado : public PriceWindow
{
    Q_OBJECT

public:
    TfrmPrecoDigitado(store::Database& db, PriceWindowData prices, const QString& origem,
                      const QString& cliente, QWidget* parent = nullptr);

    // The order windows take discount 1 here (they then run their discount check).
    std::function<void(double desconto1)> onDesconto1;
    // The picker adds the product to the order with this quantity and either discounts 1..7 of
    // this window or, when a desired price was given, discount 1 from it; true when it was added.
    std::function<bool(double quantidade, const orders::PriceCheckDiscounts& descontos,
                       std::optional<double> desconto1)>
        onAdicionarProduto;

    // The lowest net price the product's maxima allow.
    double ValorLiquidoMaximo() const { return m_valorLiquidoMaximo; }
    QString Origem() const { return m_origem; }

    // The quantity proposed in "Quantidade:" (two decimals).
    void SetQuantidade(double quantidade);

    // Enter in "Preço Desejado:"; true when the price was accepted.
    bool AceitaPrecoDesejado();
    // Enter in "Quantidade:" when opened from the picker; true when the product was added.
    bool AdicionaProduto();

protected:
    double stateDiscountForPrices() const override { return 0; }
    double desiredPrice() const override;
    void pricesShown() override;
    void showEvent(QShowEvent* event) override;
    void enterPressed(QLineEdit* edit) override;
    bool fieldLeft(QLineEdit* edit) override;

private:
    bool fromPicker() const;
    void readLastPrice();

    QString m_origem;
    QString m_cliente;
    double m_valorLiquidoMaximo = 0;
    bool m_firstShow = true;

    QLineEdit* m_edDesejado = nullptr;
    QLineEdit* m_edDesejadoImp = nullptr;
    QLineEdit* m_edDesejadoAvista = nullptr;
    QLineEdit* m_edDesejadoAvistaImp = nullptr;
    QLineEdit* m_edQuantidade = nullptr;
    QLineEdit* m_edUltimoPreco = nullptr;
};
