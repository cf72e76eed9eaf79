#pragma once

#include "catalogue/CustomerConversion.h"
#include "common/BackgroundTask.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TClientModule;
struct ConversionWindowServices;
template <typename Row> class RowTableModel;

// "TABELA DE IMPORTAÇÃO DE CONVERSÃO DE PRODUTOS": a customer's pairs read from a text file,
// checked line by line, then sent to the server and stored; the refused lines are listed and
// printed as "Lista de Erros da Importação".
class TfrmImportacao : public QDialog
{
    Q_OBJECT

public:
    TfrmImportacao(store::Database& db, TClientModule& server, const ConversionWindowServices& services,
                   double customer, QWidget* parent = nullptr);
    ~TfrmImportacao() override;

    void btArquivoClick();
    void btConfirmarClick();
    void btImprimirClick();
    bool Busy() const { return m_busyMark; }

    const catalogue::ConversionImportReading& Reading() const { return m_reading; }
    // The message of the last import ("Produtos Importados com Sucesso." or the counts).
    const QString& LastMessage() const { return m_lastMessage; }

signals:
    void importFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void setBusy(bool busy);
    void showReading();
    void saveOptions();

    store::Database& m_db;
    TClientModule& m_server;
    const ConversionWindowServices& m_services;
    double m_customer = 0;
    bool m_busyMark = false;
    QString m_path;
    QString m_lastMessage;
    catalogue::ConversionImportReading m_reading;
    QPointer<BackgroundTask> m_task;
    QLineEdit* m_caminho = nullptr;
    QPushButton* m_arquivo = nullptr;
    QCheckBox* m_ponto = nullptr;
    QCheckBox* m_traco = nullptr;
    QCheckBox* m_barras = nullptr;
    QCheckBox* m_invertidas = nullptr;
    QTableView* m_linhas = nullptr;
    QTableView* m_erros = nullptr;
    RowTableModel<catalogue::ConversionImportRow>* m_linhasModel = nullptr;
    RowTableModel<catalogue::RejectedLine>* m_errosModel = nullptr;
    QPushButton* m_fechar = nullptr;
    QPushButton* m_imprimir = nullptr;
    QPushButton* m_confirmar = nullptr;
    QProgressBar* m_progresso = nullptr;
    QLabel* m_aguarde = nullptr;
};
