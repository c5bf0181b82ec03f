// The embedded pictures: every one the panels load is in the program, of the right kind and size.

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSet>
#include <QtTest>

namespace {

// One row of the table: a resource file name with the format and pixel size the test expects of
// it.
struct Expected {
    const char *name;
    const char *format;   // as QImageReader names it
    // Width by height of the file's largest frame.
    QSize size;
};

// Kind and size of each file as the forms and panels expect them.
const Expected kPictures[] = {
    {"on.png", "png", {128, 128}},
    {"off2.png", "png", {128, 128}},
    {"off.png", "png", {128, 128}},
    {"errors.png", "png", {128, 128}},
    {"on2_orange.png", "png", {128, 128}},
    {"on_blue.png", "png", {128, 128}},
    {"dip_on.png", "png", {69, 141}},
    {"dip_off.png", "png", {69, 137}},
    {"horizontal_zam.png", "png", {326, 296}},
    {"horizontal_not_Zam.png", "png", {326, 296}},
    {"left_zam.png", "png", {326, 296}},
    {"left_not_zam.png", "png", {326, 296}},
    {"right_zam.png", "png", {326, 296}},
    {"right_not_zam.png", "png", {326, 296}},
    {"on_line.png", "png", {380, 107}},
    {"off_line.png", "png", {380, 107}},
    {"horizontal.png", "png", {326, 296}},
    {"line_vertical.png", "png", {326, 296}},
    {"line_diagonal.png", "png", {326, 296}},
    {"line_diagonal_right.png", "png", {326, 296}},
    {"errors_nagruzka.png", "png", {890, 697}},
    {"vishka.png", "png", {52, 85}},
    {"gu.jpg", "jpeg", {501, 532}},
    {"logo_oxt.png", "png", {1648, 909}},
    {"icons.ico", "ico", {256, 256}},
    {"line_horizont.png", "png", {425, 426}},
    {"horizont.png", "png", {125, 143}},
    {"horizontal_diag.png", "png", {326, 296}},
    {"line_diagonal_zam.png", "png", {326, 296}},
    {"sw_on_rel.png", "png", {91, 150}},
    {"sw_off_rel.png", "png", {83, 156}},
    {"errorrs_nagruzka.png", "png", {1024, 897}},
    {"WM_AUTO.png", "png", {135, 152}},
    {"WM_STOP.png", "png", {135, 152}},
    {"WM_F1_NO_SECT.png", "png", {135, 152}},
    {"WM_F2_NO_SECT.png", "png", {135, 152}},
    {"WM_F1F2_NO_SECT.png", "png", {135, 152}},
    {"WM_F1_WITH_SECT.png", "png", {135, 152}},
    {"WM_F2_WITH_SECT.png", "png", {135, 152}},
    {"zolt.jpg", "jpeg", {1153, 1224}},
    {"logo_oxt.ico", "ico", {256, 141}},
    {"logo_oxt_icons.ico", "ico", {256, 141}},
    {"logo_oxt_icons.png", "png", {1648, 909}},
};

// The largest frame of a file; an ICO holds several.
QImage largestFrame(QImageReader &reader)
{
    QImage largest;
    // imageCount can return 0 when the format does not report a count, so at least one frame is
    // always read.
    const int count = qMax(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        // The first frame is read from where the reader starts; later frames need a jump, and a
        // failed jump ends the search.
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage frame = reader.read();
        // Frames are compared by area. A null image has area 0, so the first readable frame
        // replaces it.
        if (frame.width() * frame.height() > largest.width() * largest.height())
            largest = frame;
    }
    return largest;
}

// A picture shows something when it has at least two different pixels.
bool showsSomething(const QImage &image)
{
    // Converting to ARGB32 gives every format the same pixel layout for comparison.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (row[x] != first)
                return true;
    }
    // Every pixel equals the first, so the picture is a flat fill.
    return false;
}

} // namespace

class tst_images : public QObject
{
    Q_OBJECT

private slots:
    void loadsAtListedSize_data();
    void loadsAtListedSize();
    void collectionHoldsExactlyTheListedFiles();
    void programIconHasNineSizes();
    void pathWithoutSlashReachesSameFile();
};

void tst_images::loadsAtListedSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    // There is one data row per table entry, tagged with the file name, and the path is the name
    // under :/images/.
    for (const Expected &picture : kPictures)
        QTest::newRow(picture.name) << QStringLiteral(":/images/") + QLatin1String(picture.name)
                                    << QByteArray(picture.format) << picture.size;
}

void tst_images::loadsAtListedSize()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);

    QImageReader reader(path);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    // QImageReader guesses the format from the content, so a file whose extension does not match
    // its data fails here.
    QCOMPARE(reader.format(), format);
    const QImage image = largestFrame(reader);
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    // This catches a file of the right size that is blank.
    QVERIFY(showsSomething(image));

    // the widgets load them the same two ways
    if (format == "ico")
        QVERIFY(!QIcon(path).isNull() && !QIcon(path).availableSizes().isEmpty());
    else
        QCOMPARE(QPixmap(path).size(), size);
}

void tst_images::collectionHoldsExactlyTheListedFiles()
{
    QSet<QString> listed;
    for (const Expected &picture : kPictures)
        listed.insert(QLatin1String(picture.name));
    // A set of 43 shows the table holds no duplicate names, since a repeated name would shrink the
    // set.
    QCOMPARE(listed.size(), 43);

    const QStringList entries = QDir(QStringLiteral(":/images")).entryList(QDir::Files);
    const QSet<QString> embedded(entries.cbegin(), entries.cend());
    // The two differences catch both an embedded file that is missing from the table and a listed
    // file that is not embedded.
    QCOMPARE(embedded - listed, QSet<QString>());
    QCOMPARE(listed - embedded, QSet<QString>());
}

void tst_images::programIconHasNineSizes()
{
    QImageReader reader(QStringLiteral(":/images/icons.ico"));
    QCOMPARE(reader.imageCount(), 9);
    QList<int> widths;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage frame = reader.read();
        QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
        // Each frame must be square, with a width no other frame has.
        QCOMPARE(frame.width(), frame.height());
        QVERIFY(!widths.contains(frame.width()));
        widths << frame.width();
    }
    std::sort(widths.begin(), widths.end());
    // After sorting, the smallest frame must be 16 pixels and the largest 256.
    QCOMPARE(widths.first(), 16);
    QCOMPARE(widths.last(), 256);

    // the panel's window icon offers every size
    QCOMPARE(QIcon(QStringLiteral(":/images/icons.ico")).availableSizes().size(), 9);
}

void tst_images::pathWithoutSlashReachesSameFile()
{
    const QImage withSlash(QStringLiteral(":/images/off2.png"));
    // A resource path written without the slash after the colon must load the same image.
    const QImage withoutSlash(QStringLiteral(":images/off2.png"));
    QVERIFY(!withSlash.isNull());
    QCOMPARE(withoutSlash, withSlash);
    QVERIFY(QFile::exists(QStringLiteral(":images/on_blue.png")));
}

QTEST_MAIN(tst_images)
#include "tst_images.moc"
