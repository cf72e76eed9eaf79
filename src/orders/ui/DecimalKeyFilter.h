#pragma once

#include <QObject>

class QLineEdit;

// Lets only what FilterDecimalKey accepts into a number field: digits, one comma (a point
// becomes a comma), a minus sign, and the editing keys. Enter and Escape pass on to the window.
class DecimalKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit DecimalKeyFilter(QObject* parent = nullptr) : QObject(parent) {}
    // Installs one filter (owned by the edit) on the edit.
    static void Install(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
