#pragma once

#include "advertising/TCoordenada.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QUrl>
#include <optional>

namespace advertising {

// Where a picture of pictureSize pixels is shown in a view of viewSize: scaled to fit, aspect
// kept, centred. Empty when either size is empty.
QRectF ShownPictureRect(QSizeF viewSize, QSize pictureSize);

// The picture pixel under a point of the view, given where the picture is shown; nothing when the
// point is off the picture. With the picture shown at its own size from the view's top-left corner
// this is the point itself. Device pixel ratios do not enter: both the point and the rectangle are
// in the view's own (logical) coordinates, the picture size in its pixels.
std::optional<QPoint> PicturePixel(QPointF viewPoint, const QRectF& shown, QSize pictureSize);

// The index of the first non-empty area containing the pixel, or -1.
int AreaAt(const QList<TCoordenada>& areas, QPoint pixel);

// The web address of a LINK value: a value without a scheme ("www.example.com/x") is taken as
// "http://" + value; only http and https addresses with a host are given, anything else (another
// scheme, a local path) is refused with nothing.
std::optional<QUrl> LinkAddress(const QString& valor);

// The one-shot product search condition of a PRODUTO, GRUPO or FORNECEDOR area: each
// comma-separated value v (trimmed, blanks skipped) gives "(column LIKE '%v%')" with the value
// quoted as SQL text, the terms joined by OR inside one pair of brackets. Empty for any other
// kind or when no value is left.
QString BuscaPropaganda(const QString& tipo, const QString& valor);

// What a click on an area does.
struct AreaAction
{
    enum class Kind
    {
        Nothing,        // no area, an unknown kind, a product area without values
        OpenLink,       // url
        RefusedLink,    // a LINK whose value is not an http(s) address
        SearchProducts, // condition
    };
    Kind kind = Kind::Nothing;
    QUrl url;
    QString condition;
};
AreaAction ActionFor(const TCoordenada& area);

} // namespace advertising
