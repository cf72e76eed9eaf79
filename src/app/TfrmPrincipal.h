#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class BackgroundTask;
class QLabel;
class QLineEdit;
class QPixmap;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
struct ServerJobSettings;
class TClientModule;
namespace store {
class Database;
}

// The program's one top-level window: the side bar of functions in five groups, the work area in
// which the working windows appear embedded, and the banner along the bottom.
class TfrmPrincipal : public QMainWindow
{
    Q_OBJECT

public:
    // Makes the window of a class, embedded in parent.
    using WindowFactory = std::function<QWidget*(QWidget* parent)>;
    // Opens the synchronisation window over the work area (modal); forced = IniciaAtualizacao.
    using SynchronisationOpener = std::function<void(TfrmPrincipal& main, bool forced)>;

    explicit TfrmPrincipal(store::Database* db, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // The window class that a side-bar button embeds becomes available; its button is enabled.
    void RegisterWindow(const QString& windowClass, WindowFactory factory);
    void SetSynchronisationOpener(SynchronisationOpener opener);
    // The first activation's check of customers without recent purchases (after the synchronisation).
    void SetInactiveCustomersCheck(std::function<void()> check)
    {
        m_inactiveCustomersCheck = std::move(check);
    }
    // The first activation's count of open appointments (after the inactive customers).
    void SetOpenAppointmentsCheck(std::function<void()> check) { m_openAppointmentsCheck = std::move(check); }
    // The server module whose endpoints the background tasks use; without it they do not run.
    void SetServer(TClientModule* server) { m_server = server; }

    // Brings the embedded window of windowClass to the front, creating it on first use.
    QWidget* AbreTela(const QString& windowClass, const QString& buttonName);
    // What a side-bar button that embeds does: its window in front, the focus on its first control.
    QWidget* AbreTelaDoBotao(const QString& buttonName);
    // The open embedded window of windowClass, or nullptr.
    QWidget* TelaAberta(const QString& windowClass) const { return m_windows.value(windowClass); }
    // Keeps ControleUltimaTela and the bold marking; closing brings back the previous window.
    void LimpaBotao(const QString& name, bool fechando);
    // Closes every embedded window, most recent first; false when an order is being edited or a
    // window refuses to close.
    bool FechaTelas();
    // The title with the program version, the representative and the last synchronisation.
    void MostraDataAtualizacao();
    // The date picker below a date field; writes the date chosen as "dd/mm/yyyy".
    void SelecionaData(QLineEdit* field);
    // The synchronisation of " Atualizar Base de Dados".
    void btAtualizarClick();
    // " Fechar a Aplicação": asks and closes.
    void btSairClick();
    // The picture update on a worker (every archive again when todos); the open-orders report
    // follows it.
    void ExecutaAtualizaImagens(bool todos);
    // The open-orders report on a worker, when online and some order is still to report.
    void ExecutaPedidosAberto();
    // The error text of the last picture update; empty when it succeeded.
    const QString& ResultadoAtualizacaoImagens() const { return m_resultadoAtualizacaoImagens; }

    const QStringList& ControleUltimaTela() const { return m_controleUltimaTela; }
    bool IniciaAtualizacao() const { return m_iniciaAtualizacao; }
    void SetIniciaAtualizacao(bool value) { m_iniciaAtualizacao = value; }
    void SetSideBarEnabled(bool enabled);
    QPushButton* Button(const QString& name) const;
    QWidget* WorkArea() const { return m_workArea; }
    // The part of the work area on screen, in the work area's coordinates: all of it unless an
    // embedded window larger than the room the screen leaves makes it scroll.
    QRect VisibleWorkArea() const;
    // The visible work area in global coordinates (modal windows open over it).
    QRect WorkAreaGlobalRect() const;
    bool FirstActivationDone() const { return m_firstActivationDone; }
    // The bottom banner shows this picture instead of the built-in one (the start page sends it).
    void SetBannerPicture(const QPixmap& picture);
    QPixmap BannerPicture() const;

signals:
    // The first activation has run (release notes and the forced synchronisation included).
    void firstActivationFinished();
    // A picture update ended (the advertising pictures may have changed).
    void imagesUpdateFinished();
    // An open-orders report ended.
    void openOrdersReportFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool moveInSideBar(bool down);
    // The size the window opens at unless its caller sizes it (kept inside the screen).
    static constexpr QSize kDefaultSize{1180, 760};

    void buildSideBar(QVBoxLayout* layout);
    QWidget* buildBanner();
    void buttonClicked(const QString& name);
    void setButtonBold(const QString& name, bool bold);
    QWidget* embeddedWindow(const QString& buttonName) const;
    void focusEmbedded(QWidget* window, const QString& windowClass);
    void embeddedWindowClosed(QWidget* window);
    void runFirstActivation();
    // The start page, when registered, embedded behind the other windows (first activation).
    void openStartPage();
    void showUnreadReleaseNotes();
    // The database, server and context a background job of this window works with.
    ServerJobSettings serverJobSettings() const;
    void showBackgroundProgress();
    void setBackgroundProgress(int done, int total);
    void hideBackgroundProgress();

    store::Database* m_db;
    QWidget* m_workArea = nullptr;
    QScrollArea* m_workScroll = nullptr; // holds m_workArea
    QWidget* m_sideBar = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_makerLink = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QHash<QString, WindowFactory> m_factories;
    QHash<QString, QPointer<QWidget>> m_windows; // open embedded window of each class
    SynchronisationOpener m_openSynchronisation;
    std::function<void()> m_inactiveCustomersCheck;
    std::function<void()> m_openAppointmentsCheck;
    TClientModule* m_server = nullptr;
    QPointer<BackgroundTask> m_imagesTask;
    QPointer<BackgroundTask> m_openOrdersTask;
    QString m_resultadoAtualizacaoImagens;
    QStringList m_controleUltimaTela;
    bool m_iniciaAtualizacao = false;
    bool m_firstActivationDone = false;
    bool m_hidingEmbedded = false;
    bool m_closingAllowed = false;
};

// The window class of the start page (the first activation embeds it behind every other window).
inline constexpr const char* kStartPageWindow = "TfrmPropaganda";

// Site addresses opened by the banner and by the maker link.
inline constexpr const char* kDistributorSiteUrl = "https://www.norvex.com.br/";
inline constexpr const char* kMakerSiteUrl = "https://www.norvex.com.br/representantes/";
