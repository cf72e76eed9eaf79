#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace store {
class Database;
}

// What the two small windows of the communications share: the spaced caption, the message memo
// of at most 255 characters with its counter of characters left, a save button and "&Voltar"
// (Escape too). Shown modal over the communications window and freed when closed.
class MessageEntryWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxText = 255;

    QPlainTextEdit* Memo() const { return mmMensagem; }
    // True once a row was written (the window then closed).
    bool Saved() const { return m_saved; }
    // Called when a row was written, before the window closes.
    std::function<void()> onSaved;

protected:
    MessageEntryWindow(store::Database& db, const QString& caption, const QString& saveText, QWidget* parent);

    // Where a window adds its own fields, above the memo.
    QVBoxLayout* fieldsLayout() const { return m_fields; }
    // Whether saving is allowed, asked after each change of the memo.
    virtual bool canSave() const = 0;
    virtual void save() = 0;
    // Enter moves from field to field (outside the memo); called once every field is there.
    void finishSetUp();
    void markSaved()
    {
        m_saved = true;
        if (onSaved)
            onSaved();
    }

    void keyPressEvent(QKeyEvent* event) override;

    store::Database& m_db;
    QLabel* lbTitulo;
    QPlainTextEdit* mmMensagem;
    QLabel* lbRestantes;
    QPushButton* btSalvar;
    QPushButton* btVoltar;

private:
    void memoChanged();

    QVBoxLayout* m_fields;
    bool m_saved = false;
};
