/*
 * Draws the eye afresh at four sizes and gathers the pixmaps in one icon, so that Qt can pick a
 * fitting one.
 */
#include "qt/revealicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

namespace varnel::qt {
namespace {

// Draws on a 16 x 16 grid, scaled to the pixmap's size.
QPixmap DrawEye(int size, const QColor& ink, bool crossedOut) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 24 the factor is 1.5, so the outline's 1.3 pen comes out 1.95 pixels wide.
    painter.scale(size / 16.0, size / 16.0);

    QPainterPath outline;
    outline.moveTo(1.5, 8);
    outline.quadTo(8, 1, 14.5, 8);
    outline.quadTo(8, 15, 1.5, 8);
    painter.setPen(QPen(ink, 1.3));
    painter.drawPath(outline);
    // Set only after the outline is drawn, which so stays hollow while the pupil is filled.
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(8, 8), 2.3, 2.3);
    if (crossedOut) {
        painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
    return pixmap;
}

}  // namespace

QIcon MakeRevealIcon(const QColor& ink, bool crossedOut) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) icon.addPixmap(DrawEye(size, ink, crossedOut));
    return icon;
}

}  // namespace varnel::qt
