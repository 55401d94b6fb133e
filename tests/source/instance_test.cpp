// The program itself, started twice on one installation.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F>
bool WaitFor(F done, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

// A copy of the example installation with the program file in it, and a
// private home and runtime directory for the user running it.
class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        dir_ = root_.path() + "/install";
        QDir().mkpath(dir_);
        for (const QFileInfo& f : QDir(VILO_DEMO_DIR).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            if (f.fileName() != "vilo3700") QFile::copy(f.absoluteFilePath(), dir_ + "/" + f.fileName());
        program_ = dir_ + "/vilo3700";
        ASSERT_TRUE(QFile::copy(VILO_PROGRAM, program_));
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        runtime_ = root_.path() + "/runtime";
        QDir().mkpath(runtime_);
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(root_.path() + "/home");
    }

    void TearDown() override {
        for (QProcess* p : started_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    // Starts the program with startDir as the current directory.
    QProcess* Start(const QString& startDir) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime_);
        env.insert("HOME", root_.path() + "/home");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(startDir);
        p->start(program_, {});
        started_.push_back(p);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    QString SocketPath() const { return runtime_ + "/vilo3700/vilo3700.sock"; }
    bool Serving() const { return QFileInfo::exists(SocketPath()); }
    // Someone accepts connections on the socket (a stale one refuses them).
    bool Listening() const {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        QByteArray path = SocketPath().toLocal8Bit();
        std::memcpy(addr.sun_path, path.constData(), std::min(size_t(path.size()), sizeof addr.sun_path - 1));
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    // The program's loop serves the socket: a connection that asks nothing
    // is read and closed by the other end.
    bool Answering() const {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        QByteArray path = SocketPath().toLocal8Bit();
        std::memcpy(addr.sun_path, path.constData(), std::min(size_t(path.size()), sizeof addr.sun_path - 1));
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool served = false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::shutdown(fd, SHUT_WR) == 0) {
            pollfd p{fd, POLLIN, 0};
            char c;
            served = ::poll(&p, 1, 200) == 1 && ::recv(fd, &c, 1, 0) == 0;
        }
        ::close(fd);
        return served;
    }

    static bool SaysActivated(QProcess* p, QByteArray& seen) {
        p->waitForReadyRead(50);
        seen += p->readAllStandardError();
        return seen.contains("activated this window");
    }

    QTemporaryDir root_;
    QString dir_, program_, runtime_;
    std::vector<QProcess*> started_;
};

TEST_F(Installation, ASecondStartActivatesTheFirstAndEndsWithExitCodeZero) {
    QProcess* first = Start(dir_);
    ASSERT_TRUE(WaitFor([&] { return Answering(); }));

    // The second copy starts elsewhere; it must leave that directory as it was.
    QString otherStart = root_.path() + "/elsewhere";
    QDir().mkpath(otherStart);
    QProcess* second = Start(otherStart);
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QDir(otherStart).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    QByteArray seen;
    EXPECT_TRUE(WaitFor([&] { return SaysActivated(first, seen); })) << seen.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(Installation, AfterTheFirstCopyDiedTheNextStartRunsOnItsOwn) {
    QProcess* first = Start(dir_);
    ASSERT_TRUE(WaitFor([&] { return Serving(); }));
    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(10000));
    // The dead copy's socket is still there; its lock is not.
    ASSERT_TRUE(Serving());
    ASSERT_FALSE(Listening());

    QProcess* next = Start(dir_);
    // It takes the lock and serves on a socket of its own; a further start
    // then activates it.
    ASSERT_TRUE(WaitFor([&] { return Answering(); }));
    QProcess* third = Start(dir_);
    ASSERT_TRUE(third->waitForFinished(15000));
    EXPECT_EQ(third->exitCode(), 0);
    QByteArray seen;
    EXPECT_TRUE(WaitFor([&] { return SaysActivated(next, seen); })) << seen.toStdString();
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(Installation, ASignalToEndEndsTheProgramThroughItsShutDownWithExitCodeZero) {
    struct Case {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = dir_ + "/vilo3700.ini";
        QFile::remove(ini);
        QProcess* program = Start(dir_);
        ASSERT_TRUE(WaitFor([&] { return Answering(); }));
        ASSERT_EQ(::kill(pid_t(program->processId()), c.signal), 0);
        ASSERT_TRUE(program->waitForFinished(30000));
        // Ended by itself, not by the signal's default action.
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0);
        const QByteArray err = program->readAllStandardError();
        EXPECT_TRUE(err.contains(QByteArray("ended by ") + c.name)) << err.toStdString();
        // The end ran to its last step: the single-instance socket is gone.
        EXPECT_FALSE(Serving());
        const QByteArray log = [&] {
            QFile f(dir_ + "/log.txt");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        EXPECT_TRUE(log.contains(QByteArray("\tvilo3700: ended by ") + c.name + "\r\n")) << log.toStdString();
        // What the forms save as they go at the end is in the settings file.
        const QByteArray settings = [&] {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        EXPECT_TRUE(settings.contains("[Pos]\r\nFormNumerot=")) << settings.toStdString();
    }
}

TEST_F(Installation, AStartWhileTheFirstCopyIsStoppedSaysSoAndFails) {
    QProcess* first = Start(dir_);
    ASSERT_TRUE(WaitFor([&] { return Answering(); }));
    const pid_t firstPid = pid_t(first->processId());
    ASSERT_EQ(::kill(firstPid, SIGSTOP), 0);

    QProcess* second = Start(dir_);
    const bool finished = second->waitForFinished(30000);
    ::kill(firstPid, SIGCONT);
    ASSERT_TRUE(finished);
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second->exitCode(), 0);
    const QByteArray err = second->readAllStandardError();
    EXPECT_TRUE(err.contains("does not answer")) << err.toStdString();
    // The first copy goes on once it runs again.
    EXPECT_TRUE(WaitFor([&] { return Answering(); }));
    EXPECT_EQ(first->state(), QProcess::Running);
}

}  // namespace
