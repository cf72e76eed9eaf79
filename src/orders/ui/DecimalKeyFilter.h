#pragma once

#include <QObject>

class QLineEdit;

// Lets only what FilterDecimalKey accepts into a number field: digits, one comma (a point
// becomes a comma), a minus sign, and the editing keys. Enter and Escape pass on to the window.
// Without signs (a code field) only the digits and the editing keys pass.
class DecimalKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit DecimalKeyFilter(QObject* parent = nullptr, bool allowSigns = true)
        : QObject(parent), m_allowSigns(allowSigns)
    {
    }
    // Installs one filter (owned by the edit) on the edit.
    static void Install(QLineEdit* edit, bool allowSigns = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_allowSigns;
};
