#pragma once

// The picker contract: a modal chooser hands its choice back to its caller as its return value;
// nothing is written to the AppContext.
//
//   class TfrmBuscaCadastro : public Picker<LookupChoice>
//   {
//       Q_OBJECT
//       ...
//       void gridDoubleClicked() { choose({code, text}); } // ends the picker with a choice
//   };
//
//   TfrmBuscaCadastro picker(store::CustomerRecords(db), edCodigo);
//   if (const std::optional<LookupChoice> choice = picker.Choose())
//       edCodigo->setText(choice->LookupText);
//
// Escape, the close box or anything else that ends the dialog without choose() gives nothing.
// Other choices (a payment term, a list type) use their own small struct as Choice.

#include <QDialog>
#include <QString>
#include <optional>

// A record chosen from a list: its numeric code, or its text code (empty = none).
struct LookupChoice
{
    double LookupCode = 0;
    QString LookupText;
};

template <typename Choice> class Picker : public QDialog
{
public:
    using QDialog::QDialog;

    // Shows the picker modally and returns the choice made, or nothing.
    std::optional<Choice> Choose()
    {
        m_choice.reset();
        exec();
        return result() == QDialog::Accepted ? m_choice : std::nullopt;
    }

protected:
    // Ends the picker with a choice.
    void choose(Choice choice)
    {
        m_choice = std::move(choice);
        accept();
    }

private:
    std::optional<Choice> m_choice;
};
