#pragma once

#include "analytics/ProductRanking.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/ServerQueryWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CustomerField;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

// The ranking's grid model: the description column is titled after the type.
class ProductRankingModel : public RowTableModel<analytics::ProductRankingRow>
{
public:
    using RowTableModel::RowTableModel;
    static constexpr int kDescriptionColumn = 2;

    void setDescriptionTitle(const QString& title);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString m_descriptionTitle = QStringLiteral("Descrição");
};

// "Ranking Produtos": the products, groups or brands that sold most, in pieces, asked of the
// server for a customer, a seller and a state; the listing; and a new promotion made of the
// ranked products.
class TfrmRankingProduto : public ServerQueryWindow
{
    Q_OBJECT

public:
    // What the window hands to the program.
    struct Services
    {
        // A query started (true) or ended (false): the main window holds its side bar meanwhile.
        std::function<void(bool busy)> busy{};
        // The application update, when the server expects another version.
        std::function<void(QWidget* parent)> openUpdate{};
        // Opens the promotion assembly on a new promotion.
        std::function<void(QWidget* from, qint64 promotionId)> openPromotion{};
        // Asks the new promotion's name; nothing when cancelled.
        std::function<std::optional<QString>(QWidget* parent)> askPromotionName{};
        // Previews a report (tests record it).
        std::function<void(const reports::ReportDocument& document, QWidget* owner)> viewReport{};
    };

    TfrmRankingProduto(store::Database& db, TClientModule& server, QWidget* parent = nullptr);

    void SetServices(Services services);

    void btPesquisarClick();
    void btListagemClick();
    void btMontarPromocaoClick();

    int RowCount() const;
    const analytics::ProductRankingRow& Row(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearResult();
    void typeChanged();
    void updateState();
    void showRanking(std::vector<analytics::ProductRankingRow> rows, const QString& type);
    analytics::ProductCriteria criteria() const;

    Services m_services;
    bool m_shown = false;

    CustomerField* m_customer;
    QComboBox* cbVendedor;
    QComboBox* cbTipo;
    QComboBox* cbUF;
    QPushButton* btPesquisar;
    QTableView* dbgSaidas;
    ProductRankingModel* m_model;
    QLabel* lbTotal;
    QProgressBar* pbPromocao;
    QPushButton* btListagem;
    QPushButton* btMontarPromocao;
    QPushButton* btFechar;
    QWidget* pnPrincipal;
};
