/*
 * Maps a click on a shown slide to an action. It covers the geometry from view point to picture
 * pixel, the hit test on areas, and the turning of an area's kind and value into a link or a
 * product search condition. ShownPictureRect gives where the picture sits, PicturePixel turns a
 * view point into a pixel inside it, and AreaAt finds the area. ActionFor then picks LinkAddress
 * or BuscaPropaganda by the area's kind. The functions keep no state between calls.
 */
#include "advertising/AreaAction.h"

#include "common/SqlText.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace advertising {

QRectF ShownPictureRect(QSizeF viewSize, QSize pictureSize)
{
    if (viewSize.isEmpty() || pictureSize.isEmpty())
        return {};
    // Example: an 800x600 picture in a 400x400 view scales to 400x300 and is placed at (0, 50).
    const QSizeF shown = QSizeF(pictureSize).scaled(viewSize, Qt::KeepAspectRatio);
    return QRectF(QPointF((viewSize.width() - shown.width()) / 2, (viewSize.height() - shown.height()) / 2),
                  shown);
}

std::optional<QPoint> PicturePixel(QPointF viewPoint, const QRectF& shown, QSize pictureSize)
{
    if (shown.isEmpty() || pictureSize.isEmpty())
        return std::nullopt;
    // With that example, the view point (200, 200) maps to x = 200*800/400 = 400 and y =
    // (200-50)*600/300 = 300.
    const double x = (viewPoint.x() - shown.left()) * pictureSize.width() / shown.width();
    const double y = (viewPoint.y() - shown.top()) * pictureSize.height() / shown.height();
    // floor keeps points just left of or above the picture negative, so they are refused instead
    // of rounding onto pixel 0.
    const QPoint pixel(int(std::floor(x)), int(std::floor(y)));
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= pictureSize.width() ||
        pixel.y() >= pictureSize.height())
        return std::nullopt;
    return pixel;
}

int AreaAt(const QList<TCoordenada>& areas, QPoint pixel)
{
    // The first match wins where areas overlap, so the lower IMAGEM number takes precedence.
    for (qsizetype i = 0; i < areas.size(); ++i)
        if (!areas[i].isEmpty() && areas[i].contains(pixel))
            return int(i);
    return -1;
}

std::optional<QUrl> LinkAddress(const QString& valor)
{
    QString text = valor.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A scheme is a name before ':' that is followed by "//" or holds no dot; "www.x.com:8080/a"
    // is a host with a port, "C:\x" or "mailto:x" a scheme of their own.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(//)?"));
    const QRegularExpressionMatch match = scheme.match(text);
    const bool hasScheme =
        match.hasMatch() && (!match.captured(2).isEmpty() || !match.captured(1).contains(u'.'));
    if (!hasScheme)
        text.prepend(QStringLiteral("http://"));
    // StrictMode leaves a malformed address invalid instead of correcting it. The host check
    // refuses values such as "http:foo", whose host is empty.
    const QUrl url(text, QUrl::StrictMode);
    const QString name = url.scheme().toLower();
    if (!url.isValid() || (name != QLatin1String("http") && name != QLatin1String("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString BuscaPropaganda(const QString& tipo, const QString& valor)
{
    const QString kind = tipo.trimmed().toUpper();
    QString column;
    if (kind == QLatin1String("PRODUTO"))
        column = QStringLiteral("TB_PRODUTO.CODIGO");
    else if (kind == QLatin1String("GRUPO"))
        column = QStringLiteral("TB_PRODUTO.GRUPO");
    else if (kind == QLatin1String("FORNECEDOR"))
        column = QStringLiteral("TB_PRODUTO.FORNECEDOR");
    else
        return {};
    QStringList terms;
    // Example: GRUPO with VALOR "10, ,20" gives "((TB_PRODUTO.GRUPO LIKE '%10%') OR
    // (TB_PRODUTO.GRUPO LIKE '%20%'))". The match is on substrings, so 10 also matches 110.
    for (const QString& part : valor.split(u',')) {
        const QString value = part.trimmed();
        if (!value.isEmpty())
            terms << u'(' + column + QStringLiteral(" LIKE ") + QuoteSql(u'%' + value + u'%') + u')';
    }
    if (terms.isEmpty())
        return {};
    return u'(' + terms.join(QStringLiteral(" OR ")) + u')';
}

AreaAction ActionFor(const TCoordenada& area)
{
    AreaAction action;
    if (area.isEmpty())
        return action;
    // A LINK area always ends as OpenLink or RefusedLink, never Nothing.
    if (area.Tipo.trimmed().toUpper() == QLatin1String("LINK")) {
        if (std::optional<QUrl> url = LinkAddress(area.Valor)) {
            action.kind = AreaAction::Kind::OpenLink;
            action.url = *url;
        } else {
            action.kind = AreaAction::Kind::RefusedLink;
        }
        return action;
    }
    action.condition = BuscaPropaganda(area.Tipo, area.Valor);
    // An unknown kind, or a value with no terms left, keeps the kind Nothing.
    if (!action.condition.isEmpty())
        action.kind = AreaAction::Kind::SearchProducts;
    return action;
}

} // namespace advertising
