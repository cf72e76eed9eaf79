#pragma once

#include "catalogue/ItemImport.h"
#include "reports/ReportDocument.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TfrmCadastroPedidos;
template <typename Row> class RowTableModel;

// "TABELA DE IMPORTAÇÃO DE PRODUTOS NO  PEDIDO": reads a customer's list of products, shows the
// accepted lines and the refused ones with their reasons, prints the refusals and, once
// confirmed, hands the accepted lines to the opener. In promotion mode the file is a plain list
// of product codes. Nothing reaches the order before the confirmation.
class TfrmImportacaoProdutosPed : public QDialog
{
    Q_OBJECT

public:
    // origem: "Digitacao" (order entry, promotion assembly) or "Consulta" (order consultation).
    TfrmImportacaoProdutosPed(store::Database& db, catalogue::ImportMode mode, qint64 cliente,
                              const QString& origem, const QString& settingsFile, QWidget* parent = nullptr);
    ~TfrmImportacaoProdutosPed() override;

    // Order mode: adds the accepted lines to the order, advancing the progress bar by `progress`.
    std::function<catalogue::ImportIntoOrderResult(const QList<catalogue::AcceptedLine>& lines,
                                                   const std::function<void(int done)>& progress)>
        onConfirmar;
    // Promotion mode: the accepted lines, ordered by file line.
    std::function<void(const QList<catalogue::AcceptedLine>& lines)> onPromocao;
    // Where the window's frame goes when it first shows, given the frame's size.
    std::function<QPoint(QSize frame)> posicao;

    // Reads and checks a file (the file button after its dialog); false when it was empty or
    // unreadable (a message was shown).
    bool CarregaArquivo(const QString& path);
    // "&Confirmar  Importação".
    void btConfirmarClick();
    // "&Imprimir Lista de  Erros": the report the preview shows.
    reports::ReportDocument ListaDeErros() const;

    QString Origem() const { return m_origem; }
    bool JaImportado() const { return m_jaImportado; }
    const QList<catalogue::AcceptedLine>& Aceitos() const;
    const QList<catalogue::RejectedLine>& Rejeitados() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void btArquivoClick();
    void btImprimirClick();
    void fitColumns();
    void saveCharacterSettings();
    void updateButtons();
    void setStatus(const QString& text);

    store::Database& m_db;
    catalogue::ImportMode m_mode;
    qint64 m_cliente;
    QString m_origem;
    QString m_settingsFile;
    QString m_qualBotaoClick; // the action running, empty when none
    bool m_jaImportado = false;
    bool m_posicionado = false;
    catalogue::ImportReading m_reading;

    QLineEdit* edCaminho;
    QPushButton* btArquivo;
    QCheckBox *ckPonto, *ckTraco, *ckBarras, *ckInvertidas;
    QComboBox* cbChave;
    QTableView* dbgImportacao;
    QTableView* dbgErros;
    RowTableModel<catalogue::AcceptedLine>* m_accepted;
    RowTableModel<catalogue::RejectedLine>* m_rejected;
    QProgressBar* pbProgresso;
    QLabel* lbStatus;
    QPushButton *btConfirmar, *btImprimir, *btFechar;
};

// Where the import window goes (its frame's top-left corner) for a window of `frame` size: over
// the order consultation window 400 px right of and 64 px below its corner; over the order entry
// window 570 px right of the main window's left edge, its bottom on the bottom of the order
// window's action bar.
QPoint PosicaoImportacao(const TfrmCadastroPedidos& order, QSize frame);

// "&Imp" of an order window: the import window over it, whose confirmation saves the header and
// includes the accepted lines (TfrmCadastroPedidos::ImportaItens).
void AbreImportacaoItens(store::Database& db, TfrmCadastroPedidos& order);
