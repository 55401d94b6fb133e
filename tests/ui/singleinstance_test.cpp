#include "platform/ui/singleinstance.h"
#include "uitest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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

TEST(SingleInstance, ALaterCopyAsksTheFirstToActivate) {
    SingleInstance first("activate-test");
    ASSERT_EQ(first.Start(), SingleInstance::Result::First) << first.ErrorText().toStdString();
    int activations = 0;

    // A copy that asks before the first one serves is answered once it does.
    {
        SingleInstance second("activate-test");
        EXPECT_EQ(second.Start(), SingleInstance::Result::Second);
        EXPECT_TRUE(second.Activated());
    }
    first.SetOnActivate([&] { ++activations; });
    ASSERT_TRUE(ProcessUntil([&] { return activations == 1; }));

    SingleInstance third("activate-test");
    EXPECT_EQ(third.Start(), SingleInstance::Result::Second);
    ASSERT_TRUE(ProcessUntil([&] { return activations == 2; }));
    // Another name is another program.
    SingleInstance other("another-program");
    EXPECT_EQ(other.Start(), SingleInstance::Result::First);
}

// Connects to the socket as another user and sends the activation request;
// answers the child's exit code: 0 sent and the socket closed by the other
// end, 2 could not become that user, 3 could not connect or send.
int RequestAsUser(const QByteArray& socketPath, uid_t uid) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(2);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
        if (::send(fd, "activate\n", 9, MSG_NOSIGNAL) != 9) _exit(3);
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
    SingleInstance second("peer-test");
    EXPECT_EQ(second.Start(), SingleInstance::Result::Second);
    EXPECT_TRUE(ProcessUntil([&] { return activations == 1; }));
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
