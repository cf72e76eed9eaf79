#pragma once

#include <QPoint>
#include <QString>

namespace advertising {

// One clickable area of a slide: its kind, its value and its corners in pixels of the picture
// (left-top and right-bottom, both inside the area).
struct TCoordenada
{
    QString Tipo;
    QString Valor;
    int EsquerdaX = 0;
    int EsquerdaY = 0;
    int DireitaX = 0;
    int DireitaY = 0;

    // An area without a kind is ignored by the hit test.
    bool isEmpty() const { return Tipo.trimmed().isEmpty(); }
    bool contains(QPoint point) const
    {
        return EsquerdaX <= point.x() && point.x() <= DireitaX && EsquerdaY <= point.y() &&
               point.y() <= DireitaY;
    }
    bool operator==(const TCoordenada&) const = default;
};

} // namespace advertising
