// Write-behind ini files: changes are in the shared document at once and
// reach the disk from the background writer, which holds no lock that
// readers or writers need.
#include "platform/ini/inifile.h"
#include "platform/ini/registry.h"
#include "platform/text/atomicfile.h"
#include "platform/text/text.h"

#include "tests/common/atomicfaults.h"
#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

using testfiles::DiskGate;
using testfiles::FinishesWithoutWaiting;
using testfiles::kWatchdogMs;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

// The failures of FlushIniFiles about one file: a failure that an earlier
// test left (its directory gone) is retried by every flush of the process.
QStringList FailuresAbout(const QString& fileName) {
    QStringList out;
    for (const QString& e : FlushIniFiles())
        if (e.contains(fileName)) out << e;
    return out;
}

class WriteBehind : public ::testing::Test {
protected:
    void TearDown() override {
        SetAtomicFaultHook({});
        SetIniWriteBehindDelay(kIniWriteBehindDelayMs);
        (void)FlushIniFiles();
    }
    QString Path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(WriteBehind, ChangesAreSeenAtOnceAndReachTheDiskWithinAMoment) {
    IniFile w(Path("behind.ini"));
    w.SetWriteThrough(false);
    ASSERT_TRUE(w.WriteString("Counters", "Sheets", "12"));
    QString seen;
    std::thread([&] { seen = IniFile(Path("behind.ini")).ReadString("counters", "sheets", "none"); }).join();
    EXPECT_EQ(seen, "12");
    ASSERT_TRUE(WaitForIniWriteBehind(kWatchdogMs));
    EXPECT_EQ(ReadBytes(Path("behind.ini")), "[Counters]\r\nSheets=12\r\n");

    // The registry stand-in the same way, its directory made at the write.
    SetRegistryFile(RegistryScope::User, Path("reg/user.ini"));
    {
        RegistryIniFile key(RegistryRoot::CurrentUser, "Software\\Vilo");
        key.SetWriteThrough(false);
        ASSERT_TRUE(key.WriteString("Main", "Speed", "7"));
        EXPECT_EQ(RegistryIniFile(RegistryRoot::CurrentUser, "Software\\Vilo").ReadString("Main", "Speed", ""), "7");
        ASSERT_TRUE(WaitForIniWriteBehind(kWatchdogMs));
        EXPECT_EQ(ReadBytes(Path("reg/user.ini")), "[Software\\Vilo\\Main]\r\nSpeed=\"7\"\r\n");
    }
    SetRegistryFile(RegistryScope::User, {});
}

// While a write of the file is on its way to the disk (held here at its
// first step), readers and write-behind writers of every thread go on; a
// change made meanwhile is written after it.
TEST_F(WriteBehind, NoLockThatReadersNeedIsHeldThroughADiskWrite) {
    struct Case {
        const char* who;
        bool background;  // else UpdateFile on another thread
    } cases[] = {{"background writer", true}, {"UpdateFile", false}};
    for (const Case& c : cases) {
        const QString path = Path(c.background ? "held-bg.ini" : "held-update.ini");
        IniFile w(path);
        w.SetWriteThrough(false);
        IniFile other(path);
        other.SetWriteThrough(false);
        std::thread updater;
        {
            DiskGate gate(path);
            ASSERT_TRUE(w.WriteString("S", "first", "1"));
            if (!c.background) updater = std::thread([path] { (void)IniFile(path).UpdateFile(); });
            ASSERT_TRUE(gate.WaitEntered()) << c.who;
            QString read;
            EXPECT_TRUE(FinishesWithoutWaiting([&] {
                read = IniFile(path).ReadString("S", "first", "");
                other.WriteString("S", "during", "2");
            })) << c.who;
            EXPECT_EQ(read, "1") << c.who;
        }
        if (updater.joinable()) updater.join();
        // Written by the background writer, not by a freed object.
        ASSERT_TRUE(WaitForIniWriteBehind(kWatchdogMs));
        EXPECT_EQ(ReadBytes(path), "[S]\r\nfirst=1\r\nduring=2\r\n") << c.who;
    }
}

TEST_F(WriteBehind, AFailedBackgroundWriteKeepsTheChangesForTheNextFlush) {
    const QString path = Path("keep.ini");
    WriteBytes(path, "[S]\r\nold=1\r\n");
    IniFile w(path);
    w.SetWriteThrough(false);
    SetAtomicFaultHook(
        [](AtomicStep step, const QString&, const QString&) { return step == AtomicStep::Write ? EIO : 0; });
    ASSERT_TRUE(w.WriteString("S", "new", "2"));  // the failure comes later, from the background
    ASSERT_TRUE(WaitForIniWriteBehind(kWatchdogMs));
    EXPECT_EQ(ReadBytes(path), "[S]\r\nold=1\r\n");
    const QString error = w.TakeWriteBehindError();
    EXPECT_TRUE(error.contains("keep.ini") && error.contains(SystemErrorText(EIO))) << error.toStdString();
    EXPECT_EQ(w.TakeWriteBehindError(), "");  // told once
    EXPECT_EQ(IniFile(path).ReadString("S", "new", ""), "2");

    // The flush at the end tries it again and says what failed.
    const QStringList failed = FailuresAbout("keep.ini");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.front().contains("keep.ini"));
    EXPECT_EQ(w.TakeWriteBehindError(), "");  // the caller of the flush was told
    SetAtomicFaultHook({});
    EXPECT_EQ(FailuresAbout("keep.ini"), QStringList{});
    EXPECT_EQ(ReadBytes(path), "[S]\r\nold=1\r\nnew=2\r\n");
}

TEST_F(WriteBehind, ManyThreadsWritingAndReadingKeepEveryKey) {
    const QString path = Path("many.ini");
    SetIniWriteBehindDelay(1);  // background writes all the time, between the changes
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([path, t] {
            IniFile w(path);
            w.SetWriteThrough(false);
            for (int i = 0; i < 40; ++i) {
                w.WriteInteger(QStringLiteral("T%1").arg(t), QStringLiteral("K%1").arg(i), i);
                (void)w.ReadInteger(QStringLiteral("T%1").arg((t + 1) % 6), QStringLiteral("K%1").arg(i), -1);
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(WaitForIniWriteBehind(kWatchdogMs));
    EXPECT_EQ(FailuresAbout("many.ini"), QStringList{});
    ReleaseUnusedIniDocuments();  // read from the disk again
    IniFile d(path);
    ASSERT_EQ(d.ReadSections().size(), 6);
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(d.ReadInteger(QStringLiteral("T%1").arg(t), QStringLiteral("K%1").arg(i), -1), i)
                << t << "/" << i;
}
