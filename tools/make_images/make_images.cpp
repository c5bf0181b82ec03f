// Draws the program's embedded pictures.
//
//   make_images OUT_DIR FRAMES_DIR
//
// Writes every PNG and JPEG picture into OUT_DIR and the frames of the three icons
// (icons_N.png, logo_oxt_ico.png) into FRAMES_DIR; make_images.sh packs the frames into ICO files.
// The forms scale each picture to its label, often to a small fraction of its size, so lines are
// drawn thick and shapes simple enough to survive that.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

#include <functional>
#include <vector>

namespace {

const QColor kMimicBlue(0x58, 0x58, 0xD6);   // ground of the mimic diagram
const QColor kBrandNavy(0x1C, 0x2F, 0x7A);
const QColor kBrandOrange(0xF0, 0x8A, 0x24);
const QColor kLineGrey(0xA0, 0xA0, 0xA0);

QFont boldFont(qreal pixelSize, bool condensed = false)
{
    QFont font(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Pixel size, not point size, so text scales with the image and not with the screen's DPI; the
    // result is rounded and never less than 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

// The largest bold font whose text fits into the box.
QFont fittedFont(const QString &text, const QSizeF &box, bool condensed)
{
    // Sizes are tried from one and a half times the box height downward in whole pixels, and the
    // first one whose ink box fits in both directions wins. For example, a 20-pixel-high box tries
    // 30, then 29, and so on. If nothing fits, the loop stops once the size falls to 4 or below,
    // and that size is used, even though the text then overflows.
    qreal size = box.height() * 1.5;
    for (; size > 4; size -= 1) {
        const QFontMetricsF metrics(boldFont(size, condensed));
        const QRectF bounds = metrics.tightBoundingRect(text);
        if (bounds.width() <= box.width() && bounds.height() <= box.height())
            break;
    }
    return boldFont(size, condensed);
}

// Draws text centred on its ink, not on the font's line box, so short words sit in the middle.
void drawCentredText(QPainter &p, const QRectF &box, const QString &text, const QColor &colour,
                     bool condensed = false)
{
    p.setFont(fittedFont(text, box.size(), condensed));
    // tightBoundingRect is measured from the baseline origin, so its centre is the ink's offset
    // from the point passed to drawText.
    const QRectF ink = QFontMetricsF(p.font()).tightBoundingRect(text);
    // The origin is shifted so that the ink's centre, not the baseline, lands on the box centre.
    const QPointF origin(box.center().x() - ink.center().x(), box.center().y() - ink.center().y());
    p.setPen(colour);
    p.drawText(origin, text);
}

QPen roundPen(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QImage transparentImage(int w, int h)
{
    // Premultiplied ARGB with a transparent fill, so anything a drawer does not paint stays clear
    // in the PNGs.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// ---------------------------------------------------------------- lamps

void drawLamp(QPainter &p, const QSize &size, const QColor &colour, bool lit)
{
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    // One pixel is kept in reserve so the bezel's outline stays inside the image. For 128 x 128
    // the centre is (64, 64), r = 63 and the lens radius is 50.4.
    const qreal r = qMin(size.width(), size.height()) / 2.0 - 1;

    // metal bezel, lit from the upper left
    QLinearGradient bezel(c - QPointF(r, r), c + QPointF(r, r));
    bezel.setColorAt(0, QColor(0xF2, 0xF2, 0xF2));
    bezel.setColorAt(0.5, QColor(0x9A, 0x9A, 0x9A));
    bezel.setColorAt(1, QColor(0x3A, 0x3A, 0x3A));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), r * 0.03));
    p.setBrush(bezel);
    p.drawEllipse(c, r, r);

    const qreal lens = r * 0.80;
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), r * 0.04));
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawEllipse(c, lens, lens);

    // The focal point sits up and to the left of the centre, so the brightest part of the glass is
    // off-centre, matching the bezel's light.
    QRadialGradient glass(c, lens, c - QPointF(lens * 0.30, lens * 0.35));
    // A lit lamp gets a stronger highlight and a milder dark edge than an unlit one of the same
    // colour.
    if (lit) {
        glass.setColorAt(0, colour.lighter(175));
        glass.setColorAt(0.55, colour);
        glass.setColorAt(1, colour.darker(170));
    } else {
        glass.setColorAt(0, colour.lighter(140));
        glass.setColorAt(0.6, colour);
        glass.setColorAt(1, colour.darker(200));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    // The glass is drawn slightly smaller than the black lens disc, which leaves a thin dark ring
    // around it.
    p.drawEllipse(c, lens * 0.96, lens * 0.96);

    // reflection of a window on the glass
    const QRectF shine(c.x() - lens * 0.55, c.y() - lens * 0.80, lens * 1.10, lens * 0.70);
    QLinearGradient reflection(shine.topLeft(), shine.bottomLeft());
    reflection.setColorAt(0, QColor(255, 255, 255, lit ? 200 : 120));
    reflection.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(reflection);
    p.drawEllipse(shine);
}

std::function<void(QPainter &, const QSize &)> lamp(const QColor &colour, bool lit)
{
    // The colour and state are captured by value, so the closure can be stored in the picture list
    // after this call returns.
    return [colour, lit](QPainter &p, const QSize &size) { drawLamp(p, size, colour, lit); };
}

// ---------------------------------------------------------------- levers

// A slide lever in its housing: up and green with "ON", or down and red with "OFF".
// The word fills the lever so that it can still be read when the lever is shown 20 pixels wide.
void drawLever(QPainter &p, const QSize &size, bool on)
{
    // The inset of 1.5 is half the 3-pixel outline, so the stroke stays inside the image.
    const QRectF body = QRectF(QPointF(0, 0), size).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = size.width() * 0.12;
    QLinearGradient housing(body.topLeft(), body.topRight());
    housing.setColorAt(0, QColor(0x45, 0x45, 0x45));
    housing.setColorAt(1, QColor(0x1E, 0x1E, 0x1E));
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 3));
    p.setBrush(housing);
    p.drawRoundedRect(body, radius, radius);

    const qreal inset = size.width() * 0.06;
    const QRectF slot = body.adjusted(inset, inset, -inset, -inset);
    // The lever covers 58% of the slot and sits at the top or the bottom. For dip_on.png (69 x
    // 141), the slot is about 129.7 high and the lever about 75.2 high.
    const qreal leverHeight = slot.height() * 0.58;
    const QRectF lever = on ? QRectF(slot.left(), slot.top(), slot.width(), leverHeight)
                            : QRectF(slot.left(), slot.bottom() - leverHeight, slot.width(), leverHeight);
    const QColor colour = on ? QColor(0x1E, 0xA8, 0x3C) : QColor(0xD8, 0x26, 0x26);
    QLinearGradient face(lever.topLeft(), lever.topRight());
    face.setColorAt(0, colour.lighter(135));
    face.setColorAt(0.5, colour);
    face.setColorAt(1, colour.darker(135));
    p.setPen(QPen(colour.darker(200), 2));
    p.setBrush(face);
    p.drawRoundedRect(lever, radius * 0.6, radius * 0.6);

    const QString word = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    const QRectF textBox = lever.adjusted(lever.width() * 0.03, lever.height() * 0.15,
                                          -lever.width() * 0.03, -lever.height() * 0.15);
    // The condensed face lets "OFF" take a larger size within the narrow lever.
    drawCentredText(p, textBox, word, Qt::white, true);
}

std::function<void(QPainter &, const QSize &)> lever(bool on)
{
    return [on](QPainter &p, const QSize &size) { drawLever(p, size, on); };
}

// ---------------------------------------------------------------- contacts and lines

enum class Axis { Vertical, Horizontal };

// A switch contact on a line through the picture: the line, a gap bridged by the blade, a pivot
// dot at the blade's foot and a short bar that marks the fixed contact. Open, the blade swings
// out to `side` (-1: left or up, +1: right or down).
void drawContact(QPainter &p, const QSize &size, Axis axis, bool closed, int side,
                 const QColor &colour, qreal width, qreal linePos = 0.5)
{
    const qreal w = size.width();
    const qreal h = size.height();
    p.setPen(roundPen(colour, width));
    p.setBrush(colour);

    // positions along the line, measured from its start (top or left)
    const qreal length = axis == Axis::Vertical ? h : w;
    // The gap runs from 30% to 70% along the line. On a 296-pixel vertical mimic picture, the
    // fixed contact is at 88.8 and the pivot at 207.2.
    const qreal fixed = length * 0.30;
    const qreal pivot = length * 0.70;
    const qreal across = axis == Axis::Vertical ? w * linePos : h * linePos;
    // Converts a distance along the line, plus an optional sideways offset, into picture
    // coordinates for either axis.
    auto at = [axis, across](qreal along, qreal off = 0) {
        return axis == Axis::Vertical ? QPointF(across + off, along) : QPointF(along, across + off);
    };

    // Flat caps end the wire exactly at the picture's edge, so neighbouring mimic pieces meet
    // without overlap.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(at(0), at(fixed));
    p.drawLine(at(pivot), at(length));
    // fixed-contact bar across the line
    const qreal bar = width * 2.2;
    p.drawLine(at(fixed, -bar), at(fixed, bar));

    p.setPen(roundPen(colour, width));
    // The blade is 5% longer than the gap, so when closed it reaches just past the fixed-contact
    // bar. In the 296-pixel example it is 124.32 long.
    const qreal blade = (pivot - fixed) * 1.05;
    if (closed) {
        p.drawLine(at(pivot), at(pivot - blade));
    } else {
        const qreal angle = qDegreesToRadians(32.0);
        // When open, the blade turns 32 degrees toward `side`. In the example its tip stops about
        // 105.4 along from the pivot and about 65.9 to the side.
        p.drawLine(at(pivot), at(pivot - blade * qCos(angle), side * blade * qSin(angle)));
    }
    p.setPen(Qt::NoPen);
    // The pivot dot is drawn last, over the wire and blade ends, so their joint is hidden.
    p.drawEllipse(at(pivot), width * 1.3, width * 1.3);
}

std::function<void(QPainter &, const QSize &)> contact(Axis axis, bool closed, int side)
{
    return [=](QPainter &p, const QSize &size) {
        // The mimic shows these about 70 pixels wide: 16 pixels here become 3.5 there. Its labels
        // put the wire 41 of 70 pixels from the left (vertical) or 43 of 70 from the top
        // (horizontal), so the line runs there rather than through the middle.
        const qreal wire = axis == Axis::Vertical ? 41.0 / 70 : 43.0 / 70;
        drawContact(p, size, axis, closed, side, Qt::white, 16, wire);
    };
}

std::function<void(QPainter &, const QSize &)> relayLine(bool closed)
{
    return [=](QPainter &p, const QSize &size) {
        // shown 100 x 30; the line runs low so that the open blade has room to rise
        drawContact(p, size, Axis::Horizontal, closed, -1, Qt::black, 10, 0.72);
    };
}

std::function<void(QPainter &, const QSize &)> line(qreal x1, qreal y1, qreal x2, qreal y2,
                                                    const QColor &colour = Qt::white, qreal width = 14)
{
    // Endpoints are fractions of the picture, so the same closure fits any size. For example, (0,
    // 0.5)–(1, 0.5) runs across the middle.
    return [=](QPainter &p, const QSize &size) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x1 * size.width(), y1 * size.height()),
                   QPointF(x2 * size.width(), y2 * size.height()));
    };
}

// A diagonal from corner to corner, its ends cut square to the picture's edges so that pieces
// placed next to each other join.
std::function<void(QPainter &, const QSize &)> diagonal(bool rising)
{
    return [=](QPainter &p, const QSize &size) {
        const qreal w = size.width();
        const qreal h = size.height();
        // The clip limits the square caps, which reach half the pen width past each corner, to the
        // picture itself.
        p.setClipRect(QRectF(0, 0, w, h));
        p.setPen(QPen(Qt::white, 16, Qt::SolidLine, Qt::SquareCap));
        if (rising)
            p.drawLine(QPointF(0, h), QPointF(w, 0));
        else
            p.drawLine(QPointF(0, 0), QPointF(w, h));
    };
}

void drawGreyBar(QPainter &p, const QSize &size)
{
    const qreal h = size.height();
    // The bar spans from 44% to 56% of the height, centred vertically. On 125 x 143 it runs from y
    // = 62.92 and is 17.16 high.
    const QRectF bar(0, h * 0.44, size.width(), h * 0.12);
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0, QColor(0xE4, 0xE4, 0xE4));
    shade.setColorAt(1, QColor(0xC4, 0xC4, 0xC4));
    p.fillRect(bar, shade);
}

// ---------------------------------------------------------------- symbols

void drawWarningTriangle(QPainter &p, const QSize &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // The margin is 5% of the shorter side, keeping the triangle's outline inside the image.
    const qreal m = qMin(w, h) * 0.05;
    QPainterPath triangle;
    triangle.moveTo(w / 2, m);
    triangle.lineTo(w - m, h - m);
    triangle.lineTo(m, h - m);
    triangle.closeSubpath();

    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, QColor(0xF0, 0x3C, 0x3C));
    fill.setColorAt(1, QColor(0xB0, 0x10, 0x10));
    p.setPen(QPen(QColor(0x60, 0x00, 0x00), qMin(w, h) * 0.035, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(triangle);

    // exclamation mark
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The stroke is a quad that tapers from 30% to 68% of the height, and the dot sits at 80%; the
    // width scales with the picture's width.
    const qreal stroke = w * 0.085;
    QPainterPath mark;
    mark.moveTo(w / 2 - stroke / 2, h * 0.30);
    mark.lineTo(w / 2 + stroke / 2, h * 0.30);
    mark.lineTo(w / 2 + stroke * 0.32, h * 0.68);
    mark.lineTo(w / 2 - stroke * 0.32, h * 0.68);
    mark.closeSubpath();
    p.drawPath(mark);
    p.drawEllipse(QPointF(w / 2, h * 0.80), stroke * 0.55, stroke * 0.55);
}

void drawTower(QPainter &p, const QSize &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    p.fillRect(QRectF(0, 0, w, h), kMimicBlue);
    // Maps fractions of the picture to pixels.
    auto pt = [w, h](qreal x, qreal y) { return QPointF(x * w, y * h); };

    p.setPen(roundPen(Qt::white, 2.4));
    // legs
    p.drawLine(pt(0.18, 0.96), pt(0.42, 0.14));
    p.drawLine(pt(0.82, 0.96), pt(0.58, 0.14));
    p.drawLine(pt(0.42, 0.14), pt(0.50, 0.04));
    p.drawLine(pt(0.58, 0.14), pt(0.50, 0.04));
    // cross arms
    p.drawLine(pt(0.06, 0.20), pt(0.94, 0.20));
    p.drawLine(pt(0.14, 0.36), pt(0.86, 0.36));
    // insulators
    p.setPen(roundPen(Qt::white, 1.8));
    for (qreal x : {0.08, 0.92})
        p.drawLine(pt(x, 0.20), pt(x, 0.27));
    for (qreal x : {0.16, 0.84})
        p.drawLine(pt(x, 0.36), pt(x, 0.43));
    // lattice
    p.setPen(roundPen(Qt::white, 1.4));
    const qreal levels[] = {0.14, 0.36, 0.60, 0.96};
    // leftX follows the left leg's line from x = 0.42 at y = 0.14 to x = 0.18 at y = 0.96, so the
    // braces end on the legs. At y = 0.36 it gives about 0.356. rightX mirrors it.
    auto leftX = [](qreal y) { return 0.42 - (y - 0.14) / (0.96 - 0.14) * 0.24; };
    auto rightX = [&leftX](qreal y) { return 1.0 - leftX(y); };
    // For each pair of neighbouring levels, the loop draws an X brace and then the horizontal at
    // the lower level.
    for (int i = 0; i + 1 < 4; ++i) {
        const qreal y1 = levels[i];
        const qreal y2 = levels[i + 1];
        p.drawLine(pt(leftX(y1), y1), pt(rightX(y2), y2));
        p.drawLine(pt(rightX(y1), y1), pt(leftX(y2), y2));
        p.drawLine(pt(leftX(y2), y2), pt(rightX(y2), y2));
    }
}

void drawGeneratorSymbol(QPainter &p, const QSize &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    p.fillRect(QRectF(0, 0, w, h), kMimicBlue);
    const QPointF c(w / 2, h / 2);
    // The ring radius is 44% of the shorter side. The two outlines are stroked with widths
    // proportional to it, and the text box is about r wide, centred.
    const qreal r = qMin(w, h) * 0.44;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, r * 0.075));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, r * 0.045));
    p.drawEllipse(c, r * 0.84, r * 0.84);
    const qreal box = r * 1.05;
    drawCentredText(p, QRectF(c.x() - box * 0.5 * 1.08, c.y() - box * 0.34, box * 1.08, box * 0.68),
                    QStringLiteral("ГУ"), Qt::white);
}

// The maker's emblem: the letters "OXT" on a white badge, underlined by an orange sweep.
void drawLogo(QPainter &p, const QSize &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal border = h * 0.035;
    // The badge is inset by half the border, so the stroked outline stays within the image.
    const QRectF badge = QRectF(0, 0, w, h).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const qreal radius = h * 0.18;
    p.setPen(QPen(kBrandNavy, border));
    p.setBrush(Qt::white);
    p.drawRoundedRect(badge, radius, radius);

    drawCentredText(p, QRectF(w * 0.12, h * 0.17, w * 0.76, h * 0.44), QStringLiteral("OXT"), kBrandNavy);

    QPainterPath sweep;
    sweep.moveTo(w * 0.12, h * 0.80);
    // The two cubics run out and back along nearly the same curve. They form a sliver 0.04 of the
    // height thick at the left that narrows to a point at (0.88, 0.74).
    sweep.cubicTo(w * 0.40, h * 0.66, w * 0.62, h * 0.66, w * 0.88, h * 0.74);
    sweep.cubicTo(w * 0.62, h * 0.72, w * 0.40, h * 0.74, w * 0.12, h * 0.84);
    sweep.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kBrandOrange);
    p.drawPath(sweep);
}

// The program's icon: a switch contact on the brand's blue tile.
void drawAppIcon(QPainter &p, const QSize &size)
{
    // Only the width is read, so the icon assumes a square size, as main always passes.
    const qreal s = size.width();
    const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, kMimicBlue.lighter(115));
    fill.setColorAt(1, kBrandNavy);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, s * 0.18, s * 0.18);

    // an open switch: wire, blade lifted from its pivot, wire
    const qreal width = qMax(1.5, s * 0.08);
    const qreal y = s * 0.68;
    p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(s * 0.14, y), QPointF(s * 0.38, y));
    p.drawLine(QPointF(s * 0.62, y), QPointF(s * 0.86, y));
    p.setPen(roundPen(Qt::white, width));
    p.drawLine(QPointF(s * 0.62, y), QPointF(s * 0.40, y - s * 0.24));
    // a lit lamp above the contact: the panel shows the device's state
    const qreal lampSize = s * 0.30;
    // Below 24 pixels the lamp would be under 7 pixels across, so it is left out.
    if (s >= 24) {
        p.save();
        // The lamp is drawn with its top-left at (0.62 s, 0.10 s). drawLamp paints from the
        // origin, so the translate and the save/restore place it without disturbing later drawing.
        p.translate(s * 0.62, s * 0.10);
        drawLamp(p, QSize(qRound(lampSize), qRound(lampSize)), QColor(0x2E, 0xCC, 0x40), true);
        p.restore();
    }
}

// ---------------------------------------------------------------- mode diagrams

// One-line diagram of the switch: inputs 1 and 2 at the top, a contact in each feeder, the
// section contact between the two buses, the loads at the bottom. Live parts are black, dead
// parts grey.
struct ModeDiagram {
    // A closed contact in the feeder from input 1 to bus 1.
    bool input1Closed;
    bool input2Closed;
    // A closed contact between the two buses.
    bool sectionClosed;
    // When set, a circled "A" is drawn between the feeders.
    bool automatic;
};

struct Ink {
    // Colour of energised lines and of all text and outlines.
    QColor live;
    // Colour of parts that carry no supply.
    QColor dead;
    // Fill inside the supply circles and the automatic mark.
    QColor ground;
};
// The default ink: black and grey on white, used for the mode pictures.
const Ink kPrintedInk{Qt::black, kLineGrey, Qt::white};

void drawModeDiagram(QPainter &p, const QSize &size, const ModeDiagram &mode, const Ink &ink = kPrintedInk)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal pen = 4;
    const qreal x1 = w * 0.24;
    const qreal x2 = w * 0.76;
    const qreal busY = h * 0.62;

    // A bus is live through its own feeder, or through the closed section from the other feeder.
    // With {input1, section} closed, both buses are live; with only input 2 closed, bus 1 is dead.
    const bool bus1Live = mode.input1Closed || (mode.sectionClosed && mode.input2Closed);
    const bool bus2Live = mode.input2Closed || (mode.sectionClosed && mode.input1Closed);
    auto colour = [&ink](bool live) { return live ? ink.live : ink.dead; };

    // supplies: circles with their number
    const qreal r = qMin(w, h) * 0.085;
    for (int i = 0; i < 2; ++i) {
        const qreal x = i == 0 ? x1 : x2;
        // The circle sits just above the feeder band, its bottom touching h × 0.165. For 135 x
        // 152, r ≈ 11.5 and the centre is at y ≈ 13.6.
        const QPointF c(x, h * 0.165 - r);
        p.setPen(QPen(ink.live, pen));
        p.setBrush(ink.ground);
        p.drawEllipse(c, r, r);
        drawCentredText(p, QRectF(c.x() - r * 0.55, c.y() - r * 0.55, r * 1.1, r * 1.1),
                        QString::number(i + 1), ink.live);
    }

    // feeder contacts, drawn in a band from the supply down to the bus
    auto feeder = [&](qreal x, bool closed, int side) {
        // The band is 30% of the width and centred on the feeder. drawContact's default line
        // position of 0.5 therefore puts the wire at x, with the contact's upper end at the
        // circle.
        const QRectF band(x - w * 0.15, h * 0.165, w * 0.30, busY - h * 0.165);
        p.save();
        p.translate(band.topLeft());
        // toSize rounds the band to whole pixels, so the contact can sit a fraction of a pixel off
        // the fractional band.
        drawContact(p, band.size().toSize(), Axis::Vertical, closed, side, colour(closed), pen);
        p.restore();
    };
    // The two feeders swing open in opposite directions, away from the centre.
    feeder(x1, mode.input1Closed, -1);
    feeder(x2, mode.input2Closed, 1);

    // buses and section contact
    p.setPen(QPen(colour(bus1Live), pen, Qt::SolidLine, Qt::FlatCap));
    // The buses stop at 38% and 62% of the width, where the section contact's band begins and
    // ends.
    p.drawLine(QPointF(x1 - w * 0.10, busY), QPointF(w * 0.38, busY));
    p.setPen(QPen(colour(bus2Live), pen, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(w * 0.62, busY), QPointF(x2 + w * 0.10, busY));
    const QRectF section(w * 0.38, busY - h * 0.10, w * 0.24, h * 0.20);
    p.save();
    p.translate(section.topLeft());
    drawContact(p, section.size().toSize(), Axis::Horizontal, mode.sectionClosed, -1,
                colour(mode.sectionClosed), pen);
    p.restore();

    // loads: arrows pointing down
    for (int i = 0; i < 2; ++i) {
        const qreal x = i == 0 ? x1 : x2;
        const QColor c = colour(i == 0 ? bus1Live : bus2Live);
        p.setPen(QPen(c, pen, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, busY), QPointF(x, h * 0.84));
        QPainterPath arrow;
        arrow.moveTo(x - w * 0.07, h * 0.84);
        arrow.lineTo(x + w * 0.07, h * 0.84);
        arrow.lineTo(x, h * 0.96);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(arrow);
    }

    if (mode.automatic) {
        // Both sides use w, so the mark is a circle even though the picture is not square.
        const QRectF mark(w * 0.38, h * 0.24, w * 0.24, w * 0.24);
        p.setPen(QPen(ink.live, pen * 0.75));
        p.setBrush(ink.ground);
        p.drawEllipse(mark);
        drawCentredText(p, mark.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06), QStringLiteral("A"),
                        ink.live);
    }
}

std::function<void(QPainter &, const QSize &)> modeDiagram(const ModeDiagram &mode)
{
    return [mode](QPainter &p, const QSize &size) { drawModeDiagram(p, size, mode); };
}

// ---------------------------------------------------------------- device front

void drawScrewTerminalRow(QPainter &p, qreal left, qreal right, qreal y, int count, qreal pitch)
{
    // The row is centred in [left, right]. With the device's pitch of width / 9.6, nine screws
    // span 8 pitches, which leaves 0.8 pitch at each end. A count of 1 gives one centred screw.
    const qreal span = pitch * (count - 1);
    const qreal start = left + (right - left - span) / 2;
    for (int i = 0; i < count; ++i) {
        const QPointF c(start + i * pitch, y);
        QRadialGradient metal(c, pitch * 0.32, c - QPointF(pitch * 0.1, pitch * 0.1));
        metal.setColorAt(0, QColor(0xF4, 0xF4, 0xF4));
        metal.setColorAt(1, QColor(0x80, 0x80, 0x86));
        p.setPen(QPen(QColor(0x50, 0x50, 0x55), 2));
        p.setBrush(metal);
        p.drawEllipse(c, pitch * 0.32, pitch * 0.32);
        p.setPen(QPen(QColor(0x40, 0x40, 0x44), pitch * 0.07));
        // A diagonal slot across each screw head.
        p.drawLine(c + QPointF(-pitch * 0.2, pitch * 0.2), c + QPointF(pitch * 0.2, -pitch * 0.2));
    }
}

// A transfer-switch unit on a DIN rail, as a photograph of its front would show it.
void drawDeviceFront(QPainter &p, const QSize &size)
{
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient wall(0, 0, w, h);
    wall.setColorAt(0, QColor(0x9A, 0xA0, 0xA8));
    wall.setColorAt(1, QColor(0x5E, 0x64, 0x6C));
    p.fillRect(QRectF(0, 0, w, h), wall);

    // DIN rail
    const QRectF rail(0, h * 0.47, w, h * 0.06);
    QLinearGradient railShade(rail.topLeft(), rail.bottomLeft());
    railShade.setColorAt(0, QColor(0xE0, 0xE0, 0xE0));
    railShade.setColorAt(0.5, QColor(0xB0, 0xB0, 0xB4));
    railShade.setColorAt(1, QColor(0x80, 0x80, 0x84));
    p.fillRect(rail, railShade);

    // housing with its shadow
    const QRectF body(w * 0.12, h * 0.08, w * 0.76, h * 0.84);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The shadow is the housing's shape, offset down and right by 1.5% and translucent.
    p.drawRoundedRect(body.translated(w * 0.015, h * 0.015), 30, 30);
    QLinearGradient plastic(body.topLeft(), body.topRight());
    plastic.setColorAt(0, QColor(0xF2, 0xF2, 0xEE));
    plastic.setColorAt(0.7, QColor(0xE2, 0xE2, 0xDE));
    plastic.setColorAt(1, QColor(0xC8, 0xC8, 0xC4));
    p.setPen(QPen(QColor(0x90, 0x90, 0x8C), 3));
    p.setBrush(plastic);
    // From here on the offsets and sizes are absolute pixels rather than fractions. For the 1153 x
    // 1224 picture, the housing is about 876 wide and 1028 high.
    p.drawRoundedRect(body, 30, 30);

    // terminal blocks top and bottom
    const QRectF topTerminals(body.left() + 40, body.top() + 30, body.width() - 80, h * 0.09);
    const QRectF bottomTerminals(body.left() + 40, body.bottom() - 30 - h * 0.09, body.width() - 80,
                                 h * 0.09);
    for (const QRectF &block : {topTerminals, bottomTerminals}) {
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 2));
        p.setBrush(QColor(0xD0, 0xD0, 0xCC));
        p.drawRoundedRect(block, 10, 10);
        // A pitch of one 9.6th of the block width spaces nine screws with margins (see
        // drawScrewTerminalRow).
        drawScrewTerminalRow(p, block.left(), block.right(), block.center().y(), 9, block.width() / 9.6);
    }

    // front panel: a raised, darker plate
    const QRectF plate(body.left() + 70, topTerminals.bottom() + 45, body.width() - 140,
                       bottomTerminals.top() - topTerminals.bottom() - 90);
    QLinearGradient plateShade(plate.topLeft(), plate.bottomLeft());
    plateShade.setColorAt(0, QColor(0x3C, 0x46, 0x78));
    plateShade.setColorAt(1, QColor(0x24, 0x2C, 0x56));
    p.setPen(QPen(QColor(0x18, 0x1C, 0x38), 4));
    p.setBrush(plateShade);
    p.drawRoundedRect(plate, 18, 18);

    // model name and maker's emblem
    p.save();
    p.translate(plate.left() + 40, plate.top() + 35);
    // The emblem gets a fixed 200 x 110 area at the plate's top-left; the name text is fitted into
    // the space to its right.
    drawLogo(p, QSize(200, 110));
    p.restore();
    drawCentredText(p, QRectF(plate.left() + 280, plate.top() + 45, plate.width() - 330, 90),
                    QStringLiteral("ЗОЛТ 4-21"), Qt::white);

    // printed one-line diagram with its state lamps, white on the dark plate
    const QRectF diagram(plate.left() + 60, plate.top() + 170, plate.width() - 120, plate.height() * 0.42);
    p.save();
    p.translate(diagram.topLeft());
    // The same diagram drawer as the mode pictures, in light ink on the plate's blue. It shows
    // both feeders closed and the section open.
    drawModeDiagram(p, diagram.size().toSize(), ModeDiagram{true, true, false, false},
                    Ink{QColor(0xF0, 0xF0, 0xF0), QColor(0x90, 0x98, 0xB8), QColor(0x30, 0x3A, 0x68)});
    p.restore();

    const qreal lampSize = 44;
    const struct {
        qreal x, y;
        QColor colour;
        bool lit;
    } lamps[] = {
        {0.08, 0.20, QColor(0x2E, 0xCC, 0x40), true},  {0.92, 0.20, QColor(0x2E, 0xCC, 0x40), true},
        {0.08, 0.80, QColor(0xF0, 0x90, 0x20), true},  {0.92, 0.80, QColor(0xF0, 0x90, 0x20), true},
        {0.50, 0.42, QColor(0x40, 0x40, 0x40), false},
    };
    for (const auto &l : lamps) {
        p.save();
        p.translate(diagram.left() + l.x * diagram.width() - lampSize / 2,
                    diagram.top() + l.y * diagram.height() - lampSize / 2);
        drawLamp(p, QSize(qRound(lampSize), qRound(lampSize)), l.colour, l.lit);
        p.restore();
    }

    // push buttons of the operating modes
    const QStringList modes{QStringLiteral("СТОП"), QStringLiteral("АВТО"), QStringLiteral("ВВОД1"),
                            QStringLiteral("ВВОД2")};
    const qreal buttonTop = diagram.bottom() + 30;
    // Four buttons with three 30-pixel gaps share the plate width minus the 60-pixel margins. At
    // the full size each is about 131.6 wide.
    const qreal buttonWidth = (plate.width() - 120 - 3 * 30) / 4;
    for (int i = 0; i < modes.size(); ++i) {
        const QRectF button(plate.left() + 60 + i * (buttonWidth + 30), buttonTop, buttonWidth, 70);
        QLinearGradient shade(button.topLeft(), button.bottomLeft());
        shade.setColorAt(0, QColor(0xF6, 0xF6, 0xF6));
        shade.setColorAt(1, QColor(0xB8, 0xB8, 0xBC));
        p.setPen(QPen(QColor(0x10, 0x10, 0x20), 3));
        p.setBrush(shade);
        p.drawRoundedRect(button, 12, 12);
        drawCentredText(p, button.adjusted(18, 20, -18, -20), modes.at(i), QColor(0x20, 0x20, 0x30));
    }

    // the serial line's socket and the DIP switches at the bottom of the plate
    const qreal dipTop = buttonTop + 95;
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(plate.left() + 60 + i * 34, dipTop);
        // Switches 0, 3 and 6 are shown on; the rest are off.
        drawLever(p, QSize(28, 56), i % 3 == 0);
        p.restore();
    }
    const QRectF socket(plate.right() - 260, dipTop, 200, 60);
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 3));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRoundedRect(socket, 8, 8);
    drawCentredText(p, socket.adjusted(20, 16, -20, -16), QStringLiteral("RS-485"), Qt::white);
}

// ---------------------------------------------------------------- the list

struct Picture {
    // File name in the output folder. Its suffix decides the format in save().
    QString name;
    QSize size;
    // Paints the whole picture for the given size, starting at the origin.
    std::function<void(QPainter &, const QSize &)> draw;
};

// Several names reuse the same drawer at different sizes. The file names are the ones the forms
// load, so renaming an entry changes what they find.
std::vector<Picture> pictures()
{
    const QSize lampSize(128, 128);
    const QSize mimic(326, 296);
    const QSize mode(135, 152);
    const QColor green(0x2E, 0xCC, 0x40);
    const QColor red(0xE8, 0x1E, 0x1E);
    const QColor orange(0xFF, 0x8C, 0x00);
    const QColor lightBlue(0x4F, 0xC3, 0xF7);

    // The two .jpg entries paint an opaque background over their whole area, so nothing is lost
    // when save() drops the alpha channel.
    return {
        {"on.png", lampSize, lamp(green, true)},
        {"off2.png", lampSize, lamp(QColor(0x3A, 0x3E, 0x3A), false)},
        {"off.png", lampSize, lamp(QColor(0xA8, 0xA8, 0xA8), false)},
        {"errors.png", lampSize, lamp(red, true)},
        {"on2_orange.png", lampSize, lamp(orange, true)},
        {"on_blue.png", lampSize, lamp(lightBlue, true)},
        {"dip_on.png", {69, 141}, lever(true)},
        {"dip_off.png", {69, 137}, lever(false)},
        {"sw_on_rel.png", {91, 150}, lever(true)},
        {"sw_off_rel.png", {83, 156}, lever(false)},
        {"horizontal_zam.png", mimic, contact(Axis::Horizontal, true, -1)},
        {"horizontal_not_Zam.png", mimic, contact(Axis::Horizontal, false, -1)},
        {"left_zam.png", mimic, contact(Axis::Vertical, true, -1)},
        {"left_not_zam.png", mimic, contact(Axis::Vertical, false, -1)},
        {"right_zam.png", mimic, contact(Axis::Vertical, true, 1)},
        {"right_not_zam.png", mimic, contact(Axis::Vertical, false, 1)},
        {"on_line.png", {380, 107}, relayLine(true)},
        {"off_line.png", {380, 107}, relayLine(false)},
        {"horizontal.png", mimic, line(0, 0.5, 1, 0.5)},
        {"line_vertical.png", mimic, line(0.5, 0, 0.5, 1)},
        {"line_diagonal.png", mimic, diagonal(false)},
        {"line_diagonal_right.png", mimic, diagonal(true)},
        {"horizontal_diag.png", mimic, diagonal(true)},
        {"line_diagonal_zam.png", mimic, diagonal(true)},
        {"line_horizont.png", {425, 426}, drawGreyBar},
        {"horizont.png", {125, 143}, drawGreyBar},
        {"errors_nagruzka.png", {890, 697}, drawWarningTriangle},
        {"errorrs_nagruzka.png", {1024, 897}, drawWarningTriangle},
        {"vishka.png", {52, 85}, drawTower},
        {"gu.jpg", {501, 532}, drawGeneratorSymbol},
        {"logo_oxt.png", {1648, 909}, drawLogo},
        {"logo_oxt_icons.png", {1648, 909}, drawLogo},
        {"WM_AUTO.png", mode, modeDiagram({true, true, true, true})},
        {"WM_STOP.png", mode, modeDiagram({false, false, false, false})},
        {"WM_F1_NO_SECT.png", mode, modeDiagram({true, false, false, false})},
        {"WM_F2_NO_SECT.png", mode, modeDiagram({false, true, false, false})},
        {"WM_F1F2_NO_SECT.png", mode, modeDiagram({true, true, false, false})},
        {"WM_F1_WITH_SECT.png", mode, modeDiagram({true, false, true, false})},
        {"WM_F2_WITH_SECT.png", mode, modeDiagram({false, true, true, false})},
        {"zolt.jpg", {1153, 1224}, drawDeviceFront},
    };
}

QImage render(const QSize &size, const std::function<void(QPainter &, const QSize &)> &draw)
{
    QImage image = transparentImage(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The drawer receives the requested size, not the image's, and draws in those coordinates.
    draw(p, size);
    // end() finishes painting before the image is returned, since a painter may not stay active on
    // an image that is being copied.
    p.end();
    return image;
}

bool save(const QImage &image, const QString &path, QTextStream &err)
{
    // JPEG has no alpha channel, so those images become RGB32. PNGs are un-premultiplied to plain
    // ARGB32 before writing.
    const bool jpeg = path.endsWith(QLatin1String(".jpg"));
    const QImage out = jpeg ? image.convertToFormat(QImage::Format_RGB32) : image.convertToFormat(QImage::Format_ARGB32);
    // A null format lets Qt choose the writer from the file's suffix. Quality 92 applies to JPEG,
    // while -1 keeps the PNG writer's default.
    if (!out.save(path, nullptr, jpeg ? 92 : -1)) {
        err << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a platform set, the offscreen one is used, so the tool runs with no display.
    // QGuiApplication is still needed for fonts and text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so exactly two folders must follow. Usage
    // errors exit with 2, and write failures with 1.
    if (args.size() != 3) {
        err << "usage: make_images OUT_DIR FRAMES_DIR\n";
        return 2;
    }
    const QDir out(args.at(1));
    const QDir frames(args.at(2));
    // mkpath succeeds when the folder already exists, so reruns are fine.
    if (!QDir().mkpath(out.path()) || !QDir().mkpath(frames.path())) {
        err << "cannot create the output folders\n";
        return 1;
    }

    bool ok = true;
    // `&& ok` comes after the call, so every picture is still written after a failure, and any
    // failure is remembered.
    for (const Picture &picture : pictures())
        ok = save(render(picture.size, picture.draw), out.filePath(picture.name), err) && ok;

    // the icon is drawn anew for each size, so that small sizes stay crisp
    for (int size : {16, 24, 32, 40, 48, 64, 96, 128, 256})
        ok = save(render(QSize(size, size), drawAppIcon), frames.filePath(QStringLiteral("icons_%1.png").arg(size, 3, 10, QLatin1Char('0'))), err) && ok;
    // At 256 x 141 this frame keeps the logo's roughly 1.81 : 1 shape.
    ok = save(render(QSize(256, 141), drawLogo), frames.filePath(QStringLiteral("logo_oxt_ico.png")), err) && ok;

    return ok ? 0 : 1;
}
