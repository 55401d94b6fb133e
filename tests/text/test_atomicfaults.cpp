// The atomic replace when a step fails, and the temporary files that
// interrupted replaces leave behind.
#include "platform/text/atomicfile.h"
#include "platform/text/text.h"
#include "tests/common/atomicfaults.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

using testfiles::ReadBytes;
using testfiles::WriteBytes;

QStringList EntriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

using testfiles::kStepFaults;
using testfiles::StepFault;

void FailAt(const StepFault& f) {
    SetAtomicFaultHook([f](AtomicStep step, const QString&, const QString&) { return step == f.step ? f.error : 0; });
}

// A process id that names no running process: a child that has ended and
// been reaped.
pid_t EndedProcessId() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

class AtomicFaults : public ::testing::Test {
protected:
    void TearDown() override {
        SetAtomicFaultHook({});
        SetAtomicWriteHook({});
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

// Every writer of whole files: after a failure at any step the file is the
// old one or the new one, whole, the failure is reported with the system's
// reason, and no temporary file is left.
TEST_F(AtomicFaults, EveryWriterLeavesTheOldOrTheNewFileAndReportsTheFailure) {
    struct Writer {
        const char* what;
        std::function<bool(const QString& path, QString* error)> write;
        QByteArray written;
    } writers[] = {
        {"bytes", [](const QString& p, QString* e) { return WriteFileAtomic(p, "new\r\ncontent\r\n", e); },
         "new\r\ncontent\r\n"},
        {"text", [](const QString& p, QString* e) { return WriteTextFile(p, u"new\ncontent\u00E4"_qs, e); },
         "new\r\ncontent\xE4"},
        {"lines",
         [](const QString& p, QString* e) {
             return WriteTextLines(p, {u"new"_qs, u"content"_qs}, e);
         },
         "new\r\ncontent\r\n"},
    };
    const QByteArray old = "old content, a little longer than the new one\r\n";
    for (const Writer& w : writers) {
        for (const StepFault& f : kStepFaults) {
            const QString path = Path("file.txt");
            WriteBytes(path, old);
            FailAt(f);
            QString error;
            EXPECT_FALSE(w.write(path, &error)) << w.what << " / " << f.what;
            SetAtomicFaultHook({});
            EXPECT_EQ(ReadBytes(path), f.newFileInPlace ? w.written : old) << w.what << " / " << f.what;
            EXPECT_TRUE(error.contains("file.txt")) << error.toStdString();
            EXPECT_TRUE(error.contains(SystemErrorText(f.error)))
                << w.what << " / " << f.what << ": " << error.toStdString();
            EXPECT_EQ(EntriesOf(dir.path()), QStringList{"file.txt"}) << w.what << " / " << f.what;
        }
    }
}

TEST_F(AtomicFaults, AFailureAtEveryStepOfANewFileLeavesNoFile) {
    for (const StepFault& f : kStepFaults) {
        if (f.newFileInPlace) continue;
        FailAt(f);
        EXPECT_FALSE(WriteFileAtomic(Path("new.txt"), "x")) << f.what;
        EXPECT_EQ(EntriesOf(dir.path()), QStringList{}) << f.what;
    }
}

TEST_F(AtomicFaults, ASaveSucceedsWithALeftoverTemporaryFileOfTheSameNameInTheWay) {
    const QString path = Path("orders.xml");
    ASSERT_TRUE(WriteFileAtomic(path, "old"));
    // A process of this id before a restart left exactly the name this save
    // picks first.
    QString inTheWay;
    SetAtomicFaultHook([&](AtomicStep step, const QString&, const QString& temp) {
        if (step == AtomicStep::Open && inTheWay.isEmpty()) {
            inTheWay = temp;
            WriteBytes(temp, "half a datapacket");
        }
        return 0;
    });
    QString error;
    EXPECT_TRUE(WriteFileAtomic(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(path), "new");
    ASSERT_FALSE(inTheWay.isEmpty());
    EXPECT_EQ(ReadBytes(inTheWay), "half a datapacket");  // not overwritten
    SetAtomicFaultHook({});
    // The next save of the file takes the leftover away.
    ASSERT_TRUE(WriteFileAtomic(path, "newer"));
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"orders.xml"});
}

TEST_F(AtomicFaults, LeftoversOfEndedWritersGoAtTheNextSaveOthersStay) {
    const QByteArray gone = QByteArray::number(EndedProcessId());
    const QByteArray self = QByteArray::number(::getpid());
    const QByteArray running = QByteArray::number(::getppid());
    struct Case {
        QByteArray name;
        bool removed;
    } cases[] = {
        {".data.xml." + gone + "-0.tmp", true},  // the writer was killed
        {".data.xml." + gone + "-k3x9.tmp", true},
        {".data.xml." + self + "-7.tmp", true},      // this id, but not this process's write
        {".data.xml." + running + "-1.tmp", false},  // a running process may still be writing it
        {".other.xml." + gone + "-0.tmp", false},    // another file's, for its own next save
        {".data.xml.tmp", false},                    // no writer's name
        {".data.xml.x" + gone + "-0.tmp", false},
        {".data.xml." + gone + "-0.tmp.bak", false},
        {"data.xml." + gone + "-0.tmp", false},
    };
    for (const Case& c : cases) WriteBytes(Path(QString::fromLatin1(c.name)), "left");
    ASSERT_TRUE(WriteFileAtomic(Path("data.xml"), "saved"));
    const QStringList left = EntriesOf(dir.path());
    for (const Case& c : cases) EXPECT_EQ(!left.contains(QString::fromLatin1(c.name)), c.removed) << c.name.data();
    EXPECT_TRUE(left.contains("data.xml"));
}

// The temporary file of a write in progress in this process is never taken
// for a leftover by another write of the same file.
TEST_F(AtomicFaults, AWriteInProgressIsNoLeftover) {
    const QString path = Path("shared.ini");
    bool inner = false;
    QString innerError;
    SetAtomicWriteHook([&](const QString&, const QString&) {
        if (!inner) {
            inner = true;
            EXPECT_TRUE(WriteFileAtomic(path, "inner", &innerError)) << innerError.toStdString();
        }
        return true;
    });
    ASSERT_TRUE(WriteFileAtomic(path, "outer"));
    EXPECT_TRUE(inner);
    EXPECT_EQ(ReadBytes(path), "outer");
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"shared.ini"});
}

TEST_F(AtomicFaults, ReadingTellsAMissingFileFromOneThatCannotBeRead) {
    WriteBytes(Path("there.txt"), "x");
    ASSERT_TRUE(QDir().mkpath(Path("adir")));
    struct Case {
        const char* name;
        int err;
    } cases[] = {{"there.txt", 0}, {"missing.txt", ENOENT}, {"adir", EISDIR}, {"there.txt/below", ENOTDIR}};
    for (const Case& c : cases) {
        QByteArray bytes;
        QString error;
        int err = -1;
        EXPECT_EQ(ReadFileBytes(Path(c.name), &bytes, &error, &err), c.err == 0) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        if (c.err != 0) {
            EXPECT_TRUE(error.contains(SystemErrorText(c.err))) << error.toStdString();
        }
    }
}
