/*
 * Runs the start page's advertising slide show. The window loads the pictures and areas and cycles
 * the slides on a timer. While the show is paused, the pointer or the keys choose an area and open
 * it. CarregaImagem reloads everything and starts the show, and the View widget paints the current
 * slide and the chosen area's frame and forwards pointer and key events to the form. The shared
 * state is m_slides, m_current (the shown slide, -1 when none), m_selected (an area of that slide,
 * -1 when none) and m_running, which decides whether the timer or the user moves between slides.
 */
#include "advertising/ui/TfrmPropaganda.h"

#include "advertising/AdvertisingSet.h"
#include "advertising/AreaAction.h"
#include "common/ui/MessageBox.h"

#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPropaganda, "rep.advertising.ui")

using advertising::AreaAction;
using advertising::TCoordenada;

// The picture of the current slide, scaled to fit and centred; the pointer and the keys choose
// its areas while the show is paused.
class TfrmPropaganda::View : public QWidget
{
public:
    explicit View(TfrmPropaganda* form) : QWidget(form), m_form(form)
    {
        setObjectName("imgPropaganda");
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(160, 90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Only the white background is drawn when no slide is loaded.
        const int current = m_form->m_current;
        if (current < 0)
            return;
        const LoadedSlide& slide = m_form->m_slides.at(current);
        const QRectF shown = m_form->ShownRect();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(shown, slide.picture, QRectF(slide.picture.rect()));
        if (m_form->m_selected < 0)
            return;
        // The chosen area, framed (its corners are picture pixels, both inside the area).
        const TCoordenada& area = slide.areas.at(m_form->m_selected);
        // These are the scales from picture pixels to view units. The frame adds 1 to each extent
        // because both corners lie inside the area: corners 10..19 at scale 0.5 give a frame 5
        // units wide.
        const double sx = shown.width() / slide.picture.width();
        const double sy = shown.height() / slide.picture.height();
        const QRectF frame(shown.left() + area.EsquerdaX * sx, shown.top() + area.EsquerdaY * sy,
                           (area.DireitaX - area.EsquerdaX + 1) * sx,
                           (area.DireitaY - area.EsquerdaY + 1) * sy);
        painter.setPen(QPen(QColor(0xf2, 0xa9, 0x00), 3));
        // The frame is clipped to the picture and inset by half of the 3-unit pen, so the whole
        // stroke stays on the picture.
        painter.drawRect(frame.intersected(shown).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_form->HoverAt(event->position()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_form->ClickAt(event->position());
    }
    void leaveEvent(QEvent*) override
    {
        // Leaving the picture with the pointer drops what it pointed at (not a choice of the keys).
        if (m_form->m_selected >= 0 && m_pointerChose)
            m_form->select(-1);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_form->m_running) {
            switch (event->key()) {
            case Qt::Key_Right:
            case Qt::Key_Down:
                m_pointerChose = false;
                // The arrows move to the next or previous non-empty area, wrapping around the
                // slide's list.
                m_form->selectNext(1);
                return;
            case Qt::Key_Left:
            case Qt::Key_Up:
                m_form->selectNext(-1);
                m_pointerChose = false;
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                // With no area chosen, ActionFor gives Nothing and the key has no effect.
                m_form->openSelected();
                return;
            default:
                break;
            }
        }
        // While the show runs, and for any other key, the event goes to QWidget.
        QWidget::keyPressEvent(event);
    }

public:
    // True when the current choice came from the pointer. HoverAt sets it and the arrow keys clear
    // it, so leaveEvent only drops pointer choices.
    bool m_pointerChose = false;

private:
    TfrmPropaganda* m_form;
};

namespace {

QToolButton* stripButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(24, 24));
    // The tooltip doubles as the accessible name, and the buttons take keyboard focus.
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

TfrmPropaganda::TfrmPropaganda(QString imagesDir, QString imageExtension, Services services, QWidget* parent)
    : QWidget(parent), m_imagesDir(std::move(imagesDir)), m_imageExtension(std::move(imageExtension)),
      m_services(std::move(services))
{
    setObjectName("TfrmPropaganda");
    setWindowTitle(QStringLiteral("Propaganda"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_view = new View(this);
    m_strip = new QWidget(this);
    m_strip->setObjectName("pnlControles");
    auto* stripLayout = new QHBoxLayout(m_strip);
    stripLayout->setContentsMargins(0, 4, 0, 4);
    stripLayout->setSpacing(6);
    btAnterior = stripButton(m_strip, "btAnterior", QStyle::SP_MediaSkipBackward, QStringLiteral("Anterior"));
    btPausar = stripButton(m_strip, "btPausar", QStyle::SP_MediaPause, QStringLiteral("Pausar"));
    btProximo = stripButton(m_strip, "btProximo", QStyle::SP_MediaSkipForward, QStringLiteral("Próxima"));
    btContinuar = stripButton(m_strip, "btContinuar", QStyle::SP_MediaPlay, QStringLiteral("Continuar"));
    stripLayout->addStretch();
    for (QToolButton* button : {btAnterior, btPausar, btProximo, btContinuar})
        stripLayout->addWidget(button);
    stripLayout->addStretch();
    // The form watches the strip for the pointer leaving it; see eventFilter.
    m_strip->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_strip);
    // Tab goes from the picture through the four buttons in their shown order.
    setTabOrder(m_view, btAnterior);
    setTabOrder(btAnterior, btPausar);
    setTabOrder(btPausar, btProximo);
    setTabOrder(btProximo, btContinuar);

    connect(btAnterior, &QToolButton::clicked, this, &TfrmPropaganda::btAnteriorClick);
    connect(btPausar, &QToolButton::clicked, this, &TfrmPropaganda::btPausarClick);
    connect(btProximo, &QToolButton::clicked, this, &TfrmPropaganda::btProximoClick);
    connect(btContinuar, &QToolButton::clicked, this, &TfrmPropaganda::btContinuarClick);

    // The timer is started only by CarregaImagem and btContinuarClick. A new form has no slides,
    // so updateControls turns all four buttons off.
    m_timer.setInterval(kSlideIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TfrmPropaganda::advance);
    updateControls();
}

void TfrmPropaganda::CarregaImagem()
{
    // The timer is stopped and the state cleared first, so a reload never keeps an index into the
    // old list.
    m_timer.stop();
    m_slides.clear();
    m_current = -1;
    m_selected = -1;
    try {
        const advertising::AdvertisingSet set =
            advertising::ReadAdvertisingSet(m_imagesDir, m_imageExtension);
        if (!set.bannerPath.isEmpty()) {
            const QPixmap banner(set.bannerPath);
            // The banner goes to the rodape callback only when it loads and a callback is set.
            if (!banner.isNull() && m_services.rodape)
                m_services.rodape(banner);
        }
        for (const advertising::Slide& slide : set.slides) {
            QImageReader reader(slide.picturePath);
            const QImage image = reader.read();
            // A picture that cannot be decoded is left out, so m_slides may hold fewer slides than
            // the set.
            if (image.isNull()) {
                qCWarning(lcPropaganda).noquote()
                    << "slide left out:" << slide.picturePath << reader.errorString();
                continue;
            }
            m_slides.append({slide.number, QPixmap::fromImage(image), slide.areas});
        }
    } catch (const std::exception& e) {
        // An exception while reading is shown to the user. Slides appended before it stay.
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Falha no carregamento das imagens de fundo: \n") +
                        QString::fromUtf8(e.what()),
                    DialogButton::Ok, this);
    }
    // m_running is set even with no slides; Pause and Continue then stay off through
    // updateControls.
    m_running = true;
    if (!m_slides.isEmpty()) {
        showSlide(0);
        m_timer.start();
    }
    updateControls();
    m_view->update();
}

TCoordenada TfrmPropaganda::LinkSelecionado() const
{
    if (m_current < 0 || m_selected < 0)
        return {};
    // Gives an empty TCoordenada when no slide or no area is chosen.
    return m_slides.at(m_current).areas.at(m_selected);
}

QWidget* TfrmPropaganda::SlideView() const
{
    return m_view;
}

QRectF TfrmPropaganda::ShownRect() const
{
    if (m_current < 0)
        return {};
    return advertising::ShownPictureRect(m_view->size(), m_slides.at(m_current).picture.size());
}

void TfrmPropaganda::showSlide(int index)
{
    m_current = index;
    // Clearing the choice also resets the cursor.
    select(-1); // an area never outlives its slide
    m_view->update();
    updateControls();
}

void TfrmPropaganda::advance()
{
    if (m_slides.isEmpty())
        return;
    // Wraps from the last slide to the first: with 3 slides, index 2 goes to 0.
    showSlide((m_current + 1) % int(m_slides.size()));
}

void TfrmPropaganda::btPausarClick()
{
    if (!m_running || m_slides.isEmpty())
        return;
    // Focus is noted before updateControls disables the button, so keepFocus can hand it on.
    const bool hadFocus = btPausar->hasFocus();
    m_running = false;
    m_timer.stop();
    updateControls();
    keepFocus(hadFocus, btPausar, m_view);
    // The pointer may already be over an area.
    const QPoint pointer = m_view->mapFromGlobal(QCursor::pos());
    // Only a pointer inside the view is hit-tested, so a still pointer chooses its area without a
    // move.
    if (m_view->rect().contains(pointer))
        HoverAt(pointer);
}

void TfrmPropaganda::btContinuarClick()
{
    if (m_running || m_slides.isEmpty())
        return;
    const bool hadFocus = btContinuar->hasFocus();
    m_running = true;
    // Resuming drops the choice, since areas are only chosen while paused.
    select(-1);
    m_timer.start();
    updateControls();
    keepFocus(hadFocus, btContinuar, btPausar);
}

void TfrmPropaganda::btAnteriorClick()
{
    // Previous and Next work only while paused and stop at the ends; unlike the timer, they never
    // wrap.
    if (!m_running && m_current > 0) {
        const bool hadFocus = btAnterior->hasFocus();
        showSlide(m_current - 1);
        keepFocus(hadFocus, btAnterior, btProximo);
    }
}

void TfrmPropaganda::btProximoClick()
{
    if (!m_running && m_current >= 0 && m_current < m_slides.size() - 1) {
        const bool hadFocus = btProximo->hasFocus();
        showSlide(m_current + 1);
        keepFocus(hadFocus, btProximo, btAnterior);
    }
}

void TfrmPropaganda::keepFocus(bool hadFocus, QToolButton* leaving, QWidget* next)
{
    // Focus moves only when the clicked button had it and has just been disabled; otherwise it
    // stays.
    if (hadFocus && !leaving->isEnabled())
        next->setFocus(Qt::TabFocusReason);
}

bool TfrmPropaganda::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the control strip with the pointer repaints the slide.
    if (watched == m_strip && event->type() == QEvent::Leave)
        m_view->update();
    return QWidget::eventFilter(watched, event);
}

void TfrmPropaganda::select(int area)
{
    // Choosing the same area again does nothing, so moving over one area does not repaint on every
    // move.
    if (area == m_selected)
        return;
    m_selected = area;
    if (area >= 0)
        m_view->setCursor(Qt::PointingHandCursor);
    else
        m_view->unsetCursor();
    m_view->update();
}

void TfrmPropaganda::HoverAt(QPointF point)
{
    // While the show runs, or with no slide, the pointer chooses nothing.
    if (m_running || m_current < 0)
        return select(-1);
    const LoadedSlide& slide = m_slides.at(m_current);
    const std::optional<QPoint> pixel = advertising::PicturePixel(point, ShownRect(), slide.picture.size());
    m_view->m_pointerChose = true;
    // A point off the picture gives -1, which drops the choice.
    select(pixel ? advertising::AreaAt(slide.areas, *pixel) : -1);
}

void TfrmPropaganda::ClickAt(QPointF point)
{
    if (m_running)
        return;
    // The hover runs first, so a click opens the area under it even without an earlier move.
    HoverAt(point);
    openSelected();
}

void TfrmPropaganda::selectNext(int step)
{
    if (m_running || m_current < 0)
        return;
    const QList<TCoordenada>& areas = m_slides.at(m_current).areas;
    const int count = int(areas.size());
    int at = m_selected;
    // There are at most count tries, so on a slide with no non-empty area the choice stays as it
    // was.
    for (int tried = 0; tried < count; ++tried) {
        // From no choice, a forward step starts at area 0 and a backward one at the last. Adding
        // count before the modulo keeps a step of -1 from going negative: with 21 areas, -1 from 0
        // gives 20.
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        if (!areas.at(at).isEmpty())
            return select(at);
    }
}

void TfrmPropaganda::openSelected()
{
    const TCoordenada area = LinkSelecionado();
    const AreaAction action = advertising::ActionFor(area);
    switch (action.kind) {
    case AreaAction::Kind::Nothing:
        return;
    case AreaAction::Kind::OpenLink:
        // An openUrl callback, when set, is used instead of the desktop's handler.
        if (m_services.openUrl)
            m_services.openUrl(action.url);
        else
            QDesktopServices::openUrl(action.url);
        return;
    case AreaAction::Kind::RefusedLink:
        qCWarning(lcPropaganda).noquote() << "address refused:" << area.Valor;
        ShowMessage(MessageKind::Warning, QStringLiteral("Endereço não permitido: ") + area.Valor.trimmed(),
                    DialogButton::Ok, this);
        return;
    case AreaAction::Kind::SearchProducts:
        // Without a buscaPropaganda callback the search is not run.
        if (m_services.buscaPropaganda)
            m_services.buscaPropaganda(action.condition);
        return;
    }
}

void TfrmPropaganda::updateControls()
{
    const bool any = !m_slides.isEmpty();
    btPausar->setEnabled(any && m_running);
    btContinuar->setEnabled(any && !m_running);
    btAnterior->setEnabled(any && !m_running && m_current > 0);
    // With one slide, Previous and Next both stay off; with none, all four buttons are off.
    btProximo->setEnabled(any && !m_running && m_current < m_slides.size() - 1);
}
