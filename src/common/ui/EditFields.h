#pragma once

#include <QIcon>
#include <QValidator>

class QLineEdit;
class QWidget;

// Typed letters become capitals (or small letters).
class CaseValidator : public QValidator
{
public:
    enum class Case
    {
        Upper,
        Lower
    };
    CaseValidator(Case textCase, QObject* parent) : QValidator(parent), m_case(textCase) {}
    State validate(QString& input, int& position) const override;

private:
    Case m_case;
};

void SetUpperCase(QLineEdit* edit);
void SetLowerCase(QLineEdit* edit);

// Light yellow (RGB 255, 255, 221) behind the text while the box has the focus.
void TintWhenFocused(QWidget* edit);

// Enter in any control of the window except buttons and multi-line boxes moves to the next
// control, as the representatives are used to.
void InstallEnterMovesFocus(QWidget* window);

// The small calendar sheet of the buttons beside date boxes.
QIcon CalendarIcon();
