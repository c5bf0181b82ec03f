// Puts all embedded pictures on one sheet to look at them together:
//
//   image_sheet IMAGES_DIR OUT.png
//
// The upper part shows every file scaled to fit a cell; the lower part shows them the way the
// forms do (scaled to the label's rectangle on the ground the label lies on), once at screen size
// and once magnified three times, including a rough mimic diagram of the transfer-switch panel.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

namespace {

const QColor kMimicBlue(0x58, 0x58, 0xD6);
const QColor kSalmon(0xFF, 0xA0, 0x7A);

QImage load(const QDir &dir, const QString &name)
{
    QImageReader reader(dir.filePath(name));
    QImage image = reader.read();
    if (image.isNull())
        QTextStream(stderr) << "cannot read " << name << ": " << reader.errorString() << "\n";
    return image;
}

// What a QLabel with scaled contents paints.
void drawScaled(QPainter &p, const QRectF &rect, const QImage &image)
{
    p.drawImage(rect.topLeft(),
                image.scaled(rect.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void drawChecker(QPainter &p, const QRectF &rect)
{
    p.save();
    p.setClipRect(rect);
    for (int y = 0; y < rect.height(); y += 8)
        for (int x = 0; x < rect.width(); x += 8)
            p.fillRect(QRectF(rect.left() + x, rect.top() + y, 8, 8),
                       ((x + y) / 8) % 2 ? QColor(0xCC, 0xCC, 0xCC) : QColor(0xF4, 0xF4, 0xF4));
    p.restore();
}

void fillGroup(QPainter &p, const QRectF &rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, QColor(0xE0, 0xE0, 0xE0));
    g.setColorAt(1, Qt::white);
    p.fillRect(rect, g);
}

void caption(QPainter &p, const QPointF &at, const QString &text, const QColor &colour = Qt::black)
{
    p.setPen(colour);
    p.drawText(at, text);
}

// The mimic's picture labels as the panel lays them out for the two-load model: file, x, y, w, h,
// in build order.
struct Placed {
    const char *file;
    int x, y, w, h;
};
const Placed kMimic[] = {
    {"off2.png", 9, 21, 20, 20},           {"off2.png", 78, 21, 20, 20},
    {"vishka.png", 284, 14, 46, 90},       {"line_vertical.png", 201, 60, 80, 70},
    {"line_vertical.png", 201, 201, 80, 230}, {"left_zam.png", 200, 349, 70, 70},
    {"on.png", 251, 374, 21, 21},          {"off2.png", 230, 418, 21, 20},
    {"errors.png", 230, 448, 21, 20},      {"vishka.png", 670, 14, 46, 90},
    {"line_vertical.png", 587, 59, 80, 70}, {"line_vertical.png", 594, 200, 70, 230},
    {"right_not_zam.png", 588, 344, 70, 80}, {"off.png", 600, 372, 21, 21},
    {"off2.png", 618, 417, 21, 20},        {"off2.png", 618, 447, 21, 20},
    {"line_vertical.png", 351, 59, 70, 70}, {"line_vertical.png", 450, 59, 70, 70},
    {"line_vertical.png", 344, 222, 80, 100}, {"line_vertical.png", 453, 220, 70, 100},
    {"line_vertical.png", 349, 303, 70, 90}, {"line_vertical.png", 453, 310, 70, 80},
    {"on2_orange.png", 393, 297, 20, 20},  {"off2.png", 454, 296, 20, 20},
    {"left_not_zam.png", 343, 276, 70, 70}, {"right_zam.png", 447, 272, 70, 80},
    {"horizontal.png", 315, 334, 220, 70}, {"line_vertical.png", 410, 345, 50, 120},
    {"line_diagonal.png", 409, 347, 40, 130}, {"line_diagonal_right.png", 420, 350, 40, 130},
    {"horizontal.png", 155, 500, 280, 70}, {"horizontal.png", 297, 495, 240, 80},
    {"horizontal.png", 432, 500, 250, 70}, {"horizontal_zam.png", 456, 492, 80, 70},
    {"off2.png", 487, 540, 21, 21},        {"off2.png", 320, 525, 21, 20},
    {"off2.png", 380, 525, 21, 20},        {"line_diagonal.png", 209, 520, 50, 130},
    {"line_diagonal_right.png", 222, 523, 50, 130}, {"line_diagonal.png", 596, 520, 50, 130},
    {"line_diagonal_right.png", 609, 524, 50, 130}, {"line_vertical.png", 206, 330, 70, 381},
    {"line_vertical.png", 584, 331, 90, 381},
    {"errors_nagruzka.png", 190, 619, 40, 30}, {"errors_nagruzka.png", 580, 620, 40, 30},
    {"logo_oxt.png", 30, 20, 121, 60},     {"errors.png", 35, 600, 21, 20},
    {"on.png", 751, 110, 40, 40},          {"off2.png", 770, 600, 20, 20},
};

// The pictures at the sizes the forms show them, on their grounds.
QImage formsView(const QDir &dir)
{
    QImage sheet(1500, 720, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);

    // mimic diagram, group box 840 x 667
    const QRectF mimic(10, 10, 840, 667);
    p.fillRect(mimic, kMimicBlue);
    p.save();
    p.setClipRect(mimic);
    for (const Placed &item : kMimic)
        drawScaled(p, QRectF(mimic.left() + item.x, mimic.top() + item.y, item.w, item.h),
                   load(dir, item.file));
    p.restore();

    const qreal x0 = 870;
    // lamps at 20 x 20 on a group box and on the mimic, then the contact monitor's 30 and 50
    const QStringList lamps{"on.png", "off2.png", "off.png", "errors.png", "on2_orange.png", "on_blue.png"};
    QRectF band(x0, 10, 600, 150);
    fillGroup(p, band);
    p.fillRect(QRectF(x0, 40, 300, 30), kMimicBlue);
    for (int i = 0; i < lamps.size(); ++i) {
        const QImage lamp = load(dir, lamps.at(i));
        drawScaled(p, QRectF(x0 + 10 + i * 45, 15, 20, 20), lamp);
        drawScaled(p, QRectF(x0 + 10 + i * 45, 45, 20, 20), lamp);
        drawScaled(p, QRectF(x0 + 310 + (i % 3) * 95, 15 + (i / 3) * 60, 50, 50), lamp);
        drawScaled(p, QRectF(x0 + 10 + i * 45, 80, 30, 30), lamp);
    }
    caption(p, QPointF(x0 + 10, 150), "lamps 20x20 on group and mimic, 30x30, 50x50");

    // DIP switches 20 x 40 in their group, with the form's ON / OFF labels
    band = QRectF(x0, 170, 300, 110);
    fillGroup(p, band);
    caption(p, QPointF(x0 + 10, 170 + 40 + 13), "ON");
    caption(p, QPointF(x0 + 10, 170 + 60 + 10), "OFF");
    const QImage dipOn = load(dir, "dip_on.png");
    const QImage dipOff = load(dir, "dip_off.png");
    for (int i = 0; i < 8; ++i) {
        drawScaled(p, QRectF(x0 + 50 + i * 20, 170 + 35, 20, 40), i % 3 == 0 ? dipOn : dipOff);
        caption(p, QPointF(x0 + 56 + i * 20, 170 + 88), QString::number(i + 1));
    }
    drawScaled(p, QRectF(x0 + 230, 180, 30, 50), load(dir, "sw_on_rel.png"));
    drawScaled(p, QRectF(x0 + 262, 180, 30, 50), load(dir, "sw_off_rel.png"));

    // relay lines 100 x 30 and 110 x 30 with their lamps on the salmon group
    band = QRectF(x0 + 310, 170, 290, 110);
    p.fillRect(band, kSalmon);
    drawScaled(p, QRectF(band.left() + 15, band.top() + 40, 100, 30), load(dir, "on_line.png"));
    drawScaled(p, QRectF(band.left() + 40, band.top() + 30, 20, 20), load(dir, "on.png"));
    drawScaled(p, QRectF(band.left() + 150, band.top() + 40, 110, 30), load(dir, "off_line.png"));
    drawScaled(p, QRectF(band.left() + 184, band.top() + 30, 20, 20), load(dir, "off2.png"));

    // contacts at 70 x 70, 70 x 80 and 80 x 70 on the mimic ground
    band = QRectF(x0, 290, 600, 110);
    p.fillRect(band, kMimicBlue);
    const char *contacts[] = {"left_zam.png", "left_not_zam.png", "right_zam.png", "right_not_zam.png",
                              "horizontal_zam.png", "horizontal_not_Zam.png"};
    for (int i = 0; i < 6; ++i) {
        const QSize size = i < 2 ? QSize(70, 70) : i < 4 ? QSize(70, 80) : QSize(80, 70);
        drawScaled(p, QRectF(QPointF(band.left() + 10 + i * 95, band.top() + 10), size), load(dir, contacts[i]));
    }

    // symbols at their label sizes
    band = QRectF(x0, 410, 600, 110);
    p.fillRect(band, kMimicBlue);
    drawScaled(p, QRectF(band.left() + 10, band.top() + 10, 46, 90), load(dir, "vishka.png"));
    drawScaled(p, QRectF(band.left() + 70, band.top() + 10, 90, 90), load(dir, "gu.jpg"));
    drawScaled(p, QRectF(band.left() + 175, band.top() + 20, 121, 60), load(dir, "logo_oxt.png"));
    drawScaled(p, QRectF(band.left() + 310, band.top() + 40, 40, 30), load(dir, "errors_nagruzka.png"));
    drawScaled(p, QRectF(band.left() + 370, band.top() + 40, 40, 30), load(dir, "errorrs_nagruzka.png"));

    // the mode diagrams at the mode buttons' icon size, the icon's frames, the device photo
    band = QRectF(x0, 530, 600, 180);
    p.fillRect(band, Qt::white);
    const char *modes[] = {"WM_AUTO.png", "WM_STOP.png", "WM_F1_NO_SECT.png", "WM_F2_NO_SECT.png",
                           "WM_F1F2_NO_SECT.png", "WM_F1_WITH_SECT.png", "WM_F2_WITH_SECT.png"};
    for (int i = 0; i < 7; ++i)
        drawScaled(p, QRectF(band.left() + 10 + i * 62, band.top() + 10, 56, 56), load(dir, modes[i]));
    QImageReader icons(dir.filePath("icons.ico"));
    qreal x = band.left() + 10;
    for (int i = 0; i < icons.imageCount(); ++i) {
        icons.jumpToImage(i);
        const QImage frame = icons.read();
        if (frame.width() > 64)
            continue;
        p.drawImage(QPointF(x, band.top() + 80), frame);
        x += frame.width() + 8;
    }
    drawScaled(p, QRectF(band.left() + 300, band.top() + 80, 160, 88), load(dir, "logo_oxt.ico"));
    drawScaled(p, QRectF(band.left() + 480, band.top() + 75, 94, 100), load(dir, "zolt.jpg"));
    return sheet;
}

// Every file scaled to fit a cell, on a checkerboard that shows transparency.
QImage allFiles(const QDir &dir)
{
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    const int cell = 170;
    const int columns = 9;
    const int rows = (names.size() + columns - 1) / columns;
    QImage sheet(columns * cell, rows * (cell + 30), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QRectF box((i % columns) * cell + 5, (i / columns) * (cell + 30) + 5, cell - 10, cell - 10);
        drawChecker(p, box);
        const QImage image = load(dir, names.at(i));
        if (!image.isNull()) {
            const QImage fitted = image.scaled(box.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage(box.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
        }
        caption(p, box.bottomLeft() + QPointF(0, 13), names.at(i));
        caption(p, box.bottomLeft() + QPointF(0, 25),
                QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()), Qt::darkGray);
    }
    return sheet;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: image_sheet IMAGES_DIR OUT.png\n";
        return 2;
    }
    const QDir dir(args.at(1));
    const QImage files = allFiles(dir);
    const QImage forms = formsView(dir);
    const QImage magnified = forms.scaled(forms.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    QImage sheet(qMax(files.width(), magnified.width()), files.height() + forms.height() + magnified.height() + 20,
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.drawImage(0, 0, files);
    p.drawImage(0, files.height() + 10, forms);
    p.drawImage(0, files.height() + forms.height() + 20, magnified);
    p.end();

    // the parts also go beside the sheet, for viewers that shrink large pictures
    const QString out = args.at(2);
    QString base = out;
    base.chop(4);
    files.save(base + "_files.png");
    forms.save(base + "_forms.png");
    return sheet.save(out) ? 0 : 1;
}
