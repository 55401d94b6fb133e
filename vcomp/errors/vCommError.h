// A log channel: every module reports what it does and what goes wrong on its
// own channel, registered once with RegisterErrorKind (vErrors.h).
//
// | switch  | lines go to                                                  |
// |---------|--------------------------------------------------------------|
// | Show    | the error window's list (while the window shows errors)      |
// | Log     | "errorlog.txt"                                               |
// | Ext     | the extra writer (the external-database plug-in), but only   |
// |         | for a line that also goes to the list or the file            |
// | IsError | lines on the list count toward the "Error limit"             |
//
// Active is Show or Log or Ext: test it before building an expensive text.
// The switches are atomics, so worker threads read them while the operator
// changes them on the options form. A channel lives until the process ends.
#pragma once

#include <QString>

#include <atomic>

class TErrorChannels;

class TCommError {
public:
    TCommError(const QString& Id, const QString& Text, bool IsError, bool Show, bool Log, bool Ext = false);
    virtual ~TCommError() = default;
    TCommError(const TCommError&) = delete;
    TCommError& operator=(const TCommError&) = delete;

    const QString& Id() const { return FId; }
    const QString& Text() const { return FText; }
    bool IsError() const { return FIsError; }
    bool Show() const { return FShow.load(std::memory_order_relaxed); }
    bool Log() const { return FLog.load(std::memory_order_relaxed); }
    bool Ext() const { return FExt.load(std::memory_order_relaxed); }
    bool Active() const { return Show() || Log() || Ext(); }
    void SetShow(bool Value) { FShow.store(Value, std::memory_order_relaxed); }
    void SetLog(bool Value) { FLog.store(Value, std::memory_order_relaxed); }
    void SetExt(bool Value) { FExt.store(Value, std::memory_order_relaxed); }
    // 0 Show, 1 Log, 2 Ext (the options form's three boxes).
    bool Switch(int Which) const;
    void SetSwitch(int Which, bool Value);

    // The registry that writes this channel's lines; null for a channel that
    // was made without one (its reports go nowhere).
    TErrorChannels* Errors() const { return FErrors; }
    void SetErrors(TErrorChannels* Errors) { FErrors = Errors; }

    // Hands Line to the registry when Show or Log is on. Any thread.
    virtual void Report(const QString& Line);
    // Asks the error window to show itself.
    void ShowErrorWindow();

private:
    const QString FId;
    const QString FText;
    const bool FIsError;
    std::atomic<bool> FShow, FLog, FExt;
    TErrorChannels* FErrors = nullptr;
};
