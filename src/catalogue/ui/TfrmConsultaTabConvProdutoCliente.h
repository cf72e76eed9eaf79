#pragma once

#include "catalogue/CustomerConversion.h"
#include "common/BackgroundTask.h"
#include "common/ui/Picker.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TClientModule;
template <typename Row> class RowTableModel;
namespace reports {
class ReportDocument;
}

// What the conversion windows ask of other windows.
struct ConversionWindowServices
{
    // Several products match: the product list shows them over `over`; the index chosen, or nothing.
    std::function<std::optional<int>(QWidget* over,
                                     const std::vector<catalogue::ConversionProduct>& products)>
        chooseProduct{};
    // The record picker over the products, under `anchor`.
    std::function<std::optional<LookupChoice>(QWidget* anchor)> pickProduct{};
    // The import file ("Texto|*.txt"); empty when none was chosen.
    std::function<QString(QWidget* parent)> chooseFile{};
    // Previews a report over `parent`.
    std::function<void(const reports::ReportDocument& document, QWidget* parent)> preview{};
};

// "TABELA DE CONVERSÃO DE PRODUTOS": one customer's pairs of the distributor's product code and the
// customer's own code, added, changed and removed on the server and then locally, or imported from
// a file.
class TfrmConsultaTabConvProdutoCliente : public QWidget
{
    Q_OBJECT

public:
    // A customer code of 0 or below is refused: the window then only says so.
    TfrmConsultaTabConvProdutoCliente(store::Database& db, TClientModule& server,
                                      ConversionWindowServices services, double customer,
                                      const QString& customerName, QWidget* parent = nullptr);
    ~TfrmConsultaTabConvProdutoCliente() override;

    double iCliente() const { return m_customer; }
    bool Editing() const { return m_editing; }
    QString PendingOperation() const { return m_operation; }
    bool Busy() const { return m_task != nullptr; }

    void btPesquisarClick();
    void LookUpProduct();
    void btConfirmarClick();
    void btExcluirClick();
    void btCancelarClick();
    void btImportarClick();

    int RowCount() const;
    const catalogue::ConversionPair& Row(int row) const;

signals:
    // A change sent to the server was handled (tests wait for it).
    void changeFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshList(bool tellWhenEmpty, bool focusGrid);
    void positionOn(const QString& product);
    void leaveEditing();
    void clearBoxes();
    void updateControls();
    void sendChange(bool remove, const QString& product, const QString& customerCode);

    store::Database& m_db;
    TClientModule& m_server;
    ConversionWindowServices m_services;
    double m_customer = 0;
    bool m_editing = false;
    QString m_operation; // "I", "A" or empty
    QPointer<BackgroundTask> m_task;
    QGroupBox* m_parametros = nullptr;
    QLineEdit* m_codProduto = nullptr;
    QLineEdit* m_descricao = nullptr;
    QPushButton* m_buscaDescricao = nullptr;
    QLineEdit* m_codCliente = nullptr;
    QPushButton* m_pesquisar = nullptr;
    QPushButton* m_confirmar = nullptr;
    QPushButton* m_excluir = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_importar = nullptr;
    QPushButton* m_fechar = nullptr;
    QTableView* m_grid = nullptr;
    QProgressBar* m_busy = nullptr;
    RowTableModel<catalogue::ConversionPair>* m_model = nullptr;
};
