#pragma once

#include "analytics/ProductRanking.h"
#include "common/BackgroundTask.h"
#include "common/ui/RowTableModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CustomerField;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class TClientModule;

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
class TfrmRankingProduto : public QWidget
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

    bool Querying() const { return m_task != nullptr; }
    bool ConectouServidor() const { return m_result.ConectouServidor; }
    bool RecebeuCadastro() const { return m_result.RecebeuCadastro; }
    const QString& MensagemErro() const { return m_result.MensagemErro; }
    int RowCount() const;
    const analytics::ProductRankingRow& Row(int row) const;

signals:
    // The query's end was handled (tests wait for it).
    void queryFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearResult();
    void typeChanged();
    void updateState();
    void queryEnded(const analytics::ProductRankingAnswer& answer,
                    const analytics::ProductCriteria& criteria);
    analytics::ProductCriteria criteria() const;

    store::Database& m_db;
    TClientModule& m_server;
    Services m_services;
    ServerQueryResult m_result;
    QPointer<BackgroundTask> m_task;
    bool m_shown = false;

    CustomerField* m_customer;
    QComboBox* cbVendedor;
    QComboBox* cbTipo;
    QComboBox* cbUF;
    QPushButton* btPesquisar;
    QTableView* dbgSaidas;
    ProductRankingModel* m_model;
    QLabel* lbTotal;
    QProgressBar* aniBusca;
    QProgressBar* pbPromocao;
    QPushButton* btListagem;
    QPushButton* btMontarPromocao;
    QPushButton* btFechar;
    QWidget* pnPrincipal;
};
