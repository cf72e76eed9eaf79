#pragma once

#include "common/RecordLookup.h"
#include "common/ui/Picker.h"

#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// The customer box of the windows: the code ("edCodCliente"), the "..." picker button
// ("btBuscaCliente", F5 in the code box) and the name ("edNomeCliente", read only). The window
// gives the name lookup (store::CustomerNames) and the picker; the field shows the name or says
// "Cliente não localizado." and puts the focus back on the code.
//
//   auto* cliente = new CustomerField(this);
//   cliente->setNameLookup(store::CustomerNames(db));
//   cliente->setPicker([&db](QWidget* anchor) { return TfrmBuscaCadastro(store::CustomerRecords(db),
//   anchor).Choose(); }); cliente->setLookUpOn(CustomerField::LookUpOn::FocusChange);
//   ... the window's tab order ...
//   cliente->attachPicker();
//
// The three children are laid out in a row (no margins); placeIn puts them in the cells of a
// window's grid instead.
class CustomerField : public QWidget
{
    Q_OBJECT

public:
    // When the code is looked up by the field itself.
    enum class LookUpOn
    {
        // Leaving the code box looks it up and entering it clears the name; focus that only goes to
        // another window (a message box, a popup) and comes back changes nothing.
        FocusChange,
        // Only lookUp() (the window decides, e.g. on editingFinished).
        Demand,
    };
    enum class Outcome
    {
        Blank,
        Found,
        NotFound,
    };
    using PickerOpener = std::function<std::optional<LookupChoice>(QWidget* anchor)>;

    explicit CustomerField(QWidget* parent = nullptr);

    QLineEdit* codeBox() const { return m_code; }
    QPushButton* searchButton() const { return m_search; }
    QLineEdit* nameBox() const { return m_name; }
    QHBoxLayout* row() const { return m_row; }
    // The code, the button and the name in the cells (row, column), (row, column + 1) and
    // (row, column + 2) of a grid of the same window; the field itself then stays hidden.
    void placeIn(QGridLayout* grid, int row, int column);
    // The code, the button, `besideButton` (when given) and the name, which takes the room left,
    // at the end of a row of the same window; the field itself then stays hidden.
    void placeIn(QHBoxLayout* row, QWidget* besideButton = nullptr);

    // The code takes up to `digits` digits.
    void setDigits(int digits);
    void setNameLookup(NameLookup lookup) { m_lookup = std::move(lookup); }
    // Without a picker the button is disabled with the "next version" hint; with one it is enabled
    // and its hint cleared.
    void setPicker(PickerOpener opener);
    void setLookUpOn(LookUpOn when) { m_when = when; }
    // A focus change does not look the code up while this says no (a query running).
    void setLookUpAllowed(std::function<bool()> allowed) { m_allowed = std::move(allowed); }
    // The picked code written as a plain number ("123") instead of the stored text ("000123").
    void setPickedAsNumber(bool asNumber) { m_pickedAsNumber = asNumber; }
    // F5 and the tab order of the picker button (KeyConventions): once, after the window's tab order.
    void attachPicker(QAbstractButton* extra = nullptr);
    // The code box and the picker button enabled or not; the name stays as it is shown.
    void setEditable(bool editable);

    QString code() const;
    QString name() const;
    // Whether a lookup is running (its message box may move the focus).
    bool lookingUp() const { return m_lookingUp; }

    // Looks the typed code up: the name, nothing for a blank code, or the message and the focus
    // back on the code.
    Outcome lookUp();
    // The name shown for a lookup the window made itself; NotFound tells the user as lookUp does.
    void showName(const QString& name);
    void tellNotFound();
    void clear();

signals:
    // A code was written from the picker (after the field's own lookup, when it makes them).
    void picked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick();

    QLineEdit* m_code;
    QPushButton* m_search;
    QLineEdit* m_name;
    QHBoxLayout* m_row;
    NameLookup m_lookup;
    PickerOpener m_picker;
    std::function<bool()> m_allowed;
    LookUpOn m_when = LookUpOn::Demand;
    bool m_pickedAsNumber = false;
    bool m_lookingUp = false;
    bool m_attached = false;
};
