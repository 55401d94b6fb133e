/*
 * Lets one copy of a program run per user and name, and lets a later copy ask the first to come
 * forward. Start tries a file lock in a private directory: the copy that gets it listens on a
 * local socket there, while another sends a request line to that socket and waits for an answer
 * line, repeating both steps until its time is up. Requests queue in the socket until
 * SetOnActivate begins serving them through notifiers on the event loop. The lock alone decides
 * who is first; the socket only carries the request and its answer.
 */
#include "platform/ui/singleinstance.h"

#include "platform/kernel/report.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A later copy asks; the first answers once its main window has been
// activated.
const QByteArray ActivateRequest = "activate\n";
const QByteArray ActivatedAnswer = "activated\n";

// Never negative, since poll takes a negative timeout as waiting forever. Part milliseconds are
// cut off: 0.4 ms left gives 0.
int MsUntil(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

QString SysError(const QString& what, int err) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

// A directory that only its owner, this user, can enter; not a link.
bool IsPrivateDirectory(const QByteArray& path, QString* why) {
    struct stat st {};
    // With lstat a link is judged as itself and so fails the directory test below, wherever it
    // points.
    if (lstat(path.constData(), &st) != 0) {
        if (why) *why = SysError(QString::fromLocal8Bit(path), errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (why) *why = QString::fromLocal8Bit(path) + QStringLiteral(" is not a directory");
        return false;
    }
    if (st.st_uid != getuid()) {
        if (why) *why = QString::fromLocal8Bit(path) + QStringLiteral(" belongs to another user");
        return false;
    }
    // Looks at the group and other bits only: 0700 passes, while 0750 leaves 050 and is refused.
    if (st.st_mode & 077) {
        if (why) *why = QString::fromLocal8Bit(path) + QStringLiteral(" can be entered by other users");
        return false;
    }
    return true;
}

bool FillAddress(const QByteArray& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // An equal length is refused too, so that one zero byte from the memset stays behind the path:
    // with a field of 108 bytes the longest path is 107.
    if (size_t(path.size()) >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

}  // namespace

QString UserRuntimeDirectory(QString* error) {
    // The session's runtime directory; without one in the environment (a
    // start from cron or su) the user's standard one, so that such a start
    // still finds a copy running in the session.
    QByteArray dir;
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) runtime = "/run/user/" + QByteArray::number(qulonglong(getuid()));
    if (runtime.startsWith('/') && IsPrivateDirectory(runtime, nullptr)) {
        dir = runtime + "/vilo3700";
    } else {
        dir = "/tmp/vilo3700-" + QByteArray::number(qulonglong(getuid()));
    }
    // An existing directory is normal from the second start on. Whoever made it, it must still
    // pass the check below.
    if (mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = SysError(QString::fromLocal8Bit(dir), errno);
        return {};
    }
    QString why;
    if (!IsPrivateDirectory(dir, &why)) {
        if (error) *error = why;
        return {};
    }
    return QString::fromLocal8Bit(dir);
}

struct SingleInstance::Impl {
    QString name;
    QString dir;
    QString error;
    int lockFd = -1;
    int listenFd = -1;
    bool locked = false;
    bool activated = false;
    QByteArray socketPath;
    std::function<void()> onActivate;
    // The notifiers are children of the application object, which may be destroyed first. The
    // guarded pointers are then null, and deleting null does nothing.
    QPointer<QSocketNotifier> listenNotifier;

    struct Connection {
        int fd;
        QByteArray data;
        QPointer<QSocketNotifier> notifier;
    };
    std::vector<Connection*> connections;

    // Order matters: a notifier goes before the descriptor it watches is closed, and the socket
    // file goes before the lock is given up. Otherwise the next holder could already have made its
    // own socket at that path, and this copy would remove it.
    ~Impl() {
        for (Connection* c : connections) {
            delete c->notifier.data();
            ::close(c->fd);
            delete c;
        }
        delete listenNotifier.data();
        if (listenFd >= 0) {
            ::close(listenFd);
            // Only the holder of the lock removes the socket it made.
            if (locked) unlink(socketPath.constData());
        }
        if (lockFd >= 0) ::close(lockFd);
    }

    // 1: locked; 0: another copy holds it; -1: failure.
    int TryLock() {
        // The file is opened once and kept open over all tries. The lock belongs to the open
        // descriptor, so the kernel drops it even when the process crashes; the file itself stays
        // in the directory.
        if (lockFd < 0) {
            QByteArray path = (dir + QLatin1Char('/') + name + QStringLiteral(".lock")).toLocal8Bit();
            lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (lockFd < 0) {
                error = SysError(QString::fromLocal8Bit(path), errno);
                return -1;
            }
        }
        if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
            locked = true;
            return 1;
        }
        // An interrupted call counts as held by another copy, so Start simply goes round again.
        if (errno == EWOULDBLOCK || errno == EINTR) return 0;
        error = SysError(QStringLiteral("lock"), errno);
        return -1;
    }

    // Call only with the lock held, since it removes whatever socket file is at the path. Clients
    // can connect and queue up from here on, before anything accepts them.
    bool Listen() {
        sockaddr_un addr;
        if (!FillAddress(socketPath, addr)) {
            error = QStringLiteral("socket path too long: ") + QString::fromLocal8Bit(socketPath);
            return false;
        }
        // A socket left by a copy that died is stale: the lock says nobody
        // else serves it.
        unlink(socketPath.constData());
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd < 0) {
            error = SysError(QStringLiteral("socket"), errno);
            return false;
        }
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd, 16) != 0) {
            error = SysError(QString::fromLocal8Bit(socketPath), errno);
            return false;
        }
        return true;
    }

    // Asks the copy that holds the lock to activate and waits until deadline
    // for its answer. False when nothing listens (yet), when its queue is full
    // or when it closes the connection without an answer (a copy that is
    // ending); the caller tries again while time is left.
    bool Ask(std::chrono::steady_clock::time_point deadline) {
        sockaddr_un addr;
        if (!FillAddress(socketPath, addr)) return false;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        bool answered = false;
        // A local socket connects at once or not at all (EAGAIN: the queue
        // of a copy that does not accept is full).
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, ActivateRequest.constData(), size_t(ActivateRequest.size()), MSG_NOSIGNAL) ==
                ActivateRequest.size()) {
            QByteArray reply;
            for (;;) {
                // The time left is worked out anew on each turn, so interruptions and partial
                // replies do not stretch the total wait.
                pollfd p{fd, POLLIN, 0};
                int r = ::poll(&p, 1, MsUntil(deadline));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                char buf[64];
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (n <= 0) break;
                reply.append(buf, int(n));
                // A stream may deliver the line in pieces, so they are gathered up to the newline.
                // The size limit ends the wait for a peer that sends no newline.
                if (reply.contains('\n') || reply.size() > 256) {
                    answered = reply.startsWith(ActivatedAnswer);
                    break;
                }
            }
        }
        ::close(fd);
        return answered;
    }

    void StartServing() {
        // Once serving has begun, a further call changes nothing here. Without an application
        // object nothing starts, and SetOnActivate has to be called again later.
        if (listenFd < 0 || listenNotifier || !QCoreApplication::instance()) return;
        // Parented to the application so that they go with its event loop.
        listenNotifier = new QSocketNotifier(qintptr(listenFd), QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(listenNotifier.data(), &QSocketNotifier::activated, [this] { Accept(); });
        // Takes the copies that have been waiting since Listen, without waiting for the event
        // loop.
        Accept();
    }

    void Accept() {
        for (;;) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            ucred cred{};
            socklen_t len = sizeof cred;
            // The kernel supplies the peer's user id, so the peer cannot choose it. Another user's
            // connection is closed without an answer.
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
                ::close(fd);
                continue;
            }
            auto* c = new Connection{
                fd, {}, new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, QCoreApplication::instance())};
            connections.push_back(c);
            QObject::connect(c->notifier.data(), &QSocketNotifier::activated, [this, c] { Read(c); });
            // The request may already be there. Read may free the connection, so it must not be
            // used after this call.
            Read(c);
        }
    }

    void Read(Connection* c) {
        char buf[64];
        bool finished = false;
        for (;;) {
            ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
            if (n > 0) {
                c->data.append(buf, int(n));
                if (c->data.contains('\n') || c->data.size() > 256) {
                    finished = true;
                    break;
                }
                continue;
            }
            // Nothing more for now: the connection keeps its data and the notifier calls again.
            // "acti" followed later by "vate\n" thus makes one request.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            finished = true;  // end of stream or an error
            break;
        }
        if (!finished) return;
        bool activate = c->data.startsWith(ActivateRequest);
        std::erase(connections, c);
        if (c->notifier) {
            // The handler may run a nested event loop, where a live notifier would enter Read
            // again for this connection. Deletion is put off because Read may be running from this
            // notifier's own signal.
            c->notifier->setEnabled(false);
            c->notifier->deleteLater();
        }
        if (activate) {
            if (onActivate) {
                // An exception must not pass through Qt's event loop. It is reported, and the
                // asking copy still gets its answer.
                try {
                    onActivate();
                } catch (...) {
                    ReportCurrentException("activation asked by a later start");
                }
            }
            // The socket's buffer is empty: the answer goes in whole.
            ::send(c->fd, ActivatedAnswer.constData(), size_t(ActivatedAnswer.size()), MSG_NOSIGNAL);
        }
        ::close(c->fd);
        delete c;
    }
};

SingleInstance::SingleInstance(const QString& name) : d(std::make_unique<Impl>()) { d->name = name; }

SingleInstance::~SingleInstance() = default;

// Each round tries the lock before asking, so a copy that waits for one that is ending becomes the
// first itself once the lock is free. With waitMs 0 there is still one try of each.
SingleInstance::Result SingleInstance::Start(int waitMs) {
    d->dir = UserRuntimeDirectory(&d->error);
    if (d->dir.isEmpty()) return Result::Failed;
    d->socketPath = (d->dir + QLatin1Char('/') + d->name + QStringLiteral(".sock")).toLocal8Bit();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int r = d->TryLock();
        if (r < 0) return Result::Failed;
        if (r == 1) return d->Listen() ? Result::First : Result::Failed;
        if (d->Ask(deadline)) {
            d->activated = true;
            return Result::Second;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            d->error = QStringLiteral("the copy that holds the lock did not answer within %1 ms").arg(waitMs);
            return Result::NoAnswer;
        }
        // Pauses 50 ms at most, and less near the deadline: with 20 ms left it sleeps 20.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, MsUntil(deadline))));
    }
}

bool SingleInstance::Activated() const { return d->activated; }

QString SingleInstance::ErrorText() const { return d->error; }

QString SingleInstance::Directory() const { return d->dir; }

void SingleInstance::SetOnActivate(std::function<void()> handler) {
    // The handler is stored first, because StartServing can call it before it returns. Later calls
    // just replace it.
    d->onActivate = std::move(handler);
    d->StartServing();
}

}  // namespace platform
