#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// A product's pictures, one at a time, with "<" ("btFotoAnterior") and ">" ("btFotoProxima") to
// page through them; the arrows show only when there are several. "Sem foto" when there is none
// or when a file cannot be read as a picture.
//
//   photos = new ProductPhotoStrip(QStringLiteral("imFoto"), QSize(220, 165),
//                                  ProductPhotoStrip::Arrows::Below, panel);
//   photos->setFiles(reports::ProductPictureFiles(App().ImagesDir, imagem, App().ImageExtension));
class ProductPhotoStrip : public QWidget
{
    Q_OBJECT

public:
    enum class Arrows
    {
        Beside, // "<" picture ">" in a row
        Below,  // the picture, the two arrows under it
    };

    ProductPhotoStrip(const QString& pictureName, QSize pictureSize, Arrows arrows,
                      QWidget* parent = nullptr);

    QLabel* picture() const { return m_picture; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }

    // The files to show, in order; shows the first. Until it is first called the picture is blank
    // and both arrows show.
    void setFiles(QStringList files);
    const QStringList& files() const { return m_files; }
    // Shows the file at index (kept inside the list).
    void showPicture(int index);
    int current() const { return m_current; }

private:
    QLabel* m_picture;
    QPushButton* m_previous;
    QPushButton* m_next;
    QStringList m_files;
    int m_current = 0;
};
