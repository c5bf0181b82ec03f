#pragma once

#include <QDate>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

class QFile;

// The transfer-switch panel's two logs on disk: the exchange log below "ЛОГ ОБМЕНА" and the logger
// below "ЛОГГЕР", beside the executable, each in a folder of the day holding the file of the day.
namespace log_files {

const QString &exchangeFolder();
const QString &loggerFolder();

// base/folder/D/D-READ.txt, D being the day as dd.MM.yyyy.
QString dayFilePath(const QString &baseDir, const QString &folder, const QDate &day);

// Creates the folders of both logs (files in use expect both once either log ran) and the folder
// of the day where missing, then opens the day's file for appending, earlier lines kept; `mode` adds
// to WriteOnly | Append. Nothing when the file cannot be opened.
std::unique_ptr<QFile> openDayFile(const QString &baseDir, const QString &folder, const QDate &day,
                                   QIODevice::OpenMode mode);

// "HH:mm:ss => key = value", at the local time of writing.
QString timedLine(const QString &key, const QString &value);

// One line offered to a log whose switch may have gone off since (state 1: writing, 2: to be closed
// at the next line, 0: no file). While switched on and writing, the line is written and flushed, so
// it is on disk when this returns; the first line after the switch went off closes the file
// instead. makeLine runs only for a line that is written.
void offerLine(QFile *file, int &state, bool switchedOn, const std::function<QString()> &makeLine);

} // namespace log_files
