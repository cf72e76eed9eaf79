/*
 * Draws the start-up splash: a fixed 460 by 240 frameless splash window centred on the primary
 * screen's available area, painted wholly in paintEvent with a diagonal gradient, a 6-pixel stripe
 * along the bottom, the window title in large bold type and the program version with a loading
 * line below it.
 */
#include "app/TfrmSplash.h"

#include "common/AppContext.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TfrmSplash::TfrmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("TfrmSplash");
    setWindowTitle(QStringLiteral("Sistema de Representantes"));
    setFixedSize(460, 240);
    // With no primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(0x0b, 0x3d, 0x91));
    gradient.setColorAt(1, QColor(0x1e, 0x6f, 0xd9));
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(0, height() - 6, width(), 6), QColor(0xf2, 0xa9, 0x00));

    QFont font = this->font();
    font.setBold(true);
    font.setPointSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The title's rectangle loses 40 pixels at the bottom and the version's loses 60 at the top,
    // so the title sits above the middle and the two lines below it.
    painter.drawText(rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, windowTitle());
    font.setBold(false);
    font.setPointSize(10);
    painter.setFont(font);
    painter.drawText(rect().adjusted(0, 60, 0, 0), Qt::AlignCenter,
                     QStringLiteral("Norvex Automotiva — versão %1\nCarregando...")
                         .arg(QString::fromLatin1(kProgramVersion)));
}
