/*
 * Reads file times from disk and formats the program's own as text.
 */
#include "vcomp/text/VGlobal.h"

#include "platform/text/paths.h"

#include <QFileInfo>

std::atomic<bool> SimulationMode{true};

bool FileDate(const QString& FileName, QDateTime& Date) {
    Date = QDateTime();
    const QFileInfo info(FileName);
    if (!info.exists()) return false;
    Date = info.lastModified();
    return true;
}

QString ProgramDateText() {
    QDateTime date;
    // If this fails, the date stays invalid and the text comes out empty.
    FileDate(platform::ProgramPath(), date);
    return date.toString(QStringLiteral("yyMMdd.hh"));
}
