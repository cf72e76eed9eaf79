/*
 * Gives the application a Fusion-based style with a light palette and takes over tooltip display.
 * LightStyle changes only the tooltip delay and the password mask character. HintAdjuster is an
 * application-wide event filter: it shows each widget's tooltip itself, lifted by HintLift and
 * hidden after kHintHideMs, and it limits the tooltip width to the work area.
 */
#include "app/AppStyle.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace {

class LightStyle : public QProxyStyle
{
public:
    // Fusion is the base; every hint not handled below goes to it.
    LightStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return kHintPauseMs;
        // Password fields mask each character with '*'.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QPalette lightPalette()
{
    QPalette palette;
    // Only the roles set here differ from QPalette's defaults.
    palette.setColor(QPalette::Window, QColor(0xf3, 0xf5, 0xf8));
    palette.setColor(QPalette::WindowText, QColor(0x1f, 0x23, 0x28));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xee, 0xf2, 0xf7));
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Text, QColor(0x1f, 0x23, 0x28));
    palette.setColor(QPalette::Button, QColor(0xe8, 0xec, 0xf1));
    palette.setColor(QPalette::ButtonText, QColor(0x1f, 0x23, 0x28));
    palette.setColor(QPalette::Highlight, QColor(0x1e, 0x6f, 0xd9));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x0b, 0x3d, 0x91));
    // These three disabled-group roles grey out text on disabled controls.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0xa3, 0xad));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa3, 0xad));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa3, 0xad));
    return palette;
}

// Shows every tooltip itself, with the program's time, width and position.
class HintAdjuster : public QObject
{
public:
    explicit HintAdjuster(QWidget* workArea) : m_workArea(workArea) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false lets every other event, and tooltips for non-widgets, go on to Qt as
        // usual.
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString text = widget->toolTip();
        // A widget with no tooltip text is left to Qt.
        if (text.isEmpty())
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        // Returning true after this stops Qt's own tooltip, so the lift and hide time here always
        // apply.
        QToolTip::showText(help->globalPos() - QPoint(0, HintLift(text)), text, widget, QRect(), kHintHideMs);
        if (m_workArea)
            limitHintWidth(qMax(100, m_workArea->width() - 100));
        return true;
    }

private:
    // The tooltip label is Qt's own top-level QLabel; it wraps its text within the width.
    static void limitHintWidth(int width)
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* label = qobject_cast<QLabel*>(window); label && window->inherits("QTipLabel")) {
                label->setWordWrap(true);
                label->setMaximumWidth(width);
                label->adjustSize();
            }
    }

    // QPointer becomes null if the work area is destroyed; then the width is no longer limited.
    QPointer<QWidget> m_workArea;
};

} // namespace

void ApplyLightTheme(QApplication& app)
{
    // QApplication::setStyle takes ownership of the style object.
    app.setStyle(new LightStyle);
    app.setPalette(lightPalette());
}

void InstallHintAdjuster(QApplication& app, QWidget* workArea)
{
    auto* adjuster = new HintAdjuster(workArea);
    // Parented to the application, so the filter lives and dies with it.
    adjuster->setParent(&app);
    app.installEventFilter(adjuster);
}

int HintLift(const QString& text)
{
    // Counts line breaks as each '\n' plus each lone '\r' (every '\r' minus the "\r\n" pairs). For
    // "a\r\nb\rc\n" that is 2 + (2 − 1) = 3.
    const int breaks = int(text.count(u'\n')) + int(text.count(u'\r') - text.count(QStringLiteral("\r\n")));
    // Only text with more than 27 breaks is lifted, by 12 per pair of breaks: 28 or 29 breaks give
    // 14 × 12 = 168, and 27 gives 0.
    return breaks > 27 ? (breaks / 2) * 12 : 0;
}
