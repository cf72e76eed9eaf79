#pragma once

#include "DecimalKeyFilter.h"
#include "orders/PriceCheck.h"
#include "store/Database.h"

#include <QDialog>
#include <array>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// What the opener of a price window hands over (PriceCheckFor builds it from a product row).
using PriceWindowData = orders::PriceCheckData;

// The common part of the two price windows: the product, discounts 1 to 7 (4 to 7 hidden), the
// cash-discount choice and the net prices of the list and promotional prices, with and without
// the cash discount and with taxes. Subclasses add their own boxes and say which state discount
// the prices take.
class PriceWindow : public QDialog
{
    Q_OBJECT

public:
    PriceWindow(store::Database& db, PriceWindowData prices, QWidget* parent = nullptr);

    // The cash discount in effect (0 unless the product takes it).
    double DescontoAvista() const { return m_descontoAvista; }
    orders::PriceCheckDiscounts Descontos() const;
    const orders::PriceCheckResult& Precos() const { return m_result; }

    // Leaving discount field `index` (0..6): reformat, check the maxima, recompute. False when
    // the field was refused (a message was shown and the field has the focus).
    bool SaiDesconto(int index);
    // Choosing a cash-discount entry.
    void cbAvistaChange(int index);

protected:
    // Labels of the boxes: the two windows name them differently.
    struct Captions
    {
        QString tabelaBruto, tabelaLiquido, promocaoBruto, promocaoLiquido, tabelaAvista, promocaoAvista,
            comImpostos;
    };
    void buildCommon(const Captions& captions);
    // The grid below the common boxes, for a subclass's own rows.
    QGridLayout* valuesGrid() const { return m_grid; }
    int nextGridRow() const;
    QLineEdit* addValueBox(const QString& objectName);

    // The state discount the prices are computed with.
    virtual double stateDiscountForPrices() const = 0;
    // The desired price the prices include (0 for none).
    virtual double desiredPrice() const { return 0; }
    // Called after the prices were recomputed.
    virtual void pricesShown() {}

    // Computes and shows every price from the current discounts.
    void recompute();
    // Reformats a number field with `decimals`; shows "Valor digitado inválido." and focuses
    // it when unreadable.
    bool reformat(QLineEdit* edit, int decimals);
    // Shows a message; while it is shown, focus changes do not validate fields again.
    void message(bool error, const QString& text);
    static double readNumber(const QLineEdit* edit);
    static QString money(double value);
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter in a field: by default checks it and, when accepted, moves on.
    virtual void enterPressed(QLineEdit* edit);
    // Focus left a field that the user may type in: checks it; false when refused.
    virtual bool fieldLeft(QLineEdit* edit);
    // shape: the numbers the field takes (its length and width follow); none: any number.
    void watchNumberField(QLineEdit* edit, const std::optional<NumberShape>& shape = std::nullopt);

    store::Database& m_db;
    PriceWindowData m_data;
    orders::PriceCheckResult m_result;
    double m_descontoAvista = 0;
    bool m_inMessage = false;
    bool m_shownOnce = false;

    std::array<QLineEdit*, 7> m_desc{};
    QComboBox* m_cbAvista = nullptr;
    QLabel* m_lbPercentual = nullptr;
    QLineEdit* m_edTabelaBruto = nullptr;
    QLineEdit* m_edTabelaLiquido = nullptr;
    QLineEdit* m_edTabelaLiquidoImp = nullptr;
    QLineEdit* m_edTabelaAvista = nullptr;
    QLineEdit* m_edTabelaAvistaImp = nullptr;
    QLineEdit* m_edPromocaoBruto = nullptr;
    QLineEdit* m_edPromocaoLiquido = nullptr;
    QLineEdit* m_edPromocaoLiquidoImp = nullptr;
    QLineEdit* m_edPromocaoAvista = nullptr;
    QLineEdit* m_edPromocaoAvistaImp = nullptr;
    QPushButton* m_btVoltar = nullptr;

private:
    void fillCashChoices();
    QGridLayout* m_grid = nullptr;
    std::array<QString, 7> m_lastChecked; // the text each discount field had when last checked
};
