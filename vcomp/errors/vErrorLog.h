// The error log "errorlog.txt": lines appended in batches, one open, append
// and close per batch, so the file can be read or moved between batches.
//
// | event                    | behaviour                                      |
// |--------------------------|------------------------------------------------|
// | Add                      | the line waits in the backlog                  |
// | WritePending succeeds    | the whole backlog is in the file, in order;    |
// |                          | Failed clears; a count of lines dropped while  |
// |                          | failing is written after them                  |
// | WritePending fails       | the file is cut back to where it was, so no    |
// |                          | line is written twice; the backlog stays for   |
// |                          | the next try; the first failure of a run of    |
// |                          | failures calls OnError ("Can't write log file  |
// |                          | " + name + "!"), later ones stay silent        |
// | backlog full (failing)   | new lines are counted and dropped              |
//
// Lines are written in Windows-1252 with CRLF. Not thread-safe: the registry
// drives it from one thread at a time.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TErrorLogFile {
public:
    TErrorLogFile(const QString& FileName, int BacklogLimit);

    const QString& FileName() const { return FFileName; }
    void Add(const QString& Line);
    // Writes the backlog; true when nothing is left waiting.
    bool WritePending();
    bool Failed() const { return FFailed; }
    int Backlog() const { return int(FBacklog.size()); }
    // Lines dropped since the last successful write.
    qint64 Dropped() const { return FDropped; }

    // Shown once per run of failures; stderr by default.
    std::function<void(const QString& Message)> OnError;
    // The text "n lines dropped"; DroppedLine makes the whole line of it
    // (the registry puts the line header and channel in front).
    static QString DroppedText(qint64 Count);
    std::function<QString(qint64 Count)> DroppedLine;

private:
    bool Append(const QByteArray& Bytes);
    const QString FFileName;
    const int FLimit;
    QStringList FBacklog;
    qint64 FDropped = 0;
    bool FFailed = false;
};
