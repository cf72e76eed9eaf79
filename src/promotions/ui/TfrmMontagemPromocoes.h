#pragma once

#include "common/AppContext.h"
#include "common/ui/RowTableModel.h"
#include "promotions/PromotionItems.h"
#include "promotions/PromotionStore.h"

#include <QWidget>
#include <functional>
#include <optional>

class CustomerField;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
namespace reports {
class ReportDocument;
}

// "Montagem Promoções": the representative's promotions and their products, priced for a chosen
// customer with or without ST and IPI; the photo price list, the list as "Promocao.PDF" by
// e-mail, and the flyer.
class TfrmMontagemPromocoes : public QWidget
{
    Q_OBJECT

public:
    // What the window hands to the program (each has a working default except importItems).
    struct Services
    {
        // Asks a promotion's name (title, the current name); nothing when cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& current)>
            askName{};
        // The list-type window: layout, title (a blank title hides its field), prices.
        std::function<TTipoLista(const QString& title, QWidget* parent)> chooseListType{};
        // The item import in its promotion mode, its frame's bottom-left corner at `bottomLeft`;
        // `add` takes the accepted codes.
        std::function<void(QWidget* parent, QPoint bottomLeft,
                           std::function<void(const QStringList& codes)> add)>
            importItems{};
        // Previews a report (tests record it).
        std::function<void(const reports::ReportDocument& document, QWidget* owner)> viewReport{};
        // The e-mail window with the file of PdfDir attached.
        std::function<void(QWidget* parent, const QString& attachment)> sendMail{};
    };

    TfrmMontagemPromocoes(store::Database& db, QWidget* parent = nullptr);

    void SetServices(Services services);

    // The promotion of that id in the list, selected (after a refresh); false when it is not there.
    bool SelecionaPromocao(qint64 id);
    qint64 PromocaoSelecionada() const;
    const std::vector<promotions::AssemblyItem>& Itens() const;
    bool AdicionandoProduto() const { return m_adding; }

    void btNovaPromocaoClick();
    void btAdicionarProdutoClick();
    void btImportarClick();
    void btListaPrecosClick();
    void btEnviarEmailClick();
    void btFolderClick();
    // The customer code was left or picked.
    void edCodClienteExit();
    // The product code was left or picked.
    void edCodProdutoExit();
    void renamePromotion();
    void deletePromotion();
    void deleteItem();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshPromotions(qint64 select, int fallbackRow = -1);
    void loadItems();
    void insertProducts(const QStringList& codes);
    void orderChanged(int column);
    void updateButtons();
    void saveContact();
    promotions::PromotionRow currentPromotion() const;

    store::Database& m_db;
    Services m_services;
    promotions::PricingCustomer m_customer;
    QString m_lookedUpCode;
    bool m_shown = false;
    bool m_adding = false;

    CustomerField* m_customerField;
    QRadioButton *rbSemST, *rbComST, *rbSemIPI, *rbComIPI;
    QTableView* dbgPromocao;
    RowTableModel<promotions::PromotionRow>* m_promotions;
    QLineEdit* edCodProduto;
    QPushButton* btBuscaProduto;
    QLabel* lbDescricaoProduto;
    QComboBox *cbGrupo, *cbFornecedor, *cbOferta;
    QLineEdit* edMontadora;
    QLineEdit* edContato;
    QPushButton* btAdicionarProduto;
    QProgressBar* pbProgresso;
    QComboBox* cbOrdem;
    QTableView* dbgItens;
    RowTableModel<promotions::AssemblyItem>* m_items;
    QLabel* lbQuantidade;
    QPushButton *btImportar, *btFolder, *btEnviarEmail, *btListaPrecos, *btNovaPromocao, *btFechar;
};
