/*
 * Collects lines in memory and appends them to the log file in one write. Add fills the backlog,
 * WritePending joins and encodes it, and Append reports whether the whole batch went out. Only
 * success empties the backlog and the drop count.
 */
#include "vcomp/errors/vErrorLog.h"

#include "platform/text/text.h"

#include <QFile>

#include <cstdio>

TErrorLogFile::TErrorLogFile(const QString& FileName, int BacklogLimit)
    : FFileName(FileName), FLimit(BacklogLimit < 1 ? 1 : BacklogLimit) {}

QString TErrorLogFile::DroppedText(qint64 Count) { return QStringLiteral("%1 lines dropped").arg(Count); }

void TErrorLogFile::Add(const QString& Line) {
    // With a limit of 3 the fourth waiting line is only counted; the oldest ones are kept.
    if (FBacklog.size() >= FLimit) {
        ++FDropped;
        return;
    }
    FBacklog.append(Line);
}

bool TErrorLogFile::Append(const QByteArray& Bytes) {
    QFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const qint64 before = f.size();
    const bool ok = f.write(Bytes) == Bytes.size() && f.flush();
    // A batch that went half way would be written again whole at the next
    // try: cut the file back so that every line stands in it once.
    if (!ok) f.resize(before);
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

bool TErrorLogFile::WritePending() {
    if (FBacklog.isEmpty() && FDropped == 0) return true;
    QStringList lines = FBacklog;
    // Added to the copy, not to the backlog: after a failure the next try makes this line anew
    // with the count of that time.
    if (FDropped > 0) lines.append(DroppedLine ? DroppedLine(FDropped) : DroppedText(FDropped));
    QString text;
    qsizetype size = 0;
    for (const QString& l : lines) size += l.size() + 2;
    text.reserve(size);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    if (!Append(platform::EncodeCp1252(text))) {
        // FFailed still holds the result of the try before, which keeps the message to the first
        // failure of a run.
        if (!FFailed) {
            const QString message = QStringLiteral("Can't write log file ") + FFileName + QStringLiteral("!");
            if (OnError)
                OnError(message);
            else
                std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        }
        FFailed = true;
        return false;
    }
    FBacklog.clear();
    FDropped = 0;
    FFailed = false;
    return true;
}
