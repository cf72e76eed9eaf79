#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <mutex>

namespace salesserver {

struct BankSlipData
{
    QString document;
    QString customer;
    QString customerDocument;
    QString address;
    QDate issued;
    QDate due;
    double value = 0;
    qint64 control = 0;
};

// The files the program downloads from the distributor's file server: product-picture archives, the
// advertising set, the application-update archive. A file placed in the folder by the operator is
// served as it is; the demo archives are generated on first request (pictures drawn with QImage,
// zipped with libzip) and kept. Generation is serialised; files are written under a temporary name
// and renamed.
class FileStore
{
public:
    FileStore(const QString& folder, const QString& databasePath);

    static QString AdvertisingArchive() { return QStringLiteral("imagens_fundorep.zip"); }
    static QString UpdateArchive() { return QStringLiteral("atualizacao.zip"); }

    // Full path of a served file, or empty when the name is unknown or unsafe.
    QString filePath(const QString& name);

    // A small PDF second copy of a bank slip. It is drawn on the first request for a title and kept:
    // the same title gives the same bytes afterwards (the PDF carries the moment it was written).
    QByteArray bankSlipPdf(const BankSlipData& slip);

    const QString& folder() const { return m_folder; }

private:
    bool generate(const QString& name, const QString& path);
    bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);

    QString m_folder;
    QString m_databasePath;
    std::mutex m_mutex;
    QHash<QString, QByteArray> m_slips; // by document and control
};

// A clickable area of a demo slide: what its area file says, where it is drawn, its caption.
struct DemoArea
{
    QString tipo; // empty: no section for this area
    QString valor;
    QRect rect; // in pixels of the 800x450 slide
    QString label;
};
struct DemoSlide
{
    QString title;
    QString subtitle;
    int hue = 0;
    QList<DemoArea> areas; // area n + 1 of the file at index n
};
// The slide as a JPEG picture, its areas drawn as framed buttons; its area file ("links.ini").
QByteArray DemoSlidePicture(const DemoSlide& slide);
QByteArray DemoAreaFile(const DemoSlide& slide);
// The bottom banner of the start page's set.
QByteArray DemoBannerPicture();

// A JPEG picture of a product (or a slide) with its code written on it.
QByteArray DemoPicture(const QString& title, const QString& subtitle, int width, int height, int hue);

} // namespace salesserver
