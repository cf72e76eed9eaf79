#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// The numbers a box takes: at most `integers` digits before the comma and `decimals` after it,
// negative ones (a leading minus sign) only when `negative`.
struct NumberShape
{
    int integers = 0;
    int decimals = 0;
    bool negative = false;

    // The longest text of such a number as the window shows it (thousands grouped).
    QString longestText() const;
};

// Lets only what FilterDecimalKey accepts into a number field: digits, one comma (a point
// becomes a comma), a minus sign only in front, and the editing keys. Enter and Escape pass on
// to the window. Without signs (a code field) only the digits and the editing keys pass.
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
    // Installs a filter that also keeps the typed number within the shape; the box takes the
    // length of the shape's longest text and is never narrower than that text needs.
    static void Install(QLineEdit* edit, const NumberShape& shape);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_allowSigns;
    bool m_shaped = false;
    NumberShape m_shape;
};

// The width a line edit needs to show text whole, frame and margins included.
int LineEditWidthFor(const QLineEdit* edit, const QString& text);
