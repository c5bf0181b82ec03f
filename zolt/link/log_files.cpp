/*
 * Builds the dated paths and files of both disk logs and writes their lines. openDayFile makes the
 * folders and opens the day's file, timedLine puts the time on a line, and offerLine either writes
 * the line or closes the file, depending on the switch and the state the caller keeps.
 */
#include "zolt/link/log_files.h"

#include <QDir>
#include <QFile>
#include <QTime>

namespace log_files {

const QString &exchangeFolder()
{
    static const QString name = QStringLiteral("ЛОГ ОБМЕНА");
    return name;
}

const QString &loggerFolder()
{
    static const QString name = QStringLiteral("ЛОГГЕР");
    return name;
}

QString dayFilePath(const QString &baseDir, const QString &folder, const QDate &day)
{
    const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
    return baseDir + "/" + folder + "/" + date + "/" + date + "-READ.txt";
}

std::unique_ptr<QFile> openDayFile(const QString &baseDir, const QString &folder, const QDate &day,
                                   QIODevice::OpenMode mode)
{
    // One level each; a failure shows when the file does not open.
    QDir base(baseDir);
    base.mkdir(exchangeFolder());
    base.mkdir(loggerFolder());
    // A mkdir on a folder that already exists fails without effect. The parent of the day folder
    // must already exist, which the two calls just above ensure.
    QDir(baseDir + "/" + folder).mkdir(day.toString(QStringLiteral("dd.MM.yyyy")));

    auto file = std::make_unique<QFile>(dayFilePath(baseDir, folder, day));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | mode))
        return nullptr;
    return file;
}

QString timedLine(const QString &key, const QString &value)
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + " => " + key + " = " + value;
}

void offerLine(QFile *file, int &state, bool switchedOn, const std::function<QString()> &makeLine)
{
    if (switchedOn && state == 1 && file) {
        file->write((makeLine() + "\n").toUtf8());
        file->flush();
    } else if (!switchedOn && state == 2) {
        if (file)
            file->close();
        state = 0;
    }
}

} // namespace log_files
