#pragma once

#include "advertising/TCoordenada.h"

#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QToolButton;

// The start page: the distributor's campaign pictures as an endless slide show behind the
// working windows. While the show is paused the areas of the slide are active: the pointer turns
// into a hand over one, and a click (or Enter on the slide) opens its web address or the product
// search limited to its products, groups or suppliers.
class TfrmPropaganda : public QWidget
{
    Q_OBJECT

public:
    // How long each slide stays.
    static constexpr int kSlideIntervalMs = 4000;

    // What the start page asks of the rest of the program (the main window fills these).
    struct Services
    {
        // The bottom banner of the main window takes this picture.
        std::function<void(const QPixmap& picture)> rodape;
        // Opens the product search and runs it once with this extra condition.
        std::function<void(const QString& condition)> buscaPropaganda;
        // Opens a web address with the system; unset, QDesktopServices does.
        std::function<bool(const QUrl& url)> openUrl;
    };

    TfrmPropaganda(QString imagesDir, QString imageExtension, Services services, QWidget* parent = nullptr);

    // (Re)loads the banner, the slides and their areas from the pictures folder and starts the show
    // on the first slide.
    void CarregaImagem();

    int SlideCount() const { return int(m_slides.size()); }
    // The slide shown, -1 when there is none.
    int CurrentSlide() const { return m_current; }
    // The file number of a loaded slide (0 for "fundo_principal", i for "fundo_principal" + i).
    int SlideNumber(int slide) const { return m_slides.at(slide).number; }
    const QList<advertising::TCoordenada>& SlideAreas(int slide) const { return m_slides.at(slide).areas; }
    bool Running() const { return m_running; }
    // The area under the pointer (or chosen with the keys) while paused; empty otherwise.
    advertising::TCoordenada LinkSelecionado() const;
    QTimer& SlideTimer() { return m_timer; }
    // Where the current picture is drawn, in the coordinates of the slide view.
    QRectF ShownRect() const;
    QWidget* SlideView() const;

    void btPausarClick();
    void btContinuarClick();
    void btAnteriorClick();
    void btProximoClick();

    // The slide view's events, in its coordinates.
    void HoverAt(QPointF point);
    void ClickAt(QPointF point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class View;
    struct LoadedSlide
    {
        int number = 0;
        QPixmap picture;
        QList<advertising::TCoordenada> areas;
    };

    void showSlide(int index);
    void advance();
    void select(int area);
    void selectNext(int step);
    void openSelected();
    void updateControls();
    // A button that had the keyboard focus and is now disabled hands it to `next`.
    void keepFocus(bool hadFocus, QToolButton* leaving, QWidget* next);

    QString m_imagesDir;
    QString m_imageExtension;
    Services m_services;
    QList<LoadedSlide> m_slides;
    int m_current = -1;
    int m_selected = -1; // index into the current slide's areas
    bool m_running = false;
    QTimer m_timer;
    View* m_view = nullptr;
    QWidget* m_strip = nullptr;
    QToolButton *btAnterior, *btPausar, *btProximo, *btContinuar;

    friend class View;
};
