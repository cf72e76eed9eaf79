#include "app/AppLocale.h"
#include "app/TfrmBuscaData.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Runs under LANG=C and LANG=en_US.UTF-8 (see CMakeLists.txt): the program speaks Brazilian
// Portuguese whatever the machine's locale.
namespace {

TEST(PortugueseLocale, MachineLocaleIsNotPortuguese)
{
    // The run is only meaningful on a machine that is not set to Portuguese.
    EXPECT_NE(QLocale::system().language(), QLocale::Portuguese) << QLocale::system().name().toStdString();
}

TEST(PortugueseLocale, WithoutTheTranslationsFileTheLocaleIsStillSet)
{
    QLocale::setDefault(QLocale::c());
    EXPECT_FALSE(ApplyPortugueseLocale(*qApp, {QStringLiteral("/nonexistent/translations")}));
    EXPECT_EQ(QLocale().name(), "pt_BR");
    EXPECT_EQ(QLocale().toString(1234567.891, 'f', 2), "1.234.567,89");
}

TEST(PortugueseLocale, CalendarButtonsAndNumbersInPortuguese)
{
    ASSERT_TRUE(ApplyPortugueseLocale(*qApp)) << "Qt's pt_BR translations are installed by install-deps.sh";

    // The program's date picker, opened under a field as the windows open it; the field sits near
    // the bottom right corner of the screen, and the picker stays on the screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QLineEdit field;
    field.resize(120, 24);
    field.move(available.right() - 150, available.bottom() - 60);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    TfrmBuscaData picker(&field);
    QCalendarWidget* calendar = picker.Calendar();
    calendar->setSelectedDate(QDate(2026, 12, 14));
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_TRUE(available.contains(picker.frameGeometry()));
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty()) {
        const QString lang = QString::fromLocal8Bit(qgetenv("LANG"));
        picker.grab().save(dir + "/TfrmBuscaData-" + lang + ".png");
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/TfrmBuscaData-screen-" + lang + ".png");
    }

    auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), "dezembro");
    auto* days = calendar->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(days, nullptr);
    QStringList header;
    // The last seven columns: the first holds the week numbers.
    for (int column = days->model()->columnCount() - 7; column < days->model()->columnCount(); ++column)
        header << days->model()->index(0, column).data().toString();
    EXPECT_EQ(header, QStringList({"dom.", "seg.", "ter.", "qua.", "qui.", "sex.", "sáb."}));

    // Qt's own standard buttons.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove(u'&'), "Sim");
    EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text().remove(u'&'), "Não");

    // The print preview's tool bar.
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    QStringList hints;
    for (const QAction* action : preview.findChildren<QAction*>())
        hints << action->toolTip();
    EXPECT_TRUE(hints.contains("Imprimir")) << hints.join('|').toStdString();
    EXPECT_TRUE(hints.contains("Reduzir")) << hints.join('|').toStdString();
    EXPECT_FALSE(hints.contains("Print") || hints.contains("Zoom out")) << hints.join('|').toStdString();

    // Numbers and dates of the default locale.
    EXPECT_EQ(QLocale().toString(1234567.891, 'f', 2), "1.234.567,89");
    EXPECT_EQ(QLocale().toDouble("1.234,5"), 1234.5);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 14), "dddd, d 'de' MMMM"), "segunda-feira, 14 de dezembro");
}

} // namespace
