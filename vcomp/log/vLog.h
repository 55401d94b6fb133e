// Log files: one line per event, each led by a header that places the event
// in time.
//
// The general log "log.txt" lies in the start directory (the directory that
// was current when the process started, before it changed to its own). A line
// is the header, a tab and the text; the header is what the header procedure
// gives (LogHeader: the short time stamp and a blank until start-up installs
// the machine header with SetLogHeader). The error log uses the same header.
//
// Each line opens the file, appends and closes it, so the file can be read or
// moved between lines. Any thread may write a line: one lock per file keeps
// lines whole and in order. A log that cannot be created or written is
// reported once per run of failures (ShowLogFileError), never to the caller;
// the next successful line re-arms the report.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Fills S with a line header (without the tab that follows it).
using TLogHeaderProc = void (*)(QString& S);

class TLogFile {
public:
    // FileName is used as given (a full path).
    explicit TLogFile(const QString& FileName);
    virtual ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Appends the header, a tab and Text as one line (Windows-1252, CRLF).
    // Without a header procedure the line is Text alone.
    virtual void WriteLine(const QString& Text);

    QString FileName() const { return FFileName; }
    TLogHeaderProc Header() const { return FHeader.load(); }
    void SetHeader(TLogHeaderProc Header) { FHeader.store(Header); }
    // True after a failed line, until a line is written.
    bool Failed() const;

private:
    const QString FFileName;
    std::atomic<TLogHeaderProc> FHeader;
    mutable std::mutex FLock;
    bool FNeedCreate;  // the file did not exist when this object was made
    bool FFailed = false;
};

// The report of a log that cannot be written, given "Can't write log file " +
// the file name + "!". Called outside the file's lock, on the writing thread;
// a widget program installs a message box that shows on the user-interface
// thread. The default writes to stderr. Set it before threads log.
extern std::function<void(const QString& Message)> ShowLogFileError;

// The general log. InitGeneralLog makes it on "log.txt" in the start directory
// (platform::StartDir); WriteLog makes it there when nothing has yet.
// DoneGeneralLog frees it; a later WriteLog makes it again.
void InitGeneralLog();
void DoneGeneralLog();
std::shared_ptr<TLogFile> GeneralLog();
void WriteLog(const QString& Text);

// The line header: the installed header procedure when there is one, else
// NowStamp and one blank.
void LogHeader(QString& S);
// Installs Header as the general log's header procedure and as the one
// LogHeader uses, so that the error log gets the same header. Null restores
// the default.
void SetLogHeader(TLogHeaderProc Header);
