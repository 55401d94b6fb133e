// The channel registry and the report path to the error window and
// "errorlog.txt".
//
// The registry lives for the whole process and works before any window
// exists: the first phase of start-up and worker threads report through it
// from the start. The error window attaches as the sink when it is made and
// detaches when it goes; until then lines wait.
//
// Report(Kind, Line), from any thread:
// | step | rule                                                              |
// |------|-------------------------------------------------------------------|
// | 1    | nothing unless (ShowErrors and Kind.Show) or Kind.Log: a channel  |
// |      | whose only switch is Ext writes nothing                           |
// | 2    | a Line equal to the last reported Line (any channel) is dropped   |
// | 3    | the line is the header, a tab, Kind.Id, a tab and Line            |
// | 4    | it is queued, with where it goes: the list (ShowErrors and Show), |
// |      | the file (Log), the extra writer (Ext)                            |
// The queued entry carries its own text, so no burst overwrites a line that
// is not written yet, and order is kept. At most PendingLimit entries wait;
// past that lines are counted and one "n lines dropped" line follows the
// ones kept.
//
// Drain, on the thread of the sink (the user-interface thread), hands each
// waiting line on: to the sink's list (an IsError line counts toward the
// "Error limit": when the count reaches it, the count restarts and, with
// AutoShow, the window is shown), to the error log, to the extra writer. The
// wake function is called when a line is queued and no drain is due yet, so
// a burst costs one hand-over to the sink's thread.
//
// Registration (AddKind): a second registration of an Id shares the first
// channel. A new channel gets its switches from the registration, then from
// the stored options (section "FormErrorOpt-Params", keys "Error_" + Id +
// "Show"/"Log"/"Ext", value 1 checked, 0 or 2 not), so a stored value wins.
#pragma once

#include "vcomp/errors/vCommError.h"
#include "vcomp/errors/vErrorLog.h"

#include <QList>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Fills S with a line header (without the tab that follows it).
using TErrorHeaderProc = void (*)(QString& S);

// What the error window does with the lines meant for it. Called on the
// thread that drains.
class TErrorSink {
public:
    virtual ~TErrorSink() = default;
    virtual void AddScreenLine(const QString& Line) = 0;
    // Shows the error window; may be called from any thread.
    virtual void ShowErrorWindow() = 0;
};

class TErrorChannels {
public:
    static constexpr int DefaultPendingLimit = 10000;
    // LogFileName: the full name of the error log.
    explicit TErrorChannels(const QString& LogFileName, int PendingLimit = DefaultPendingLimit);
    // Writes the lines still waiting for the file.
    ~TErrorChannels();
    TErrorChannels(const TErrorChannels&) = delete;
    TErrorChannels& operator=(const TErrorChannels&) = delete;

    // Registration ------------------------------------------------------------
    // Kind becomes the channel of Id: true when it was made now, false when
    // an earlier registration made it.
    bool AddKind(TCommError*& Kind, const QString& Id, const QString& Text, bool IsError, bool Show, bool Log);
    TCommError* FindKind(const QString& Id) const;
    // Every channel, in the order of registration.
    QList<TCommError*> Kinds() const;
    // The stored option's name of a channel's box (0 Show, 1 Log, 2 Ext):
    // "Error_" + Id + "Show", with a number appended when another channel's
    // row already has that name (names ignore case).
    QString SwitchName(const TCommError* Kind, int Which) const;
    // Told of every channel made after it is set, on the registering thread
    // (the options form adds its row).
    void SetKindAdded(std::function<void(TCommError* Kind)> Added);
    // Reads a stored option by its name; IniAbsentValue or empty when absent.
    // The default reads the settings store, section "FormErrorOpt-Params".
    std::function<QString(const QString& Name)> ReadStoredSwitch;

    // Reporting ---------------------------------------------------------------
    void Report(TCommError& Kind, const QString& Line);
    // "Mark: " and 28 dashes on channel "ma".
    void WriteMark();
    // The next line is written even when it equals the last one ("&Clear").
    void ForgetLastText();
    void SetHeader(TErrorHeaderProc Header) { FHeader.store(Header); }

    bool ShowErrors() const { return FShowErrors.load(); }
    void SetShowErrors(bool Value) { FShowErrors.store(Value); }
    bool AutoShow() const { return FAutoShow.load(); }
    void SetAutoShow(bool Value) { FAutoShow.store(Value); }
    double ErrorLimit() const { return FErrorLimit.load(); }
    void SetErrorLimit(double Value) { FErrorLimit.store(Value); }
    // The count of counted lines starts again (window shown, hidden, cleared).
    void ResetCount();
    int Count() const;

    // The consumer side -------------------------------------------------------
    // Called (from a reporting thread, without locks held) when lines wait and
    // no drain is due; it must hand Drain to the sink's thread, not run it.
    void SetWake(std::function<void()> Wake);
    // The sink takes the waiting lines at once and every later screen line.
    void Attach(TErrorSink* Sink);
    // Writes every line still waiting for the file, then forgets the sink.
    void Detach(TErrorSink* Sink);
    // Hands on every waiting line, or with MaxLines above 0 at most that
    // many and wakes again for the rest, so that one drain never holds the
    // user-interface thread long.
    void Drain(int MaxLines = 0);
    static constexpr int DrainSlice = 500;
    void SetExtraWriter(std::function<void(const QString& Line)> Writer);
    void ShowWindow();
    // The error log's failure report ("Can't write log file ...!"), once per
    // run of failures; stderr by default.
    void SetLogErrorHandler(std::function<void(const QString& Message)> Handler);
    QString LogFileName() const { return FLog.FileName(); }
    bool LogFailed() const;
    // Entries queued and not yet drained.
    int Pending() const;

private:
    enum : unsigned char { ToScreen = 1, ToFile = 2, ToExtra = 4 };
    struct TEntry {
        QString Line;
        unsigned char To;
        bool Counted;
    };
    QString Header() const;
    QString SwitchNameLocked(const TCommError* Kind, int Which) const;
    bool AddKindLocked(TCommError*& Kind, const QString& Id, const QString& Text, bool IsError, bool Show, bool Log);

    // Registration.
    mutable std::mutex FKindsLock;
    std::deque<std::unique_ptr<TCommError>> FKinds;
    std::deque<QString> FRowNames;  // "Error_" + Id, '#' and a number when taken, per channel
    std::function<void(TCommError*)> FKindAdded;

    // The report path: the last text and the queue.
    mutable std::mutex FLock;
    const int FLimit;
    QString FLastText;
    std::deque<TEntry> FPending;
    qint64 FDropped = 0;
    bool FWakeDue = false;
    std::function<void()> FWake;

    std::atomic<TErrorHeaderProc> FHeader;
    std::atomic<bool> FShowErrors{true};
    std::atomic<bool> FAutoShow{false};
    std::atomic<double> FErrorLimit{5};

    // The consumer side: one drain at a time.
    mutable std::recursive_mutex FDrainLock;
    TErrorSink* FSink = nullptr;
    int FCount = 0;
    std::function<void(const QString&)> FExtraWriter;
    TErrorLogFile FLog;
};

// The program's registry: made at first use with "errorlog.txt" in the start
// directory and the channels "ne", "ma", "co" and "pc"; never freed, so a
// channel stays valid for threads that report while the process ends.
TErrorChannels& ErrorChannels();
// Writes what waits for the error log (at the end of the program).
void FlushErrors();

// Kind becomes the channel of Id in the program's registry; true when it was
// made now. Each module calls it once and keeps Kind.
bool RegisterErrorKind(TCommError*& Kind, const QString& Id, const QString& Text, bool IsError, bool Show, bool Log);
// Reports Text on channel "pc" (installed in the parameter-change hooks).
void LogParamChange(const QString& Text);

// The channels of the error window, the comment dialog and the parameter
// changes; set once ErrorChannels() has run.
extern TCommError* ErrorKindNe;
extern TCommError* ErrorKindMa;
extern TCommError* ErrorKindCo;
extern TCommError* ErrorKindPc;
