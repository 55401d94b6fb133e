#include "platform/ui/singleinstance.h"
#include "uitest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST(SingleInstance, TheNextStartAfterTheFirstEndedIsFirst) {
    {
        SingleInstance first("restart-test");
        ASSERT_EQ(first.Start(), SingleInstance::Result::First);
    }
    SingleInstance again("restart-test");
    EXPECT_EQ(again.Start(), SingleInstance::Result::First);
}

}  // namespace
