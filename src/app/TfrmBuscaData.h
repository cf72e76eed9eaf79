#pragma once

#include "common/ui/Picker.h"

#include <QDate>

class QCalendarWidget;

// Dates handed over in LookupCode are day numbers counted from 30/12/1899.
double LookupCodeFromDate(const QDate& date);
QDate DateFromLookupCode(double code);

// The date picker: a borderless calendar placed just below a date field. Double-click or Enter
// chooses (LookupCode = the date); Escape or a click elsewhere closes without a choice.
class TfrmBuscaData : public Picker<LookupChoice>
{
    Q_OBJECT

public:
    explicit TfrmBuscaData(QWidget* field);

    QCalendarWidget* Calendar() const { return m_calendar; }

private:
    QCalendarWidget* m_calendar;
};
