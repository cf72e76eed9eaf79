/*
 * Builds the shared body of the message entry windows and keeps the memo within kMaxText
 * characters. The constructor stacks the title, an empty field area that subclasses fill through
 * fieldsLayout, the memo and a row with the counter and the buttons. After each edit, memoChanged
 * cuts the text if needed, updates the counter and enables the save button only when the
 * subclass's canSave agrees; clicking it runs the subclass's save. A subclass calls finishSetUp
 * after adding its own fields.
 */
#include "communications/ui/MessageEntryWindow.h"

#include "common/ui/EditFields.h"
#include "common/ui/KeyConventions.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

MessageEntryWindow::MessageEntryWindow(store::Database& db, const QString& caption, const QString& saveText,
                                       QWidget* parent)
    : QWidget(parent), m_db(db)
{
    // The window frees itself once closed, so no one may use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    // While it is open, input to every other window of the program is blocked.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(caption);

    lbTitulo = new QLabel(caption, this);
    lbTitulo->setObjectName("lbTitulo");
    lbTitulo->setAlignment(Qt::AlignCenter);
    QFont titleFont = lbTitulo->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    lbTitulo->setFont(titleFont);
    lbTitulo->setAutoFillBackground(true);
    QPalette titlePalette = lbTitulo->palette();
    titlePalette.setColor(QPalette::Window, QColor(0, 51, 102));
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    lbTitulo->setPalette(titlePalette);
    lbTitulo->setMinimumHeight(40);

    mmMensagem = new QPlainTextEdit(this);
    mmMensagem->setObjectName("mmMensagem");
    // Tab leaves the memo instead of typing a tab character into it.
    mmMensagem->setTabChangesFocus(true);
    TintWhenFocused(mmMensagem);
    connect(mmMensagem, &QPlainTextEdit::textChanged, this, &MessageEntryWindow::memoChanged);

    lbRestantes = new QLabel(QStringLiteral("%1 caracteres restantes").arg(kMaxText), this);
    lbRestantes->setObjectName("lbRestantes");

    btSalvar = MakeButton(this, saveText, QStringLiteral("btSalvar"));
    // Stays disabled until the first edit, when memoChanged asks canSave.
    btSalvar->setEnabled(false);
    // save belongs to the subclass, which decides whether to write and then calls markSaved.
    connect(btSalvar, &QPushButton::clicked, this, [this] { save(); });
    btVoltar = MakeButton(this, QStringLiteral("&Voltar"), QStringLiteral("btVoltar"));
    connect(btVoltar, &QPushButton::clicked, this, &QWidget::close);

    m_fields = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbRestantes);
    buttons->addStretch(1);
    buttons->addWidget(btSalvar);
    buttons->addWidget(btVoltar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbTitulo);
    layout->addLayout(m_fields);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem:"), this));
    layout->addWidget(mmMensagem, 1);
    layout->addLayout(buttons);
}

void MessageEntryWindow::finishSetUp()
{
    InstallEnterMovesFocus(this);
}

void MessageEntryWindow::memoChanged()
{
    QString text = mmMensagem->toPlainText();
    if (text.size() > kMaxText) {
        // At most 255 characters: what goes past them (a paste) is cut off.
        const QSignalBlocker block(mmMensagem);
        text.truncate(kMaxText);
        mmMensagem->setPlainText(text);
        mmMensagem->moveCursor(QTextCursor::End);
    }
    lbRestantes->setText(QStringLiteral("%1 caracteres restantes.").arg(kMaxText - text.size()));
    btSalvar->setEnabled(canSave());
}

void MessageEntryWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window the same way "&Voltar" does; every other key goes on to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
