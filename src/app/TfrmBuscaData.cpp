/*
 * Converts dates to and from day counts and shows a calendar popup that reports the day the user
 * activates as such a count through the picker's choice.
 */
#include "app/TfrmBuscaData.h"

#include "common/ui/Forms.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

namespace {

const QDate kDayZero(1899, 12, 30);

} // namespace

double LookupCodeFromDate(const QDate& date)
{
    // The count is the number of days from the day zero, for example 1900-01-01 gives 2, and dates
    // before the day zero give negative codes.
    return double(kDayZero.daysTo(date));
}

QDate DateFromLookupCode(double code)
{
    // The qint64 conversion drops any fraction toward zero, so 2.9 also gives 1900-01-01.
    return kDayZero.addDays(qint64(code));
}

TfrmBuscaData::TfrmBuscaData(QWidget* field) : Picker(field, Qt::Popup)
{
    setObjectName("TfrmBuscaData");
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName("mcData");
    m_calendar->setSelectedDate(QDate::currentDate());
    m_calendar->setGridVisible(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    // activated: double-click or Enter on a day.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
        choose({LookupCodeFromDate(date), {}});
    });
    adjustSize();
    // The popup is placed only when a field is given, at the field's bottom-left corner in screen
    // coordinates.
    if (field)
        PlaceWindow(this, field->mapToGlobal(QPoint(0, field->height())));
}
