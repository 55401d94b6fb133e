#include "platform/ui/singleinstance.h"
#include "uitest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using namespace platform;

namespace {

// Points XDG_RUNTIME_DIR somewhere else for one test.
class RuntimeDir {
public:
    explicit RuntimeDir(const QString& path) : old_(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", path.toLocal8Bit());
    }
    ~RuntimeDir() { qputenv("XDG_RUNTIME_DIR", old_); }

private:
    QByteArray old_;
};

mode_t ModeOf(const QString& path) {
    struct stat st {};
    lstat(path.toLocal8Bit().constData(), &st);
    return st.st_mode & 0777;
}

TEST(SingleInstance, TheRuntimeDirectoryIsPrivate) {
    QTemporaryDir base;
    ASSERT_EQ(chmod(base.path().toLocal8Bit().constData(), 0700), 0);
    RuntimeDir env(base.path());
    QString error;
    QString dir = UserRuntimeDirectory(&error);
    EXPECT_EQ(dir, base.path() + "/vilo3700") << error.toStdString();
    EXPECT_EQ(ModeOf(dir), 0700u);
    // Made once, found again.
    EXPECT_EQ(UserRuntimeDirectory(), dir);
}

// A start without XDG_RUNTIME_DIR (from cron or su) must find the copy that
// runs in the user's session, so it looks in the user's standard directory.
TEST(SingleInstance, WithoutTheSessionVariableTheUsersStandardDirectoryIsUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "making /run/user/<uid> needs root";
    const QString standard = QStringLiteral("/run/user/%1").arg(getuid());
    const bool made = !QFileInfo::exists(standard);
    if (made) {
        ASSERT_EQ(mkdir(standard.toLocal8Bit().constData(), 0700), 0);
    }
    if (ModeOf(standard) != 0700u) GTEST_SKIP() << "the standard directory is not private here";
    const bool hadOurs = QFileInfo::exists(standard + "/vilo3700");
    {
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(UserRuntimeDirectory(), standard + "/vilo3700");
        qputenv("XDG_RUNTIME_DIR", old);
    }
    if (!hadOurs) rmdir((standard + "/vilo3700").toLocal8Bit().constData());
    if (made) rmdir(standard.toLocal8Bit().constData());
}

TEST(SingleInstance, AnUnsafeRuntimeDirectoryIsRefused) {
    QTemporaryDir base;
    ASSERT_EQ(chmod(base.path().toLocal8Bit().constData(), 0700), 0);
    RuntimeDir env(base.path());
    QString dir = base.path() + "/vilo3700";
    QTemporaryDir elsewhere;

    // A link put in its place.
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir));
    QString error;
    EXPECT_TRUE(UserRuntimeDirectory(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    QFile::remove(dir);

    // A directory other users can enter.
    ASSERT_TRUE(QDir().mkdir(dir));
    ASSERT_EQ(chmod(dir.toLocal8Bit().constData(), 0755), 0);
    error.clear();
    EXPECT_TRUE(UserRuntimeDirectory(&error).isEmpty());
    EXPECT_TRUE(error.contains("other users")) << error.toStdString();

    // A directory of another user (only root can make one to test with).
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(dir.toLocal8Bit().constData(), 0700), 0);
        ASSERT_EQ(chown(dir.toLocal8Bit().constData(), 65534, 65534), 0);
        error.clear();
        EXPECT_TRUE(UserRuntimeDirectory(&error).isEmpty());
        EXPECT_TRUE(error.contains("another user")) << error.toStdString();
    }

    SingleInstance instance("unsafe");
    EXPECT_EQ(instance.Start(0), SingleInstance::Result::Failed);
    EXPECT_FALSE(instance.ErrorText().isEmpty());
}

// A later copy started on another thread while this thread, the first copy's
// user-interface thread, runs its loop.
SingleInstance::Result LaterStart(const QString& name, bool* activated = nullptr) {
    std::atomic<int> result{-1};
    std::atomic<bool> wasActivated{false};
    std::thread later([&] {
        SingleInstance s(name);
        // The wait outlasts any delay of the first copy in these tests.
        result = int(s.Start(60000));
        wasActivated = s.Activated();
    });
    EXPECT_TRUE(ProcessUntil([&] { return result.load() != -1; }, 60000));
    later.join();
    if (activated) *activated = wasActivated.load();
    return SingleInstance::Result(result.load());
}

// A connection to the socket with the request sent; -1 when it fails.
int ConnectAndSend(const QByteArray& socketPath, const QByteArray& request) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(SingleInstance, ALaterCopyAsksTheFirstToActivate) {
    SingleInstance first("activate-test");
    ASSERT_EQ(first.Start(), SingleInstance::Result::First) << first.ErrorText().toStdString();
    int activations = 0;

    // A request made before the first copy serves is answered once it does.
    int early = ConnectAndSend((first.Directory() + "/activate-test.sock").toLocal8Bit(), "activate\n");
    ASSERT_GE(early, 0);
    first.SetOnActivate([&] { ++activations; });
    QByteArray answer;
    ASSERT_TRUE(ProcessUntil([&] {
        char buf[32];
        ssize_t n = ::recv(early, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) answer.append(buf, int(n));
        return n == 0 || answer.endsWith('\n');
    }));
    ::close(early);
    EXPECT_EQ(answer, "activated\n");
    EXPECT_EQ(activations, 1);

    // A later copy gets its answer after the activation.
    bool activated = false;
    EXPECT_EQ(LaterStart("activate-test", &activated), SingleInstance::Result::Second);
    EXPECT_TRUE(activated);
    EXPECT_EQ(activations, 2);
    // Another name is another program.
    SingleInstance other("another-program");
    EXPECT_EQ(other.Start(), SingleInstance::Result::First);
}

// A copy that holds the lock but never answers (stopped, hung) is not taken
// for a running program, however the way to it ends.
TEST(SingleInstance, ACopyThatHoldsTheLockButDoesNotAnswerIsReportedAsSuch) {
    struct Case {
        const char* holder;
        std::function<std::shared_ptr<void>(const QString& name)> hold;
    } cases[] = {
        // Listens, but its user-interface thread never serves (it is this
        // test's thread, which waits in Start).
        {"listens but never serves",
         [](const QString& name) -> std::shared_ptr<void> {
             auto first = std::make_shared<SingleInstance>(name);
             EXPECT_EQ(first->Start(), SingleInstance::Result::First);
             return first;
         }},
        // Holds the lock and has no socket at all.
        {"does not listen",
         [](const QString& name) -> std::shared_ptr<void> {
             const QByteArray path = (UserRuntimeDirectory() + "/" + name + ".lock").toLocal8Bit();
             int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             EXPECT_GE(fd, 0);
             EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
             return std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
         }},
        // Its socket accepts (the kernel queues the connection) but nobody
        // reads: a copy stopped by SIGSTOP.
        {"a stopped copy",
         [](const QString& name) -> std::shared_ptr<void> {
             const QString dir = UserRuntimeDirectory();
             int lockFd =
                 ::open((dir + "/" + name + ".lock").toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             EXPECT_EQ(flock(lockFd, LOCK_EX | LOCK_NB), 0);
             const QByteArray socketPath = (dir + "/" + name + ".sock").toLocal8Bit();
             unlink(socketPath.constData());
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
             int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             EXPECT_EQ(::listen(fd, 16), 0);
             return std::shared_ptr<void>(nullptr, [fd, lockFd](void*) {
                 ::close(fd);
                 ::close(lockFd);
             });
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        const QString name = QStringLiteral("silent-%1").arg(++n);
        std::shared_ptr<void> holder = c.hold(name);
        SingleInstance later(name);
        EXPECT_EQ(later.Start(300), SingleInstance::Result::NoAnswer);
        EXPECT_FALSE(later.Activated());
        EXPECT_TRUE(later.ErrorText().contains("did not answer")) << later.ErrorText().toStdString();
    }
}

// Connects to the socket as another user and sends the activation request;
// answers the child's exit code: 0 the socket closed by the other end, with
// or without the request sent; 2 could not become that user, 3 could not
// connect or send, 4 got an answer.
int RequestAsUser(const QByteArray& socketPath, uid_t uid) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(2);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
        // The first copy may have closed the connection before the request
        // goes out: that is the refusal too.
        if (::send(fd, "activate\n", 9, MSG_NOSIGNAL) != 9) _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 3);
        pollfd p{fd, POLLIN, 0};
        char c;
        if (::poll(&p, 1, 10000) != 1 || ::recv(fd, &c, 1, 0) > 0) _exit(4);
        _exit(0);
    }
    int status = -1;
    // The first copy accepts on this thread's event loop.
    EXPECT_TRUE(ProcessUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, ARequestOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    QTemporaryDir base;
    ASSERT_EQ(chmod(base.path().toLocal8Bit().constData(), 0700), 0);
    RuntimeDir env(base.path());
    SingleInstance first("peer-test");
    ASSERT_EQ(first.Start(), SingleInstance::Result::First) << first.ErrorText().toStdString();
    int activations = 0;
    first.SetOnActivate([&] { ++activations; });

    // Open the way to the socket for a moment, as a mistaken set-up might.
    const QByteArray socketPath = (first.Directory() + "/peer-test.sock").toLocal8Bit();
    for (const QString& d : {base.path(), first.Directory()}) chmod(d.toLocal8Bit().constData(), 0711);
    chmod(socketPath.constData(), 0777);
    int code = RequestAsUser(socketPath, 65534);
    for (const QString& d : {base.path(), first.Directory()}) chmod(d.toLocal8Bit().constData(), 0700);
    ASSERT_EQ(code, 0);
    ProcessFor(100);
    EXPECT_EQ(activations, 0);

    // The same user is still answered.
    EXPECT_EQ(LaterStart("peer-test"), SingleInstance::Result::Second);
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, TheNextStartAfterTheFirstEndedIsFirst) {
    {
        SingleInstance first("restart-test");
        ASSERT_EQ(first.Start(), SingleInstance::Result::First);
    }
    SingleInstance again("restart-test");
    EXPECT_EQ(again.Start(), SingleInstance::Result::First);
}

}  // namespace
