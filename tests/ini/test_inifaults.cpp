// Ini files when the disk fails them: nothing a file held is lost.
#include "platform/ini/inifile.h"
#include "platform/ini/registry.h"
#include "platform/text/atomicfile.h"
#include "platform/text/text.h"
#include "tests/common/atomicfaults.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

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

QStringList EntriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Root reads every file whatever its permissions; for as long as this lives,
// the calling thread is held to them as any user is (the capabilities that
// override them are off in its effective set).
class HeldToPermissions {
public:
    HeldToPermissions() {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = ::syscall(SYS_capset, &header_, held) == 0;
    }
    ~HeldToPermissions() {
        if (active_) (void)::syscall(SYS_capset, &header_, saved_);
    }
    HeldToPermissions(const HeldToPermissions&) = delete;
    HeldToPermissions& operator=(const HeldToPermissions&) = delete;
    bool Holds() const { return active_ || ::geteuid() != 0; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

void SetMode(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

using testfiles::kStepFaults;
using testfiles::StepFault;

class IniFaults : public ::testing::Test {
protected:
    void TearDown() override {
        SetAtomicFaultHook({});
        SetRegistryFile(RegistryScope::User, {});
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(IniFaults, AFailureAtEveryStepLeavesTheOldOrTheNewFileAndKeepsTheChange) {
    for (const StepFault& f : kStepFaults) {
        const QString sub = Path(f.what);
        const QString path = sub + "/line.ini";
        WriteBytes(path, "[A]\r\nx=1\r\n");
        IniFile ini(path);
        SetAtomicFaultHook(
            [f](AtomicStep step, const QString&, const QString&) { return step == f.step ? f.error : 0; });
        EXPECT_FALSE(ini.WriteString("A", "y", "2")) << f.what;
        SetAtomicFaultHook({});
        EXPECT_TRUE(ini.LastError().contains("line.ini") && ini.LastError().contains(SystemErrorText(f.error)))
            << f.what << ": " << ini.LastError().toStdString();
        EXPECT_EQ(ReadBytes(path), f.newFileInPlace ? "[A]\r\nx=1\r\ny=2\r\n" : "[A]\r\nx=1\r\n") << f.what;
        EXPECT_EQ(EntriesOf(sub), QStringList{"line.ini"}) << f.what;
        // The change stayed in the document and goes with the next write.
        EXPECT_EQ(ini.ReadString("A", "y", ""), "2") << f.what;
        EXPECT_TRUE(ini.WriteString("A", "z", "3")) << f.what;
        EXPECT_EQ(ReadBytes(path), "[A]\r\nx=1\r\ny=2\r\nz=3\r\n") << f.what;
    }
}

// A file that is there but cannot be read reads as empty, and no change is
// let through: writing the new key alone would replace every key it holds.
TEST_F(IniFaults, AnUnreadableFileIsNeverReplacedByAWrite) {
    struct Writer {
        const char* what;
        std::function<bool(const QString& path, QString* error)> change;
    } writers[] = {
        {"write-through",
         [](const QString& p, QString* e) {
             IniFile ini(p);
             const bool ok = ini.WriteString("S", "new", "3");
             *e = ini.LastError();
             return ok;
         }},
        {"write-behind",
         [](const QString& p, QString* e) {
             IniFile ini(p);
             ini.SetWriteThrough(false);
             const bool ok = ini.WriteString("S", "new", "3");
             *e = ini.LastError();
             return ok;
         }},
        {"delete a key",
         [](const QString& p, QString* e) {
             IniFile ini(p);
             const bool ok = ini.DeleteKey("S", "kept");
             *e = ini.LastError();
             return ok;
         }},
        {"erase a section",
         [](const QString& p, QString* e) {
             IniFile ini(p);
             const bool ok = ini.EraseSection("S");
             *e = ini.LastError();
             return ok;
         }},
        {"registry key",
         [](const QString& p, QString* e) {
             SetRegistryFile(RegistryScope::User, p);
             RegistryIniFile key(RegistryRoot::CurrentUser, "S");
             const bool ok = key.WriteString("", "new", "3");
             *e = key.LastError();
             return ok;
         }},
    };
    const QByteArray content = "[S]\r\nkept=1\r\nother=2\r\n";
    for (const Writer& w : writers) {
        const QString path = Path(QStringLiteral("%1.ini").arg(w.what));
        WriteBytes(path, content);
        SetMode(path, 0200);  // writable, so nothing else would stop the replace
        {
            HeldToPermissions held;
            ASSERT_TRUE(held.Holds());
            EXPECT_EQ(IniFile(path).ReadString("S", "kept", "default"), "default") << w.what;
            QString error;
            EXPECT_FALSE(w.change(path, &error)) << w.what;
            EXPECT_TRUE(error.contains(QFileInfo(path).fileName()) && error.contains(SystemErrorText(EACCES)))
                << w.what << ": " << error.toStdString();
            EXPECT_EQ(FailuresAbout(QFileInfo(path).fileName()), QStringList{})
                << w.what;  // nothing was left to write either
        }
        SetMode(path, 0600);
        EXPECT_EQ(ReadBytes(path), content) << w.what;
        // Readable again: read and written as usual, every key kept.
        IniFile ini(path);
        EXPECT_EQ(ini.ReadString("S", "kept", "default"), "1") << w.what;
        EXPECT_TRUE(ini.WriteString("S", "new", "3")) << w.what;
        EXPECT_EQ(ReadBytes(path), "[S]\r\nkept=1\r\nother=2\r\nnew=3\r\n") << w.what;
    }
}

TEST_F(IniFaults, ASaveKilledInAnEarlierRunLeavesNothingOnceTheFileIsRead) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    int status = 0;
    ::waitpid(gone, &status, 0);
    WriteBytes(Path("prog.ini"), "[S]\r\nk=1\r\n");
    const QString leftover = Path(QStringLiteral(".prog.ini.%1-0.tmp").arg(gone));
    WriteBytes(leftover, "[S]\r\nk=");
    IniFile ini(Path("prog.ini"));
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    ASSERT_TRUE(WaitForIniWriteBehind(30000));  // the background thread removes it
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"prog.ini"});
}
