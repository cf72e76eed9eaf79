#pragma once

#include "common/ui/RowTableModel.h"
#include "communications/Communications.h"
#include "communications/TAtualizaComunicacao.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class BackgroundTask;
class ChatView;
class MessageEntryWindow;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTableView;

// What the communications window asks of the program around it.
struct CommunicationServices
{
    // Opens the calendar under a date box and writes the date chosen into it.
    std::function<void(QLineEdit* field)> pickDate;
    // The database, server and context copy an exchange works with (taken when it starts).
    std::function<ServerJobSettings()> jobSettings;
    // True while an exchange runs: the rest of the program keeps off the database meanwhile.
    std::function<void(bool busy)> busy;
};

// "Avisos para Empresa": the conversations with the company on the left, the chat of the selected
// one on the right, new messages and interactions, and the exchange with the SalesServer.
class TfrmComunicacao : public QWidget
{
    Q_OBJECT

public:
    TfrmComunicacao(store::Database& db, CommunicationServices services, QWidget* parent = nullptr);
    ~TfrmComunicacao() override;

    void btPesquisarClick();
    void btAtualizarClick();
    void btEliminarClick();
    void btNovaInteracaoClick();
    void btNovaMensagemClick();
    void btFecharClick();

    // The window's state after the last chat loading and exchange.
    qint64 UltimaMensagem = 0;
    QString TipoMensagem;
    double IdInterno = 0;
    QString UsuarioRetorno;
    int NumeroLabel = 1; // the number the next bubble gets
    bool ErroAtualizacao = false;
    QString MensagemErro;

    bool Exchanging() const { return m_exchanging; }
    const ChatView& Chat() const { return *m_chat; }
    int ConversationCount() const;
    const communications::Conversation& ConversationAt(int row) const;
    // The condition of the last list opened.
    const QString& Condition() const { return m_condition; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Reads the list with `condition`; the chat follows the current row unless `loadChat` is false.
    bool openList(const QString& condition, bool loadChat = true);
    // Reads the list again with the same condition, staying on the same conversation when it is
    // still there.
    void refreshList();
    void filterChanged();
    void currentChanged();
    void CarregaMensagens();
    void clearChat();
    void updateChatButtons();
    void setExchanging(bool running);
    void exchangeEnded(const TAtualizaComunicacao::Result& result);
    // A small window modal over this one; returns once it closed. True when it wrote a row.
    bool runEntryWindow(MessageEntryWindow* window);
    std::optional<communications::Conversation> currentConversation() const;

    store::Database& m_db;
    CommunicationServices m_services;
    bool m_shown = false;
    bool m_loadingBlocked = false;
    bool m_exchanging = false;
    QString m_condition;
    std::optional<std::pair<QString, QString>> m_loadedKey; // DATA, ASSUNTO of the chat shown
    communications::Message m_lastMessage;                  // the last message shown
    QPointer<BackgroundTask> m_exchange;

    QGroupBox* gbParametros;
    QLineEdit* edAssunto;
    QComboBox* cbStatus;
    QLineEdit* meDataI;
    QLineEdit* meDataF;
    QPushButton* btDataI;
    QPushButton* btDataF;
    QPushButton* btPesquisar;
    QTableView* dbgComunicador;
    RowTableModel<communications::Conversation>* m_model;
    QScrollArea* sbChat;
    ChatView* m_chat;
    QProgressBar* pbAtualizacao;
    QPushButton* btAtualizar;
    QPushButton* btEliminar;
    QPushButton* btNovaInteracao;
    QPushButton* btNovaMensagem;
    QPushButton* btFechar;
};
