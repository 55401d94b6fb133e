// One copy of the program per user, and the per-user directory that the
// program's locks and sockets live in.
//
// The first copy takes an exclusive lock on a file in that directory and
// listens on a socket beside it. A later copy that cannot take the lock
// connects to the socket and asks the first copy to activate its main window;
// the first copy answers once it has. A copy that holds the lock but gives no
// answer within a moment (stopped, hung, or still starting) is reported as
// such: the later copy must not take it for a running program.
// The lock is taken before anything else happens, so two copies starting
// together cannot both go on; it goes with the process, so a copy that died
// leaves nothing that blocks the next start.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The per-user directory (mode 0700, owned by the user, not a link), made
// when missing: <runtime>/vilo3700, where <runtime> is $XDG_RUNTIME_DIR or,
// when that is unset, /run/user/<uid>, if that directory is usable; else
// /tmp/vilo3700-<uid>. Empty, with a reason in error, when it cannot be made
// or is not safe (another owner, wider access, a link).
QString UserRuntimeDirectory(QString* error = nullptr);

class SingleInstance {
public:
    enum class Result {
        First,     // this copy holds the lock and listens
        Second,    // another copy holds it and answered that it activated
        NoAnswer,  // another copy holds it but gave no answer in time (ErrorText)
        Failed,    // the check could not be made (ErrorText)
    };

    // name is the stem of the lock and socket files.
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // While another copy holds the lock but does not answer yet (it is just
    // starting, or ending), tries again for up to waitMs.
    Result Start(int waitMs = 3000);
    // With Second: the first copy has activated its window.
    bool Activated() const;
    QString ErrorText() const;
    QString Directory() const;

    // With First: runs handler on the user-interface thread for every later
    // copy that asks, then answers that copy. Needs the application object;
    // requests made before it existed are answered then, if the asking copy
    // still waits.
    void SetOnActivate(std::function<void()> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform
