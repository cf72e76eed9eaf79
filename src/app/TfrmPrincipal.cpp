/*
 * Main window with a side bar built from the side-bar table, a scrolling work area holding at most
 * one embedded window per window class, and a bottom banner. Embed buttons are enabled as window
 * factories are registered. Pressing one opens or re-fronts its window, and m_controleUltimaTela
 * keeps button names most recent first, with the front one in bold. When an embedded window closes
 * or hides itself, it is destroyed and the window of the next name in that list is reopened. Once
 * shown, the window runs a first-activation sequence. The picture and open-order background tasks
 * share one progress bar, and the open-order task runs after the picture task.
 */
#include "app/TfrmPrincipal.h"

#include "app/SideBar.h"
#include "app/TfrmBuscaData.h"
#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "reports/ui/OverdueTitles.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "sync/BackgroundUpdates.h"
#include "sync/SyncRun.h"
#include "sync/TAtualizaImagensSistema.h"
#include "sync/TAtualizaPedidosAberto.h"
#include "sync/ui/TfrmVersoes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMain, "rep.app.main")

namespace {

// This property is set on each embedded window to the name of the button that last opened it, and
// is read back when the window closes.
const char* const kHintProperty = "_rep_button_name";
// When true on the front window, FechaTelas stops and reports failure.
const char* const kEditingProperty = "PedidoEmDigitacao";
const char* const kOrderBeingEdited =
    "Existe um pedido em digitação. Necessário salvar ou desistir das alterações efetuadas.";

// The distributor's banner along the bottom of the window; a click opens its site.
class Banner : public QWidget
{
public:
    explicit Banner(QWidget* parent) : QWidget(parent)
    {
        setObjectName("imgTarjaInferior");
        setFixedHeight(46);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromLatin1(kDistributorSiteUrl));
    }

    // The distributor's own banner picture, sent with the start page's pictures.
    void setPicture(const QPixmap& picture)
    {
        m_picture = picture;
        update();
    }
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_picture.isNull()) {
            // Covers the strip, aspect kept, from its left edge: a picture wider than the window
            // loses its right end (where banners keep the least), a taller one its top and bottom.
            const QSizeF covered =
                QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            // The picture is drawn from x 0 and centred vertically. For example, a 1000x100
            // picture in an 800x46 strip scales by max(0.8, 0.46) = 0.8 to 800x80, drawn at y =
            // (46 − 80) / 2 = −17.
            const QRectF target(QPointF(0, (height() - covered.height()) / 2), covered);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
            return;
        }
        // Without a picture, the banner is a drawn gradient with a thin top stripe, the name on
        // the left and a tagline on the right.
        QLinearGradient gradient(rect().topLeft(), rect().topRight());
        gradient.setColorAt(0, QColor(0x0b, 0x3d, 0x91));
        gradient.setColorAt(1, QColor(0x1e, 0x6f, 0xd9));
        painter.fillRect(rect(), gradient);
        painter.fillRect(QRect(0, 0, width(), 3), QColor(0xf2, 0xa9, 0x00));
        QFont font = this->font();
        font.setBold(true);
        font.setPointSize(15);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(18, 3, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("NORVEX AUTOMOTIVA"));
        font.setPointSize(10);
        font.setBold(false);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        painter.setFont(font);
        painter.drawText(rect().adjusted(0, 3, -18, 0), Qt::AlignVCenter | Qt::AlignRight,
                         QStringLiteral("Peças e acessórios automotivos"));
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // A release anywhere on the banner opens the site.
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kDistributorSiteUrl)));
    }

private:
    QPixmap m_picture;
};

// The white work area; without a window in front it shows the distributor's name.
class WorkAreaPanel : public QWidget
{
public:
    WorkAreaPanel()
    {
        setObjectName("pnlPrincipal");
        setAutoFillBackground(true);
        QPalette workPalette = palette();
        workPalette.setColor(QPalette::Window, Qt::white);
        setPalette(workPalette);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont font = this->font();
        font.setBold(true);
        font.setPointSize(30);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        painter.setFont(font);
        painter.setPen(QColor(0xdc, 0xe4, 0xef));
        // The two lines sit slightly above and below centre through the −40 and +50 offsets.
        painter.drawText(rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("NORVEX AUTOMOTIVA"));
        font.setPointSize(12);
        font.setBold(false);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        painter.setFont(font);
        painter.setPen(QColor(0xa8, 0xb5, 0xc6));
        painter.drawText(rect().adjusted(0, 50, 0, 0), Qt::AlignCenter,
                         QStringLiteral("Sistema de Representantes — escolha uma opção no menu ao lado"));
    }
};

} // namespace

TfrmPrincipal::TfrmPrincipal(store::Database* db, QWidget* parent) : QMainWindow(parent), m_db(db)
{
    setObjectName("TfrmPrincipal");
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    m_sideBar = new QWidget;
    m_sideBar->setObjectName("pnlMenu");
    m_sideBar->setAutoFillBackground(true);
    QPalette sidePalette = m_sideBar->palette();
    sidePalette.setColor(QPalette::Window, QColor(0xe9, 0xee, 0xf5));
    m_sideBar->setPalette(sidePalette);
    auto* sideLayout = new QVBoxLayout(m_sideBar);
    sideLayout->setContentsMargins(8, 8, 8, 8);
    sideLayout->setSpacing(2);
    buildSideBar(sideLayout);
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_sideBar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The side bar's width is fixed. Its horizontal scroll bar is off, so only long lists scroll,
    // vertically.
    scroll->setFixedWidth(230);

    m_workArea = new WorkAreaPanel;
    auto* workLayout = new QGridLayout(m_workArea);
    workLayout->setContentsMargins(0, 0, 0, 0);
    // An embedded window larger than the room the screen leaves (a small screen, a large text
    // scale) scrolls inside the work area: it never widens the main window past the screen, and
    // its controls are never squeezed below the size their text needs.
    m_workScroll = new QScrollArea;
    m_workScroll->setObjectName("sbPrincipal");
    m_workScroll->setWidget(m_workArea);
    m_workScroll->setWidgetResizable(true);
    m_workScroll->setFrameShape(QFrame::NoFrame);
    m_workScroll->setFocusPolicy(Qt::NoFocus); // not a stop of the windows' Tab order

    body->addWidget(scroll);
    body->addWidget(m_workScroll, 1);
    outer->addLayout(body, 1);
    outer->addWidget(buildBanner());
    setCentralWidget(central);
    resize(kDefaultSize);
}

TfrmPrincipal::~TfrmPrincipal()
{
    // A background task works on the database file and the server of this session: it stops
    // (between two archives) before the window and what it uses go.
    for (BackgroundTask* task : {m_imagesTask.data(), m_openOrdersTask.data()})
        if (task) {
            // Each task is cancelled and then waited for, so no job still runs once the destructor
            // returns.
            task->cancel();
            task->waitForJob();
        }
}

void TfrmPrincipal::buildSideBar(QVBoxLayout* layout)
{
    QString group;
    for (const SideBarButton& entry : SideBarButtons()) {
        // A heading is added whenever the group differs from the previous entry's, so a group that
        // appears again after another group gets a second heading.
        if (group != QString::fromUtf8(entry.group)) {
            group = QString::fromUtf8(entry.group);
            auto* heading = new QLabel(group);
            QFont font = heading->font();
            font.setBold(true);
            font.setPointSize(font.pointSize() + 1);
            heading->setFont(font);
            heading->setStyleSheet("color: #0b3d91; padding-top: 8px; padding-bottom: 2px;");
            layout->addWidget(heading);
        }
        auto* button = new QPushButton(QString::fromUtf8(entry.caption));
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet("QPushButton { text-align: left; padding: 5px 6px; }"
                              "QPushButton:hover:enabled { background: #d6e2f3; }"
                              "QPushButton:disabled { color: #9aa3ad; }");
        // At first only the close and overdue-report buttons work. Embed buttons are enabled by
        // RegisterWindow, and the synchronise button by SetSynchronisationOpener.
        const bool availableNow =
            entry.action == SideBarAction::CloseProgram || entry.action == SideBarAction::OverdueReport;
        button->setEnabled(availableNow);
        if (!availableNow)
            button->setToolTip(QString::fromUtf8(kNotAvailableHint));
        connect(button, &QPushButton::clicked, this,
                [this, name = button->objectName()] { buttonClicked(name); });
        // Buttons are keyed by object name. A repeated name replaces the earlier button in the
        // map, but both stay in the layout.
        m_buttons.insert(button->objectName(), button);
        layout->addWidget(button);
    }
    layout->addStretch();

    m_progress = new QProgressBar;
    m_progress->setObjectName("pbAtualizacao");
    // The bar starts hidden; showBackgroundProgress shows it in place of the maker link.
    m_progress->setVisible(false);
    layout->addWidget(m_progress);

    const QUrl makerUrl(QString::fromLatin1(kMakerSiteUrl));
    m_makerLink =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(makerUrl.toString(), makerUrl.host()));
    m_makerLink->setObjectName("lbLinkSite");
    m_makerLink->setOpenExternalLinks(true);
    m_makerLink->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_makerLink);
}

QWidget* TfrmPrincipal::buildBanner()
{
    return new Banner(this);
}

void TfrmPrincipal::RegisterWindow(const QString& windowClass, WindowFactory factory)
{
    // Registering a class again replaces its factory. Every Embed entry naming this class is
    // enabled and loses the hint.
    m_factories.insert(windowClass, std::move(factory));
    for (const SideBarButton& entry : SideBarButtons())
        if (entry.action == SideBarAction::Embed && windowClass == QLatin1String(entry.windowClass)) {
            m_buttons.value(QString::fromLatin1(entry.name))->setEnabled(true);
            m_buttons.value(QString::fromLatin1(entry.name))->setToolTip({});
        }
}

void TfrmPrincipal::SetSynchronisationOpener(SynchronisationOpener opener)
{
    m_openSynchronisation = std::move(opener);
    QPushButton* button = m_buttons.value(QStringLiteral("btAtualizar"));
    // An empty opener disables the button and restores the hint.
    button->setEnabled(bool(m_openSynchronisation));
    button->setToolTip(m_openSynchronisation ? QString() : QString::fromUtf8(kNotAvailableHint));
}

QPushButton* TfrmPrincipal::Button(const QString& name) const
{
    return m_buttons.value(name);
}

QRect TfrmPrincipal::VisibleWorkArea() const
{
    // As the view scrolls, the work area's position becomes non-positive, so negating it gives the
    // visible top-left in work-area coordinates. For example, scrolled 120 down, pos is (0, −120)
    // and the rectangle starts at (0, 120).
    return QRect(-m_workArea->pos(), m_workScroll->viewport()->size());
}

QRect TfrmPrincipal::WorkAreaGlobalRect() const
{
    const QWidget* viewport = m_workScroll->viewport();
    // This is the viewport in screen coordinates; showUnreadReleaseNotes uses it.
    return QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
}

void TfrmPrincipal::SetSideBarEnabled(bool enabled)
{
    m_sideBar->setEnabled(enabled);
}

void TfrmPrincipal::buttonClicked(const QString& name)
{
    const SideBarButton* entry = FindSideBarButton(name);
    // Unknown names are ignored.
    if (!entry)
        return;
    switch (entry->action) {
    case SideBarAction::Embed:
        AbreTelaDoBotao(name);
        break;
    case SideBarAction::Synchronise:
        btAtualizarClick();
        break;
    case SideBarAction::CloseProgram:
        btSairClick();
        break;
    case SideBarAction::OverdueReport:
        reports::ShowOverdueTitlesReport(*m_db, this);
        break;
    }
}

QWidget* TfrmPrincipal::AbreTelaDoBotao(const QString& buttonName)
{
    const SideBarButton* entry = FindSideBarButton(buttonName);
    if (!entry || entry->action != SideBarAction::Embed)
        return nullptr;
    const QString windowClass = QString::fromLatin1(entry->windowClass);
    QWidget* window = AbreTela(windowClass, buttonName);
    // Focus is set only when a window was actually opened.
    if (window)
        focusEmbedded(window, windowClass);
    return window;
}

QWidget* TfrmPrincipal::embeddedWindow(const QString& buttonName) const
{
    const SideBarButton* entry = FindSideBarButton(buttonName);
    if (!entry)
        return nullptr;
    // Windows are keyed by class, so buttons that share a class share one window.
    return m_windows.value(QString::fromLatin1(entry->windowClass));
}

QWidget* TfrmPrincipal::AbreTela(const QString& windowClass, const QString& buttonName)
{
    TrimWorkingSet();
    // Focus is cleared inside this window before switching, so a window about to be hidden does
    // not keep it.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();

    QWidget* window = m_windows.value(windowClass);

    // Only the front window of the list is hidden. m_hidingEmbedded stops eventFilter from
    // treating that hide as a close.
    if (!m_controleUltimaTela.isEmpty()) {
        QWidget* front = embeddedWindow(m_controleUltimaTela.first());
        if (front && front != window) {
            m_hidingEmbedded = true;
            front->hide();
            m_hidingEmbedded = false;
        }
    }

    // A new window is built by its factory, made a plain child of the work area that is deleted on
    // close, and watched for Hide events.
    if (!window) {
        const WindowFactory factory = m_factories.value(windowClass);
        if (!factory) {
            qCWarning(lcMain) << "no window registered for" << windowClass;
            return nullptr;
        }
        window = factory(m_workArea);
        window->setParent(m_workArea);
        window->setWindowFlags(Qt::Widget);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The work area's own picture must not show through the gaps between its controls.
        window->setAutoFillBackground(true);
        // All windows share cell (0, 0) and stack there; raise and lower decide which one shows.
        static_cast<QGridLayout*>(m_workArea->layout())->addWidget(window, 0, 0);
        window->installEventFilter(this);
        m_windows.insert(windowClass, window);
    }
    // Opening the window again from another button of the same class overwrites the recorded name.
    window->setProperty(kHintProperty, buttonName);
    window->show();
    window->raise();
    // An empty name, as the start page uses, leaves the recent list untouched.
    if (!buttonName.trimmed().isEmpty())
        LimpaBotao(buttonName, false);
    return window;
}

void TfrmPrincipal::focusEmbedded(QWidget* window, const QString& windowClass)
{
    const EmbeddedFocus* focus = FindEmbeddedFocus(windowClass);
    if (!focus)
        return;
    QWidget* filled = window->findChild<QWidget*>(QString::fromLatin1(focus->filledControl));
    // With no empty-control name, the filled control always gets focus. Otherwise it gets focus
    // only when it is an item view whose model has rows, and in every other case the empty control
    // gets it.
    bool listFilled = QString::fromLatin1(focus->emptyControl).isEmpty();
    if (auto* view = qobject_cast<QAbstractItemView*>(filled))
        listFilled = listFilled || (view->model() && view->model()->rowCount() > 0);
    QWidget* target =
        listFilled ? filled : window->findChild<QWidget*>(QString::fromLatin1(focus->emptyControl));
    // A control that is missing or disabled leaves focus where it is.
    if (target && target->isEnabled())
        target->setFocus();
}

void TfrmPrincipal::setButtonBold(const QString& name, bool bold)
{
    if (QPushButton* button = m_buttons.value(name)) {
        QFont font = button->font();
        font.setBold(bold);
        button->setFont(font);
    }
}

void TfrmPrincipal::LimpaBotao(const QString& name, bool fechando)
{
    // A copy: the name may be an entry of the list changed below.
    const QString botao = name;
    if (botao.trimmed().isEmpty())
        return;
    // The old front loses its bold before the list is reordered.
    if (!m_controleUltimaTela.isEmpty())
        setButtonBold(m_controleUltimaTela.first(), false);
    m_controleUltimaTela.removeAll(botao);
    // Opening moves the name to the front, and closing drops it. For example, closing with [B, A]
    // leaves [A], then A is bolded and its button pressed again, reopening its window.
    if (!fechando)
        m_controleUltimaTela.prepend(botao);
    if (m_controleUltimaTela.isEmpty())
        return;
    setButtonBold(m_controleUltimaTela.first(), true);
    if (fechando)
        buttonClicked(QString(m_controleUltimaTela.first()));
}

bool TfrmPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    // An embedded window that hides itself (its own close button) leaves the work area.
    if (event->type() == QEvent::Hide && !m_hidingEmbedded) {
        auto* window = static_cast<QWidget*>(watched);
        // isHidden is true only for a widget hidden itself, so a window hidden because the main
        // window was minimised is not taken for closed.
        if (window->isHidden())
            embeddedWindowClosed(window);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmPrincipal::embeddedWindowClosed(QWidget* window)
{
    window->removeEventFilter(this);
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it)
        if (it.value() == window) {
            m_windows.erase(it);
            break;
        }
    // A window that only hid itself is destroyed too (deleteLater may be called more than once).
    window->deleteLater();
    LimpaBotao(window->property(kHintProperty).toString(), true);
}

bool TfrmPrincipal::FechaTelas()
{
    // Every pass takes the front entry away: its window closes and leaves, or the entry is dropped.
    // Windows that keep coming back (a close that opens another) end at the bound.
    const qsizetype bound = 2 * (m_controleUltimaTela.size() + m_factories.size()) + 1;
    for (qsizetype pass = 0; !m_controleUltimaTela.isEmpty(); ++pass) {
        if (pass == bound) {
            qCCritical(lcMain) << "windows still open after" << bound
                               << "closes; left open:" << m_controleUltimaTela;
            return true;
        }
        const QString front = m_controleUltimaTela.first();
        // QPointer becomes null if close() deletes the window at once.
        QPointer<QWidget> window = embeddedWindow(front);
        if (!window) {
            LimpaBotao(front, true);
            continue;
        }
        // A window with an order being edited stops the whole run, and the caller shows the
        // message.
        if (window->property(kEditingProperty).toBool())
            return false;
        if (!window->close())
            return false;
        // When the same entry is still in front with the same window, the Hide path did not run.
        // It is dropped by hand so that every pass still shortens the list.
        if (!m_controleUltimaTela.isEmpty() && m_controleUltimaTela.first() == front &&
            embeddedWindow(front) == window) {
            qCCritical(lcMain) << "window" << front << "closed but still listed; it is dropped";
            if (window)
                embeddedWindowClosed(window);
            else
                LimpaBotao(front, true);
        }
    }
    return true;
}

void TfrmPrincipal::MostraDataAtualizacao()
{
    QString title =
        QStringLiteral("Sistema de representante versão %1 - Norvex Automotiva - Representante: %2")
            .arg(QString::fromLatin1(kProgramVersion), App().SellerName);
    // Without a database, or on a database error (which is logged), the title has no last-update
    // part.
    if (m_db) {
        try {
            if (const store::UserRow user = store::ReadUserRow(*m_db); user.exists)
                title += QStringLiteral(" - Atualizado em ") + user.lastUpdate;
        } catch (const store::DbError& e) {
            qCWarning(lcMain) << "title without the last synchronisation:" << e.what();
        }
    }
    setWindowTitle(title);
}

void TfrmPrincipal::SelecionaData(QLineEdit* field)
{
    TfrmBuscaData picker(field);
    // Only a code above zero is written, so no choice, or a date on or before the day zero, leaves
    // the text as it was.
    if (const std::optional<LookupChoice> choice = picker.Choose(); choice && choice->LookupCode > 0)
        field->setText(DateFromLookupCode(choice->LookupCode).toString(QStringLiteral("dd/MM/yyyy")));
    field->setFocus();
    field->deselect();
    // The cursor goes to the end of the text, with nothing selected.
    field->setCursorPosition(int(field->text().size()));
}

void TfrmPrincipal::btAtualizarClick()
{
    const QString blocked = datasync::SyncBlockedReason(App());
    if (!blocked.isEmpty()) {
        ShowMessage(MessageKind::Information, blocked, DialogButton::Ok, this);
        return;
    }
    // All embedded windows are closed before synchronising. A refusal shows the order-being-edited
    // message instead.
    if (!FechaTelas()) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kOrderBeingEdited), DialogButton::Ok, this);
        return;
    }
    if (m_openSynchronisation)
        m_openSynchronisation(*this, m_iniciaAtualizacao);
    TrimWorkingSet();
}

void TfrmPrincipal::btSairClick()
{
    if (ShowMessage(MessageKind::Confirmation, QStringLiteral("Deseja realmente fechar a aplicação?"),
                    DialogButton::Yes | DialogButton::No, this) == DialogButton::Yes)
        close();
}

ServerJobSettings TfrmPrincipal::serverJobSettings() const
{
    // This dereferences m_db and m_server, so both callers check them first.
    return {m_db->path(), m_server->endpoints(), m_server->limits(), App()};
}

void TfrmPrincipal::ExecutaAtualizaImagens(bool todos)
{
    AppContext& app = App();
    // The flag lives in the shared App context, so a second start while one runs returns silently.
    if (app.ImagesUpdateRunning)
        return;
    if (!m_server || !m_db) {
        qCInfo(lcMain) << "picture update without a server";
        return;
    }
    if (!IsInternetConnected()) {
        ShowMessage(
            MessageKind::Error,
            QStringLiteral("Necessário conexão com a internet para realizar a atualização dos dados."),
            DialogButton::Ok, this);
        return;
    }
    // The flag is set before the task starts and cleared first thing in finished.
    app.ImagesUpdateRunning = true;
    showBackgroundProgress();
    TAtualizaImagensSistema::Settings settings{serverJobSettings(), todos};
    TAtualizaImagensSistema::Callbacks callbacks;
    callbacks.progress = [this](int done, int total) { setBackgroundProgress(done, total); };
    callbacks.finished = [this](const TAtualizaImagensSistema::Result& result) {
        App().ImagesUpdateRunning = false;
        // Only a positive server number replaces the preferred one.
        if (result.preferredServer > 0)
            App().PreferredServer = result.preferredServer;
        m_resultadoAtualizacaoImagens = result.ResultadoAtualizacaoImagens;
        hideBackgroundProgress();
        emit imagesUpdateFinished();
        if (!m_resultadoAtualizacaoImagens.trimmed().isEmpty())
            ShowMessage(MessageKind::Information,
                        QStringLiteral("Erro na atualização das imagens: ") + m_resultadoAtualizacaoImagens,
                        DialogButton::Ok, this);
        // The open-order update follows every picture update, whatever its result.
        ExecutaPedidosAberto();
    };
    m_imagesTask = TAtualizaImagensSistema::Start(this, std::move(settings), std::move(callbacks));
}

void TfrmPrincipal::ExecutaPedidosAberto()
{
    AppContext& app = App();
    // Unlike the picture update, every guard here returns silently.
    if (app.OpenOrdersUpdateRunning || !m_server || !m_db || !IsInternetConnected())
        return;
    try {
        // The task starts only when open orders are pending. A read error is logged and nothing
        // starts.
        if (!datasync::HasPendingOpenOrders(*m_db))
            return;
    } catch (const store::DbError& e) {
        qCWarning(lcMain) << "open orders not read:" << e.what();
        return;
    }
    app.OpenOrdersUpdateRunning = true;
    showBackgroundProgress();
    TAtualizaPedidosAberto::Settings settings = serverJobSettings();
    TAtualizaPedidosAberto::Callbacks callbacks;
    callbacks.progress = [this](int done, int total) { setBackgroundProgress(done, total); };
    callbacks.finished = [this](const TAtualizaPedidosAberto::Result& result) {
        App().OpenOrdersUpdateRunning = false;
        if (result.preferredServer > 0)
            App().PreferredServer = result.preferredServer;
        hideBackgroundProgress();
        emit openOrdersReportFinished();
    };
    m_openOrdersTask = TAtualizaPedidosAberto::Start(this, std::move(settings), std::move(callbacks));
}

// One progress bar for both tasks: shown while either runs, in place of the maker link.
void TfrmPrincipal::showBackgroundProgress()
{
    // The range is 0 to 1 at value 0 until the first progress report.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    m_makerLink->setVisible(false);
}

void TfrmPrincipal::setBackgroundProgress(int done, int total)
{
    // A total of 0 or less becomes a range of 0 to 1, and done is clamped into range. For example,
    // done 12 with total 10 shows 10.
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(std::clamp(done, 0, std::max(total, 1)));
}

void TfrmPrincipal::hideBackgroundProgress()
{
    // The bar stays while the other task still runs. Each finished callback clears its flag before
    // calling this, so the last one to finish hides it.
    if (App().ImagesUpdateRunning || App().OpenOrdersUpdateRunning)
        return;
    m_progress->setVisible(false);
    m_makerLink->setVisible(true);
}

void TfrmPrincipal::closeEvent(QCloseEvent* event)
{
    // Closing the main window closes the embedded windows first. If any refuses, the close is
    // ignored.
    if (!FechaTelas()) {
        event->ignore();
        ShowMessage(MessageKind::Information, QString::fromUtf8(kOrderBeingEdited), DialogButton::Ok, this);
        return;
    }
    event->accept();
}

void TfrmPrincipal::keyPressEvent(QKeyEvent* event)
{
    // Escape asks to exit only when no window is in the recent list; the start page is never in
    // it.
    if (event->key() == Qt::Key_Escape && m_controleUltimaTela.isEmpty()) {
        btSairClick();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        moveInSideBar(event->key() == Qt::Key_Down))
        return;
    QMainWindow::keyPressEvent(event);
}

// The side bar is a list: Up and Down move between its buttons that can be pressed.
bool TfrmPrincipal::moveInSideBar(bool down)
{
    QList<QPushButton*> buttons;
    for (const SideBarButton& entry : SideBarButtons())
        if (QPushButton* button = m_buttons.value(QString::fromLatin1(entry.name));
            button && button->isEnabled() && button->isVisibleTo(this))
            buttons << button;
    const qsizetype at = buttons.indexOf(qobject_cast<QPushButton*>(focusWidget()));
    // When focus is not on a side-bar button, the key goes on to the base class. At either end of
    // the list, focus stays put but the key is still consumed.
    if (at < 0)
        return false;
    const qsizetype next = down ? at + 1 : at - 1;
    if (next >= 0 && next < buttons.size())
        buttons[next]->setFocus(Qt::TabFocusReason);
    return true;
}

void TfrmPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // At its default size the window may be larger than a small screen or a large text scale
    // leaves: it takes what the screen has. A size its caller chose is kept.
    if (size() == kDefaultSize)
        KeepOnScreen(this);
    // The first activation runs once the window is on screen, whether or not the window system
    // activates it (a desktop without a window manager never does).
    if (!m_firstActivationDone) {
        m_firstActivationDone = true;
        // The zero-delay timer runs the sequence after the show event finishes, and the flag keeps
        // it to the first show.
        QTimer::singleShot(0, this, &TfrmPrincipal::runFirstActivation);
    }
}

void TfrmPrincipal::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Restored from maximised, the window comes back inside the screen it was maximised on.
    if (event->type() == QEvent::WindowStateChange && isVisible() &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized))
        QTimer::singleShot(0, this, [this] { KeepOnScreen(this); });
}

void TfrmPrincipal::runFirstActivation()
{
    // The order is start page, release notes, forced synchronisation, the two checks, then the
    // picture update. The isVisible tests skip the later steps if the window has closed in
    // between.
    openStartPage();
    showUnreadReleaseNotes();
    if (m_iniciaAtualizacao)
        btAtualizarClick();
    if (isVisible() && m_inactiveCustomersCheck)
        m_inactiveCustomersCheck();
    if (isVisible() && m_openAppointmentsCheck)
        m_openAppointmentsCheck();
    // A forced synchronisation that succeeded has started the picture update itself.
    if (isVisible() && !m_iniciaAtualizacao && IsInternetConnected())
        ExecutaAtualizaImagens(false);
    emit firstActivationFinished();
}

void TfrmPrincipal::showUnreadReleaseNotes()
{
    if (m_db)
        ShowReleaseNotes(*m_db, ReleaseNotesFilter::Unread, WorkAreaGlobalRect(), this);
}

void TfrmPrincipal::openStartPage()
{
    // Behind every other embedded window, never in ControleUltimaTela.
    if (!m_factories.contains(QString::fromLatin1(kStartPageWindow)))
        return;
    if (QWidget* page = AbreTela(QString::fromLatin1(kStartPageWindow), QString()))
        page->lower();
}

void TfrmPrincipal::SetBannerPicture(const QPixmap& picture)
{
    // The banner is found by the object name its constructor sets. The cast relies on no other
    // child having that name.
    if (auto* banner = static_cast<Banner*>(findChild<QWidget*>("imgTarjaInferior")))
        banner->setPicture(picture);
}

QPixmap TfrmPrincipal::BannerPicture() const
{
    const auto* banner = static_cast<const Banner*>(findChild<QWidget*>("imgTarjaInferior"));
    return banner ? banner->picture() : QPixmap();
}
