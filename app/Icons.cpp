/*
 * Draws the toolbar and button icons as vector shapes at run time. DrawingOf maps a command number
 * to a function that paints inside a 16 by 16 unit square, and Draw runs that function once for
 * each pixmap size, scaled to fit. Shape helpers such as Page and Arrow are shared between the
 * drawings. A drawing starts with a fresh painter and a thin dark pen, so it need not undo its pen
 * and brush changes at the end. Pixmaps need the GUI application object, so no icon may be
 * requested before that exists.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

#include "app/Commands.h"

namespace vesmar {
namespace {

using Drawing = std::function<void(QPainter&)>;

// The palette shared by the drawings. kInk is also the outline colour that Draw sets before it
// runs a drawing.
const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 100, 190);
const QColor kGreen(30, 140, 60);
const QColor kRed(200, 40, 40);
const QColor kYellow(235, 190, 60);
const QColor kGrey(150, 150, 150);

// Renders the drawing anew for each size instead of stretching one bitmap, so the lines stay
// sharp. The function therefore runs four times and must paint the same thing each time.
QIcon Draw(const Drawing& drawing) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined content, so it is cleared before anything is painted on it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        QPen pen(kInk, 1.0);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        drawing(painter);
        // Painting has to be finished before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void Page(QPainter& p, qreal x = 3.5, qreal y = 1.5, qreal w = 9, qreal h = 13) {
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w - 3, y);
    path.lineTo(x + w, y + 3);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.closeSubpath();
    p.setBrush(kPaper);
    p.drawPath(path);
    // These two strokes close the cut corner into a small triangle, the folded ear.
    p.drawLine(QPointF(x + w - 3, y), QPointF(x + w - 3, y + 3));
    p.drawLine(QPointF(x + w - 3, y + 3), QPointF(x + w, y + 3));
}

void Lines(QPainter& p, qreal x, qreal y, qreal w, int count) {
    p.save();
    p.setPen(QPen(kGrey, 1));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(x, y + 2 * i), QPointF(x + w, y + 2 * i));
    p.restore();
}

// Draws a shaft and two barbs at the end point. u is the direction of length 1 and n is
// perpendicular to it, so going 3 back and 3 sideways gives barbs at 45 degrees. From (5.5, 8) to
// (10, 8), u is (1, 0), n is (0, 1), and the barbs end at (7, 11) and (7, 5).
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.save();
    QPen pen(color, 2);
    // A newly made QPen has square caps; the round ones Draw chose are not carried over.
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(from, to);
    const QPointF d = to - from;
    // The lower bound prevents a division by zero when both points are the same; u is then zero
    // and the barbs shrink to a point.
    const qreal length = std::max(0.01, std::hypot(d.x(), d.y()));
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    p.drawLine(to, to - u * 3 + n * 3);
    p.drawLine(to, to - u * 3 - n * 3);
    p.restore();
}

// Paints from back to front, body first and then the two panels on it. The ink brush remains set
// afterwards.
void Floppy(QPainter& p, const QColor& body) {
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1, 1);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 2.5, 7, 4));
    p.setBrush(kInk);
    p.drawRect(QRectF(5, 9.5, 6, 4));
}

// Occupies 5 units across and 8 down from (x, y). The order matters: the bottom ellipse covers the
// lower edge of the rectangle and the top ellipse covers its upper edge, which makes the box look
// round.
void Cylinder(QPainter& p, qreal x, qreal y, const QColor& color) {
    p.setBrush(color);
    p.drawRect(QRectF(x, y + 1, 5, 6));
    p.drawEllipse(QRectF(x, y + 5.5, 5, 2.5));
    p.drawEllipse(QRectF(x, y, 5, 2.5));
}

// Both directions fill the same box, x to x + 5 across and 3 to 13 down; the flag decides which
// side carries the tip.
void Triangle(QPainter& p, bool right, qreal x, const QColor& color) {
    QPainterPath path;
    if (right) {
        path.moveTo(x, 3);
        path.lineTo(x + 5, 8);
        path.lineTo(x, 13);
    } else {
        path.moveTo(x + 5, 3);
        path.lineTo(x, 8);
        path.lineTo(x + 5, 13);
    }
    path.closeSubpath();
    p.setBrush(color);
    p.drawPath(path);
}

// The returned functions capture nothing, so they stay valid however long the caller keeps them. A
// command without a case yields an empty function, which CommandIcon tests for.
Drawing DrawingOf(unsigned command) {
    switch (command) {
        case kCmdFileNew:
            return [](QPainter& p) {
                Page(p);
                // The crossed strokes go on after the page because they overlap its bottom right
                // corner.
                p.setPen(QPen(kYellow, 1.5));
                p.drawLine(QPointF(11, 10), QPointF(15, 14));
                p.drawLine(QPointF(15, 10), QPointF(11, 14));
            };
        case kCmdFileOpen:
            return [](QPainter& p) {
                p.setBrush(kYellow);
                QPainterPath back;
                back.moveTo(1.5, 3.5);
                back.lineTo(5.5, 3.5);
                back.lineTo(7, 5);
                back.lineTo(13.5, 5);
                back.lineTo(13.5, 13.5);
                back.lineTo(1.5, 13.5);
                back.closeSubpath();
                p.drawPath(back);
                QPainterPath front;
                front.moveTo(1.5, 13.5);
                front.lineTo(4, 7.5);
                front.lineTo(15.5, 7.5);
                front.lineTo(13.5, 13.5);
                front.closeSubpath();
                // The front flap is lighter and painted last, so it hides the lower part of the
                // back.
                p.setBrush(QColor(250, 220, 120));
                p.drawPath(front);
            };
        case kCmdFileSave:
            return [](QPainter& p) { Floppy(p, kBlue); };
        case kCmdRowSave:
            return [](QPainter& p) { Floppy(p, kGreen); };
        case kCmdImport:
            return [](QPainter& p) {
                Cylinder(p, 9.5, 6.5, kYellow);
                // The arrow runs down towards the cylinder and ends at x = 8, short of its left
                // edge at 9.5. The export icon mirrors this, with the arrow leading up and away.
                Arrow(p, QPointF(1.5, 3), QPointF(8, 9.5), kGreen);
            };
        case kCmdExport:
            return [](QPainter& p) {
                Cylinder(p, 1.5, 6.5, kYellow);
                Arrow(p, QPointF(8, 9.5), QPointF(14.5, 3), kBlue);
            };
        case kCmdVesmar:
            return [](QPainter& p) {
                Cylinder(p, 0.5, 4, kBlue);
                Cylinder(p, 10.5, 4, kGreen);
                Arrow(p, QPointF(5.5, 8), QPointF(10, 8), kInk);
            };
        case kCmdExchangeStart:
            return [](QPainter& p) { Triangle(p, true, 5, kGreen); };
        case kCmdExchangeStop:
            return [](QPainter& p) {
                p.setBrush(kRed);
                p.drawRect(QRectF(3.5, 3.5, 9, 9));
            };
        case kCmdProfiles:
            return [](QPainter& p) {
                p.setBrush(kPaper);
                p.drawRect(QRectF(1.5, 2.5, 13, 11));
                // Four rows 2.4 units apart start at 4, 6.4, 8.8 and 11.2. The last ends at 12.6,
                // inside the frame, which ends at 13.5.
                for (int i = 0; i < 4; ++i) {
                    p.save();
                    p.setPen(Qt::NoPen);
                    p.setBrush(i == 0 ? kBlue : kGrey);
                    p.drawRect(QRectF(3, 4 + 2.4 * i, 2, 1.4));
                    p.drawRect(QRectF(6, 4 + 2.4 * i, 7, 1.4));
                    p.restore();
                }
            };
        case kCmdSettings:
            return [](QPainter& p) {
                p.setBrush(kGrey);
                QPainterPath gear;
                // Eight teeth are made by turning the same square about the centre in steps of 45
                // degrees. They reach from 4 to 7 units out; the disc of radius 5 painted next
                // hides their inner ends, so 2 units stick out.
                for (int i = 0; i < 8; ++i) {
                    p.save();
                    p.translate(8, 8);
                    p.rotate(45 * i);
                    p.drawRect(QRectF(-1.5, -7, 3, 3));
                    p.restore();
                }
                p.drawEllipse(QPointF(8, 8), 5, 5);
                p.setBrush(kPaper);
                p.drawEllipse(QPointF(8, 8), 2, 2);
            };
        case kCmdFilePrint:
            return [](QPainter& p) {
                p.setBrush(kPaper);
                p.drawRect(QRectF(4.5, 1.5, 7, 5));
                p.setBrush(kGrey);
                p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
                p.setBrush(kPaper);
                // Painted after the printer's body so that this sheet appears to come out in front
                // of it.
                p.drawRect(QRectF(4.5, 10.5, 7, 4));
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(kGreen);
                p.drawEllipse(QPointF(12.5, 8.5), 0.8, 0.8);
                p.restore();
            };
        case kCmdAbout:
            return [](QPainter& p) {
                p.setBrush(kBlue);
                p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
                p.setPen(QPen(kPaper, 2));
                p.drawLine(QPointF(8, 7), QPointF(8, 12));
                // A point is painted as wide as the pen, so the 2-unit pen turns it into the dot
                // above the stroke.
                p.drawPoint(QPointF(8, 4.3));
            };
        case kCmdHelpContext:
            return [](QPainter& p) {
                QPainterPath arrow;
                arrow.moveTo(1.5, 1.5);
                arrow.lineTo(1.5, 11);
                arrow.lineTo(4, 8.5);
                arrow.lineTo(6, 12.5);
                arrow.lineTo(7.5, 11.8);
                arrow.lineTo(5.5, 8);
                arrow.lineTo(8.5, 8);
                arrow.closeSubpath();
                p.setBrush(kPaper);
                p.drawPath(arrow);
                p.setPen(QPen(kBlue, 1.6));
                p.setBrush(Qt::NoBrush);
                // Qt counts arc angles in sixteenths of a degree, counterclockwise from three
                // o'clock. This arc starts at the left and runs 250 degrees clockwise, over the
                // top and down to the lower right, just above the stroke that follows.
                p.drawArc(QRectF(9.5, 1.5, 5, 5), 180 * 16, -250 * 16);
                p.drawLine(QPointF(12, 6.8), QPointF(12, 9));
                p.drawPoint(QPointF(12, 12));
            };
        case kCmdExit:
            return [](QPainter& p) {
                p.setBrush(QColor(170, 120, 70));
                p.drawRect(QRectF(2.5, 1.5, 7, 13));
                p.setBrush(kYellow);
                p.drawEllipse(QPointF(8, 8), 0.8, 0.8);
                Arrow(p, QPointF(9.5, 8), QPointF(15, 8), kRed);
            };
        case kCmdCut:
            return [](QPainter& p) {
                p.setBrush(Qt::NoBrush);
                p.drawLine(QPointF(4.5, 1.5), QPointF(10, 10));
                p.drawLine(QPointF(11.5, 1.5), QPointF(6, 10));
                // The pen changes only now, so the two blades above stay dark and the rings turn
                // red.
                p.setPen(QPen(kRed, 1.3));
                p.drawEllipse(QPointF(5, 12), 2.3, 2.3);
                p.drawEllipse(QPointF(11, 12), 2.3, 2.3);
            };
        case kCmdCopy:
            return [](QPainter& p) {
                Page(p, 1.5, 1.5, 8, 10);
                // The second sheet covers part of the first, and the text lines go on the front
                // one.
                Page(p, 6.5, 4.5, 8, 10);
                Lines(p, 8, 9, 5, 3);
            };
        case kCmdPaste:
            return [](QPainter& p) {
                p.setBrush(QColor(170, 120, 70));
                p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
                p.setBrush(kGrey);
                p.drawRect(QRectF(4, 1.5, 5, 2.5));
                Page(p, 6.5, 6.5, 8, 8);
            };
        case kCmdRowAdd:
            return [](QPainter& p) {
                p.setPen(QPen(kGreen, 3));
                p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
                p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
            };
        case kCmdRowRefresh:
            return [](QPainter& p) {
                p.setPen(QPen(kBlue, 2));
                p.setBrush(Qt::NoBrush);
                // Starts at the top and runs 270 degrees counterclockwise, which leaves the upper
                // right quarter open. The arrow head sits at the top, where that gap begins.
                p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
                QPainterPath head;
                head.moveTo(8, 0.5);
                head.lineTo(11.5, 2.5);
                head.lineTo(8, 5);
                head.closeSubpath();
                // A thinner pen keeps the outline from swelling the small head.
                p.setPen(QPen(kBlue, 1));
                p.setBrush(kBlue);
                p.drawPath(head);
            };
        case kCmdRowEdit:
            return [](QPainter& p) {
                p.save();
                // The pencil is drawn upright around the origin, then turned 45 degrees clockwise
                // about the centre. Its tip at (0, 6.5) lands near (3.4, 12.6), at the lower left.
                p.translate(8, 8);
                p.rotate(45);
                p.setBrush(kYellow);
                p.drawRect(QRectF(-1.8, -7, 3.6, 10));
                QPainterPath tip;
                tip.moveTo(-1.8, 3);
                tip.lineTo(0, 6.5);
                tip.lineTo(1.8, 3);
                tip.closeSubpath();
                p.setBrush(kPaper);
                p.drawPath(tip);
                p.restore();
            };
        case kCmdRowDelete:
            return [](QPainter& p) {
                p.setPen(QPen(kRed, 2.6));
                p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
                p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            };
        case kCmdRowFirst:
            return [](QPainter& p) {
                p.setBrush(kInk);
                p.drawRect(QRectF(3, 3, 1.5, 10));
                Triangle(p, false, 6, kBlue);
            };
        case kCmdRowPrevious:
            return [](QPainter& p) { Triangle(p, false, 5, kBlue); };
        case kCmdRowNext:
            return [](QPainter& p) { Triangle(p, true, 6, kBlue); };
        case kCmdRowLast:
            return [](QPainter& p) {
                // Mirror image of the icon for the first row: the triangle spans 5 to 10 and the
                // bar 11.5 to 13, against 6 to 11 and 3 to 4.5 there.
                Triangle(p, true, 5, kBlue);
                p.setBrush(kInk);
                p.drawRect(QRectF(11.5, 3, 1.5, 10));
            };
        case kCmdRowClose:
            return [](QPainter& p) {
                p.setBrush(kPaper);
                p.drawRect(QRectF(1.5, 2.5, 13, 11));
                p.setBrush(kBlue);
                p.drawRect(QRectF(1.5, 2.5, 13, 3));
                p.setPen(QPen(kRed, 1.6));
                p.drawLine(QPointF(6, 7.5), QPointF(10, 11.5));
                p.drawLine(QPointF(10, 7.5), QPointF(6, 11.5));
            };
        default:
            return {};
    }
}

}  // namespace

// Renders on each call and keeps nothing, so a caller that needs the icon repeatedly should hold
// on to it.
QIcon CommandIcon(unsigned command) {
    const Drawing drawing = DrawingOf(command);
    return drawing ? Draw(drawing) : QIcon();
}

// Rendered at the first call and kept for the life of the process; later calls return cheap copies
// that share the pixmaps.
QIcon OkIcon() {
    static const QIcon icon = Draw([](QPainter& p) {
        QPen pen(kGreen, 2.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        // With a brush set, drawPath would fill the area between the ends of the open tick.
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        p.drawPath(tick);
    });
    return icon;
}

QIcon InsertRowIcon() {
    static const QIcon icon = Draw([](QPainter& p) {
        // Two rows with the new one pushed in between them.
        p.setBrush(kPaper);
        p.drawRect(QRectF(5.5, 1.5, 9, 3));
        p.drawRect(QRectF(5.5, 11.5, 9, 3));
        p.setBrush(kYellow);
        p.drawRect(QRectF(5.5, 6.5, 9, 3));
        // The plus sign is centred on (2.5, 8), level with the middle row, which spans 6.5 to 9.5.
        p.setPen(QPen(kGreen, 2));
        p.drawLine(QPointF(0.8, 8), QPointF(4.2, 8));
        p.drawLine(QPointF(2.5, 6.3), QPointF(2.5, 9.7));
    });
    return icon;
}

// A rounded tile with two strokes that meet at (8, 12.5) to form a V. Like the two icons above, it
// is rendered once.
QIcon ProgramIcon() {
    static const QIcon icon = Draw([](QPainter& p) {
        p.setBrush(kBlue);
        p.setPen(QPen(kBlue.darker(), 0.8));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        p.setPen(QPen(kPaper, 2.2));
        p.drawLine(QPointF(3.5, 4), QPointF(8, 12.5));
        p.drawLine(QPointF(8, 12.5), QPointF(12.5, 4));
    });
    return icon;
}

}  // namespace vesmar
