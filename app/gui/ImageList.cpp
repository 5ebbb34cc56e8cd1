/*
 * Paints the frame bar's three icons with QPainter onto a transparent square pixmap: a page with
 * text lines and a padlock, a painter's palette with four paint dabs and a thumb hole, and a blue
 * disc with an "i". Every drawing works in the pixmap's own pixel coordinates. One-pixel outlines
 * use .5 offsets, which places them on pixel centres under antialiasing.
 */
#include "ImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// All drawing coordinates assume this 24-unit square. Changing it without scaling the painter
// crops or shrinks the art.
constexpr int IconSize = 24;

// A page with a folded corner and a padlock over its lower right part.
void DrawPdfFile(QPainter& p) {
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(13.5, 1.5);
    page.lineTo(18.5, 6.5);
    page.lineTo(18.5, 21.5);
    page.lineTo(3.5, 21.5);
    // The outline cuts the top-right corner at 45 degrees, from (13.5,1.5) to (18.5,6.5), and the
    // fold triangle below fills that cut.
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.setBrush(QColor(250, 250, 252));
    p.drawPath(page);
    p.setBrush(QColor(215, 215, 222));
    p.drawPolygon(QPolygonF({QPointF(13.5, 1.5), QPointF(13.5, 6.5), QPointF(18.5, 6.5)}));
    p.setPen(QPen(QColor(200, 40, 40), 2));
    // There are three text lines at y 9, 12 and 15; the last one ends at x 10 instead of 15, like
    // a short closing line.
    for (int y : {9, 12, 15}) p.drawLine(6, y, y == 15 ? 10 : 15, y);

    p.setPen(QPen(QColor(110, 110, 120), 2));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, so 180 * 16 draws the upper half of the ellipse:
    // the shackle above the lock body.
    p.drawArc(QRectF(13, 10.5, 7, 8), 0, 180 * 16);
    p.setPen(QPen(QColor(140, 95, 10), 1));
    p.setBrush(QColor(240, 185, 40));
    p.drawRoundedRect(QRectF(11.5, 14.5, 10, 8), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 0));
    p.drawEllipse(QPointF(16.5, 17.8), 1.2, 1.2);
}

// A painter's palette: the look of the window.
void DrawOptions(QPainter& p) {
    QPainterPath palette;
    palette.addEllipse(QRectF(1.5, 3.5, 21, 17));
    QPainterPath thumbHole;
    thumbHole.addEllipse(QRectF(13, 13, 5, 4));
    p.setPen(QPen(QColor(120, 85, 45), 1));
    p.setBrush(QColor(225, 185, 130));
    // Subtracting makes a real hole, so whatever lies behind the icon shows through the thumb
    // hole.
    p.drawPath(palette.subtracted(thumbHole));
    const struct {
        QPointF centre;
        QColor colour;
    } paints[] = {{{7, 9}, QColor(210, 40, 40)},
                  {{12, 7.5}, QColor(245, 200, 30)},
                  {{17, 9}, QColor(40, 150, 60)},
                  {{6, 14.5}, QColor(40, 90, 200)}};
    p.setPen(Qt::NoPen);
    for (const auto& paint : paints) {
        p.setBrush(paint.colour);
        p.drawEllipse(paint.centre, 2.2, 2.2);
    }
}

// A blue disc with a white "i".
void DrawAbout(QPainter& p) {
    QRadialGradient disc(QPointF(9, 8), 14);
    disc.setColorAt(0, QColor(90, 160, 240));
    disc.setColorAt(1, QColor(25, 85, 170));
    p.setPen(QPen(QColor(20, 60, 130), 1));
    p.setBrush(disc);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 7), 1.8, 1.8);
    p.drawRoundedRect(QRectF(10.4, 10, 3.2, 9), 1, 1);
}

}  // namespace

QIcon DrawFrameBarIcon(TFrameBarIcon icon) {
    QPixmap pixmap(IconSize, IconSize);
    // A new QPixmap has undefined contents, so it is filled before painting to keep the corners
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A value outside the three cases paints nothing and returns a blank transparent icon.
    switch (icon) {
        case TFrameBarIcon::fiPdfFile: DrawPdfFile(painter); break;
        case TFrameBarIcon::fiOptions: DrawOptions(painter); break;
        case TFrameBarIcon::fiAbout: DrawAbout(painter); break;
    }
    return QIcon(pixmap);
}
