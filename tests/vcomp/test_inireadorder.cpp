#include "vcomp/settings/vIniReadOrder.h"

#include "platform/ini/inifile.h"
#include "platform/ini/registry.h"
#include "platform/kernel/report.h"
#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"

#include "tests/common/atomicfaults.h"
#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using testfiles::DiskGate;
using testfiles::FinishesWithoutWaiting;
using testfiles::kWatchdogMs;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

// A program directory, a start directory (current while the store is made)
// and the two registry files, all in one temporary directory.
class ReadOrder : public ::testing::Test {
protected:
    void SetUp() override {
        inst = std::make_unique<testfiles::TempInstallation>("prog", "start");
        root = inst->root;
        prog = inst->prog;
        start = inst->start;
        SetWriteErrorQuestion([this](const QString& text) {
            std::lock_guard g(questionLock);
            questions << text;
            askedOn.push_back(std::this_thread::get_id());
            return answerStop;
        });
    }
    void TearDown() override {
        DoneGlobalReadOrder();
        SetWriteErrorQuestion({});
        platform::SetAtomicFaultHook({});
        inst.reset();
    }
    void SetProgram(const QString& exeName) { inst->SetProgram(exeName); }
    // Location texts of an order with the temporary root as "~" and '/' between parts.
    // One text, so that a failure prints readably.
    std::string NamesOf(TIniReadOrder& store, const QString& order) {
        TOneReadOrder* o = store.GetOrder(order);
        if (!o) return "<none>";
        QStringList out;
        for (QString n : o->Names) out << n.replace('\\', '/').replace(root, "~");
        return out.join(" ; ").toStdString();
    }

    std::unique_ptr<testfiles::TempInstallation> inst;
    QString root, prog, start;
    std::mutex questionLock;
    QStringList questions;
    std::vector<std::thread::id> askedOn;
    bool answerStop = false;
};

}  // namespace

TEST_F(ReadOrder, IniFileNameRules) {
    WriteBytes(start + "/Local.INI", "");
    WriteBytes(start + "/vilo3700.sec", "");
    struct Case {
        const char* name;
        const char* ext;
        QString result;  // "~" is the temporary root
    } cases[] = {
        {"", ".ini", "~/prog/vilo3700.ini"},   // the program's own ini file
        {".sec", "", "~/start/vilo3700.sec"},  // extension only; found in the current directory
        {".prg", ".ini", "~/prog/vilo3700.prg"},
        {"-", ".ini", ""},  // no storage
        {"buttons", ".btn", "~/prog/buttons.btn"},
        {"servip.prg", ".ini", "~/prog/servip.prg"},  // an extension of its own is kept
        {"local", ".ini", "~/start/local.ini"},       // exists there under another case
        {"sub\\noext", ".ini", "sub\\noext"},         // with a path: as given, even without extension
        {"/abs/x.ctr", ".ini", "/abs/x.ctr"},
        {".\\x", ".ini", ".\\x"},
    };
    for (const Case& c : cases) {
        QString got = IniFileName(c.name, c.ext);
        got.replace(root, "~");
        EXPECT_EQ(got, c.result) << '"' << c.name << "\" \"" << c.ext << '"';
    }
    SetProgram("vilo3700.exe");
    EXPECT_EQ(IniFileName("", ".ini"), prog + "/vilo3700.ini");
}

TEST_F(ReadOrder, DefaultOrderIsTheProgramsOwnIniWhateverItsName) {
    // A name shorter than six characters is still one file, never location letters.
    struct Case {
        const char* exe;
        bool inStart;
        const char* names;
    } cases[] = {
        {"v3", false, "~/prog/v3.ini"},
        {"v3", true, "~/start/v3.ini"},
        {"uimIG", false, "~/prog/uimIG.ini"},
        {"vilo3700", false, "~/prog/vilo3700.ini"},
        {"vilo3700", true, "~/start/vilo3700.ini"},
    };
    for (const Case& c : cases) {
        SetProgram(c.exe);
        const QString local = start + "/" + c.exe + ".ini";
        QFile::remove(local);
        if (c.inStart) WriteBytes(local, "");
        TIniReadOrder store;
        UseProgramIniAsDefaultOrder(store);
        EXPECT_EQ(NamesOf(store, "U"), c.names) << c.exe << " " << c.inStart;
        EXPECT_EQ(NamesOf(store, ""), c.names) << c.exe << " (empty order name)";
    }
}

TEST_F(ReadOrder, BuiltInOrdersAndLocationFlags) {
    TIniReadOrder store;
    // Before the default order is redefined: U is the four-place order; the
    // start-directory ini has "|n" and is missing, the keys do not exist yet.
    EXPECT_EQ(NamesOf(store, "U"),
              "HKEY_CURRENT_USER/software/Vilo/vilo3700 ; HKEY_LOCAL_MACHINE/software/Vilo/vilo3700 ; "
              "~/prog/vilo3700.ini");
    EXPECT_EQ(NamesOf(store, "G"), "~/prog/vilo3700.ini");
    EXPECT_EQ(NamesOf(store, "-"), "<none>");

    WriteBytes(start + "/vilo3700.ini", "[S]\r\nk=local\r\n");
    store.Reset();
    EXPECT_EQ(NamesOf(store, "L"),
              "~/start/vilo3700.ini|n ; HKEY_LOCAL_MACHINE/software/Vilo/vilo3700 ; ~/prog/vilo3700.ini");

    // Registry keys marked "|n" take part only when they exist.
    store.SetVar("R", "HKCU\\Software\\Other|n;HKLM/Software//Other|n;%PROGDIR%\\p.ini|r");
    EXPECT_EQ(NamesOf(store, "R"), "~/prog/p.ini|r");
    platform::RegistryIniFile(platform::RegistryRoot::LocalMachine, "Software\\Other").CreateKey();
    store.Reset();
    EXPECT_EQ(NamesOf(store, "R"), "HKLM/Software/Other|n ; ~/prog/p.ini|r");
}

TEST_F(ReadOrder, ReadingTakesTheFirstLocationHoldingTheKey) {
    WriteBytes(start + "/first.ini", "[S]\r\nboth=first\r\nabsent=\xA7\r\n");
    WriteBytes(prog + "/second.ini", "[S]\r\nboth=second\r\nonly2=two\r\nabsent=found later\r\nmarked=\xA7\r\n");
    TIniReadOrder store;
    store.SetVar("T", "%LOCALDIR%\\first.ini|n;%PROGDIR%\\second.ini");
    struct Case {
        const char* order;
        const char* key;
        QString value;
    } cases[] = {
        {"T", "both", "first"}, {"T", "only2", "two"}, {"T", "absent", "found later"},  // "§" counts as absent
        {"T", "marked", "def"}, {"T", "none", "def"},  {"-", "both", "def"},           {"T", "", "def"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.ReadString(c.order, "S", c.key, "def"), c.value) << c.order << "/" << c.key;
    EXPECT_EQ(store.ReadString("T", "", "both", "def"), "def");
}

TEST_F(ReadOrder, WritingGoesToTheFirstLocationOrToAll) {
    WriteBytes(prog + "/ro.ini", "[S]\r\nk=kept\r\n");
    TIniReadOrder store;
    store.SetVar("T", "%LOCALDIR%\\a.ini;%PROGDIR%\\b.ini");
    store.SetVar("O", "%PROGDIR%\\ro.ini|r;%PROGDIR%\\b.ini");
    store.WriteString("T", "S", "k", "one");
    store.Flush();
    EXPECT_EQ(ReadBytes(start + "/a.ini"), "[S]\r\nk=one\r\n");
    EXPECT_EQ(ReadBytes(prog + "/b.ini"), "<missing>");
    store.SetWriteAll(true);
    store.WriteString("T", "S", "k", "all");
    store.Flush();
    EXPECT_EQ(ReadBytes(start + "/a.ini"), "[S]\r\nk=all\r\n");
    EXPECT_EQ(ReadBytes(prog + "/b.ini"), "[S]\r\nk=all\r\n");
    store.WriteString("O", "S", "k", "changed");  // the read-only file is skipped, no error
    store.Flush();
    EXPECT_EQ(ReadBytes(prog + "/ro.ini"), "[S]\r\nk=kept\r\n");
    EXPECT_EQ(ReadBytes(prog + "/b.ini"), "[S]\r\nk=changed\r\n");
    store.WriteString("-", "S", "k", "nowhere");
    store.WriteString("T", "S", "", "nowhere");
    store.Flush();
    EXPECT_EQ(ReadBytes(prog + "/b.ini"), "[S]\r\nk=changed\r\n");
    EXPECT_TRUE(questions.isEmpty());

    // A registry location: its key is made at the first write.
    store.WriteString("u", "Main", "Speed", " 12 ");
    EXPECT_EQ(store.ReadString("u", "Main", "Speed", ""), " 12 ");
    EXPECT_TRUE(platform::RegistryIniFile(platform::RegistryRoot::CurrentUser, "software\\Vilo\\vilo3700").KeyExists());
}

TEST_F(ReadOrder, AFailingWriteAsksAndReports) {
    WriteBytes(root + "/blocker", "a file where a directory should be");
    TIniReadOrder store;
    store.SetVar("T", "%PROGDIR%\\..\\blocker\\x.ini;%PROGDIR%\\ok.ini");
    store.SetWriteAll(true);
    int reported = 0;
    store.OnWriteError = [&](TIniReadOrder* sender) {
        EXPECT_EQ(sender, &store);
        ++reported;
    };
    struct Step {
        bool answerStop;
        int questionsAfter;
        bool stoppedAfter;
    } steps[] = {
        {false, 1, false},  // Cancel: keep showing
        {true, 2, true},    // Yes to All: stop showing
        {false, 2, true},   // no more questions
    };
    int n = 0;
    for (const Step& s : steps) {
        answerStop = s.answerStop;
        store.WriteString("T", "S", "k", QString::number(++n));
        store.Flush();
        EXPECT_EQ(questions.size(), s.questionsAfter) << n;
        EXPECT_EQ(bool(store.StopShowingErrors), s.stoppedAfter) << n;
        EXPECT_EQ(reported, n);
        // The loop goes on after the failure.
        EXPECT_EQ(ReadBytes(prog + "/ok.ini"), "[S]\r\nk=" + QByteArray::number(n) + "\r\n");
    }
    EXPECT_TRUE(store.LastErrorMessage().contains("x.ini")) << store.LastErrorMessage().toStdString();
    EXPECT_EQ(questions.front(), store.LastErrorMessage() + "\nStop showing errors?");
}

TEST_F(ReadOrder, ARedefinedMacroRebuildsTheOrders) {
    TIniReadOrder store;
    store.SetVar("T", "%PROGDIR%\\one.ini");
    EXPECT_EQ(NamesOf(store, "T"), "~/prog/one.ini");
    store.SetVar("%PROGNAME%", "other");
    EXPECT_EQ(NamesOf(store, "G"), "~/prog/other.ini");
    store.SetVar("T", "%PROGDIR%\\two.ini");
    EXPECT_EQ(NamesOf(store, "T"), "~/prog/two.ini");
    store.SetVar("%SUBKEY%", "Line2");
    EXPECT_EQ(NamesOf(store, "p").substr(0, 43), "HKEY_CURRENT_USER/software/Vilo/other/Line2");
}

TEST_F(ReadOrder, ViniIniSetsWriteAllAndRedefinesMacros) {
    WriteBytes(start + "/vini.ini",
               "[IniReadOrder]\r\n"
               "WriteAll=1\r\n"
               "[IniReadOrderVars]\r\n"
               "%COMPANY%=Acme\r\n"
               "\"%SUBKEY%=Shift2\r\n"  // a leading quote of the name is dropped
               "U=G\r\n"                // overridden: the default order is the program's ini
               "X=%LOCALDIR%\\x.ini;%PROGDIR%\\x.ini\r\n");
    InitGlobalReadOrder();
    ASSERT_NE(GlobalReadOrder, nullptr);
    EXPECT_TRUE(GlobalReadOrder->WriteAll());
    EXPECT_EQ(NamesOf(*GlobalReadOrder, "P"),
              "HKEY_CURRENT_USER/software/Acme/vilo3700/Shift2 ; HKEY_LOCAL_MACHINE/software/Acme/vilo3700 ; "
              "~/prog/vilo3700.ini");
    EXPECT_EQ(NamesOf(*GlobalReadOrder, "U"), "~/prog/vilo3700.ini");
    IniReadOrderWrite("X", "S", "n", "42");
    GlobalReadOrder->Flush();
    EXPECT_EQ(ReadBytes(start + "/x.ini"), "[S]\r\nn=42\r\n");
    EXPECT_EQ(ReadBytes(prog + "/x.ini"), "[S]\r\nn=42\r\n");
    EXPECT_EQ(IniReadOrderInteger("X", "S", "n", -1), 42);
    IniReadOrderWrite("X", "S", "n", "4x");
    EXPECT_EQ(IniReadOrderInteger("X", "S", "n", -1), -1);

    // A second store takes the program's company name.
    TIniReadOrder second;
    EXPECT_EQ(second.Vars().GetValue("%COMPANY%"), "Acme");
}

TEST_F(ReadOrder, WithNoSettingsFilesTheDefaultOrderCreatesTheProgramIni) {
    QDir().rmdir(prog);  // not even the directory
    IniReadOrderWrite("", "FormV3700", "Counter", "17");
    EXPECT_EQ(IniReadOrderString("U", "formv3700", "COUNTER", ""), "17");
    EXPECT_EQ(IniReadOrderString("-", "FormV3700", "Counter", "def"), "def");
    DoneGlobalReadOrder();  // the end of the program writes what is left
    EXPECT_EQ(ReadBytes(prog + "/vilo3700.ini"), "[FormV3700]\r\nCounter=17\r\n");
}

TEST_F(ReadOrder, DisabledStoreAnswersDefaultsAndWritesNothing) {
    TIniReadOrder store;
    store.SetVar("T", "%PROGDIR%\\t.ini");
    store.WriteString("T", "S", "k", "v");
    ReadOrderDisabled = true;
    store.WriteString("T", "S", "k", "changed");
    EXPECT_EQ(store.ReadString("T", "S", "k", "def"), "def");
    ReadOrderDisabled = false;
    EXPECT_EQ(store.ReadString("T", "S", "k", "def"), "v");
}

TEST(RegistryRoots, NamesAtTheStartOfTheKeyPath) {
    using platform::RegistryRoot;
    struct Case {
        const char* location;
        RegistryRoot root;
        const char* path;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\software\\Vilo", RegistryRoot::LocalMachine, "software\\Vilo"},
        {"\\HKLM\\a", RegistryRoot::LocalMachine, "a"},
        {"Machine\\a", RegistryRoot::LocalMachine, "a"},
        {"HKCR\\a", RegistryRoot::ClassesRoot, "a"},
        {"User\\a", RegistryRoot::CurrentUser, "a"},
        {"HKU\\a", RegistryRoot::Users, "a"},
        {"Users\\a", RegistryRoot::Users, "a"},
        {"HKCC\\a", RegistryRoot::CurrentConfig, "a"},
        {"HKDD\\a", RegistryRoot::DynData, "a"},
        {"hklm\\a", RegistryRoot::CurrentUser, "hklm\\a"},  // case counts
        {"HKLM", RegistryRoot::LocalMachine, ""},
        {"HKSomething\\a", RegistryRoot::CurrentUser, "HKSomething\\a"},
    };
    for (const Case& c : cases) {
        QString path;
        EXPECT_EQ(RegistryRootOf(c.location, &path), c.root) << c.location;
        EXPECT_EQ(path, c.path) << c.location;
    }
}

TEST(IniHelpers, ReadAndWriteThroughAnyIniObject) {
    QTemporaryDir dir;
    const QString file = dir.filePath("sec.ini");
    IniWriteStr(new platform::IniFile(file), "Users", "1234", "Level 3", true);
    EXPECT_EQ(IniReadStr(new platform::IniFile(file), "Users", "1234", "none", true), "Level 3");
    platform::IniFile kept(file);
    EXPECT_EQ(IniReadStr(&kept, "", "1234", "none", false), "none");
    EXPECT_EQ(IniReadStr(nullptr, "Users", "1234", "none", true), "none");
    EXPECT_EQ(kept.ReadString("Users", "1234", ""), "Level 3");
}

TEST_F(ReadOrder, WritesReachTheDiskWithinAMomentWithoutAnyCall) {
    TIniReadOrder store;
    store.SetVar("T", "%PROGDIR%\\t.ini;HKCU\\Software\\Vilo\\T");
    store.SetWriteAll(true);
    store.WriteString("T", "S", "k", "v");
    EXPECT_EQ(store.ReadString("T", "S", "k", ""), "v");  // at once, from the document
    ASSERT_TRUE(platform::WaitForIniWriteBehind(kWatchdogMs));
    EXPECT_EQ(ReadBytes(prog + "/t.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ReadBytes(root + "/reg/user.ini"), "[Software\\Vilo\\T]\r\n\r\n[Software\\Vilo\\T\\S]\r\nk=\"v\"\r\n");
}

// While a file of the store is on its way to the disk (held at its first
// step), every other thread reads and writes settings as usual, whoever writes
// the file: the background writer, or Reset or Flush on another thread.
TEST_F(ReadOrder, TheStoreIsNeverLockedThroughADiskWrite) {
    enum class Who { Background, Reset, Flush };
    struct Case {
        const char* what;
        Who who;
    } cases[] = {{"background writer", Who::Background}, {"Reset", Who::Reset}, {"Flush", Who::Flush}};
    for (const Case& c : cases) {
        const QString file = QStringLiteral("held-%1.ini").arg(int(c.who));
        TIniReadOrder store;
        store.SetVar("T", "%PROGDIR%\\" + file);
        std::thread writer;
        {
            DiskGate gate(file);
            store.WriteString("T", "S", "first", "1");
            if (c.who == Who::Reset) writer = std::thread([&] { store.Reset(); });
            if (c.who == Who::Flush) writer = std::thread([&] { store.Flush(); });
            ASSERT_TRUE(gate.WaitEntered()) << c.what;
            QString read;
            EXPECT_TRUE(FinishesWithoutWaiting([&] {
                read = store.ReadString("T", "S", "first", "");
                store.WriteString("T", "S", "during", "2");
            })) << c.what;
            EXPECT_EQ(read, "1") << c.what;
        }
        if (writer.joinable()) writer.join();
        store.Flush();
        EXPECT_EQ(ReadBytes(prog + "/" + file), "[S]\r\nfirst=1\r\nduring=2\r\n") << c.what;
    }
    EXPECT_TRUE(questions.isEmpty());
}

// The background writer asks nobody: the next writer asks, on its own thread,
// and reports to OnWriteError there.
TEST_F(ReadOrder, ABackgroundFailureIsAskedByTheNextWriterOnItsOwnThread) {
    WriteBytes(root + "/blocker", "a file where a directory should be");
    TIniReadOrder store;
    store.SetVar("T", "%PROGDIR%\\..\\blocker\\x.ini");
    std::vector<std::thread::id> reportedOn;
    store.OnWriteError = [&](TIniReadOrder*) { reportedOn.push_back(std::this_thread::get_id()); };
    store.WriteString("T", "S", "k", "1");
    ASSERT_TRUE(platform::WaitForIniWriteBehind(kWatchdogMs));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(store.ReadString("T", "S", "k", ""), "1");  // the change is kept

    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        store.WriteString("T", "S", "k", "2");
    }).join();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.front().contains("x.ini")) << questions.front().toStdString();
    EXPECT_EQ(askedOn, std::vector<std::thread::id>{worker});
    EXPECT_EQ(reportedOn, std::vector<std::thread::id>{worker});
    EXPECT_TRUE(store.LastErrorMessage().contains("x.ini"));
}

// A question hook that hands the question to the user-interface thread and
// waits there, as the program's message box does: the user-interface thread
// goes on using the store while the question waits for it.
TEST_F(ReadOrder, AQuestionHandedToTheUserInterfaceThreadNeverWaitsForTheStore) {
    WriteBytes(root + "/blocker", "a file where a directory should be");
    std::mutex m;
    std::condition_variable cv;
    std::optional<QString> asked;
    std::optional<bool> answer;
    SetWriteErrorQuestion([&](const QString& text) {
        std::unique_lock lk(m);
        asked = text;
        cv.notify_all();
        cv.wait_for(lk, std::chrono::milliseconds(kWatchdogMs), [&] { return answer.has_value(); });
        return answer.value_or(false);
    });
    TIniReadOrder store;
    store.SetVar("T", "%PROGDIR%\\..\\blocker\\x.ini;%PROGDIR%\\ok.ini");
    store.SetWriteAll(true);
    std::thread worker([&] {
        store.WriteString("T", "S", "k", "1");
        store.Flush();  // fails, and asks from here
    });
    {
        std::unique_lock lk(m);
        ASSERT_TRUE(cv.wait_for(lk, std::chrono::milliseconds(kWatchdogMs), [&] { return asked.has_value(); }));
    }
    // The "user-interface thread" reads and writes settings before it answers.
    QString read;
    EXPECT_TRUE(FinishesWithoutWaiting([&] {
        read = store.ReadString("T", "S", "k", "");
        store.WriteString("T", "S", "other", "2");
    }));
    EXPECT_EQ(read, "1");
    {
        std::lock_guard g(m);
        answer = true;
        cv.notify_all();
    }
    worker.join();
    EXPECT_TRUE(store.StopShowingErrors);
}

// The end of the program writes what is left, asks about a failure on its own
// thread (the background writer never does), once, and ends.
TEST_F(ReadOrder, TheEndOfTheProgramWritesAsksOnItsOwnThreadAndEnds) {
    WriteBytes(root + "/blocker", "a file where a directory should be");
    struct Case {
        const char* what;
        bool backgroundFirst;  // the background writer has failed already
    } cases[] = {{"held back until the end", false}, {"failed in the background first", true}};
    for (const Case& c : cases) {
        const QString kept = QStringLiteral("kept%1.ini").arg(int(c.backgroundFirst));
        InitGlobalReadOrder();
        GlobalReadOrder->SetVar("T", "%PROGDIR%\\..\\blocker\\x.ini;%PROGDIR%\\" + kept);
        GlobalReadOrder->SetWriteAll(true);
        platform::SetIniWriteBehindDelay(24 * 3600 * 1000);
        IniReadOrderWrite("T", "S", "k", "1");
        if (c.backgroundFirst) {
            platform::SetIniWriteBehindDelay(platform::kIniWriteBehindDelayMs);
            ASSERT_TRUE(platform::WaitForIniWriteBehind(kWatchdogMs));
        } else {
            EXPECT_EQ(ReadBytes(prog + "/" + kept), "<missing>") << c.what;
        }
        questions.clear();
        askedOn.clear();
        std::vector<std::string> reported;
        platform::ErrorReporter saved =
            platform::SetErrorReporter([&](const std::string&, const std::string& text) { reported.push_back(text); });
        DoneGlobalReadOrder();
        platform::SetErrorReporter(saved);
        platform::SetIniWriteBehindDelay(platform::kIniWriteBehindDelayMs);
        // The windows may be gone: the failure is reported as well as asked.
        ASSERT_EQ(reported.size(), 1u) << c.what;
        EXPECT_NE(reported.front().find("x.ini"), std::string::npos) << c.what;
        EXPECT_EQ(GlobalReadOrder, nullptr);
        ASSERT_EQ(questions.size(), 1) << c.what;
        EXPECT_TRUE(questions.front().contains("x.ini")) << c.what;
        EXPECT_EQ(askedOn, std::vector<std::thread::id>{std::this_thread::get_id()}) << c.what;
        EXPECT_EQ(ReadBytes(prog + "/" + kept), "[S]\r\nk=1\r\n") << c.what;
    }
}

TEST(LocationTexts, ARegistryLocationOnlyByItsOwnForm) {
    struct Case {
        const char* text;
        bool registry;
    } cases[] = {
        {"HKEY_CURRENT_USER\\software\\Vilo", true},
        {"HKCU", true},
        {"HKCU/Software/Vilo", true},
        {"\\HKLM\\a", true},  // the one leading '\' a root name may have
        {"Machine\\a", true},
        {"User\\a", true},
        {"HKDD\\a", true},
        {"/HKtest/x.ini", false},  // an absolute file name, "HK" at its second character
        {"/HKCU/x.ini", false},    // absolute, though a root name follows
        {"HKtest\\x.ini", false},  // "HK" at the first character, but no root name
        {"xHKCU\\a", false},
        {"HKCUx\\a", false},
        {"hkcu\\a", false},  // root names count case
        {"\\\\HKCU\\a", false},
        {"C:\\HKCU\\x.ini", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRegistryLocation(c.text), c.registry) << c.text;
}

TEST_F(ReadOrder, AFileLocationWritesItsFileAndARegistryLocationTheRegistry) {
    // An absolute name right below the root, "HK" at its second character;
    // its own name per run, so that two runs never meet.
    const QString top = QStringLiteral("/HKtest-%1").arg(::getpid());
    const bool rootWritable = QDir().mkpath(top);
    struct Case {
        QString location;
        QString file;     // empty: a registry location
        QString section;  // in the registry file
    } cases[] = {
        {prog + "/HKtest/a.ini", prog + "/HKtest/a.ini", {}},
        {"HKtest\\b.ini", prog + "/HKtest/b.ini", {}},  // relative: below the program directory
        {"HKCU\\Software\\Loc", {}, "Software\\Loc\\S"},
        {"\\HKCU\\Software\\Lead", {}, "Software\\Lead\\S"},
        {"HKEY_CURRENT_USER/Software/Slash", {}, "Software\\Slash\\S"},
        {top + "/x.ini", rootWritable ? top + "/x.ini" : QString(), {}},
    };
    TIniReadOrder store;
    for (const Case& c : cases) {
        if (c.file.isEmpty() && c.section.isEmpty()) continue;  // the root is not writable here
        store.SetVar("T", c.location);
        store.WriteString("T", "S", "k", c.location);
        store.Flush();
        const QByteArray registry = ReadBytes(root + "/reg/user.ini");
        if (c.file.isEmpty()) {
            EXPECT_TRUE(registry.contains(("[" + c.section + "]\r\nk=\"").toUtf8())) << c.location.toStdString();
        } else {
            EXPECT_EQ(ReadBytes(c.file), ("[S]\r\nk=" + c.location + "\r\n").toUtf8()) << c.location.toStdString();
            EXPECT_FALSE(registry.contains(c.location.toUtf8())) << c.location.toStdString();
        }
    }
    EXPECT_TRUE(questions.isEmpty()) << questions.join("\n").toStdString();
    if (rootWritable) QDir(top).removeRecursively();
    if (!rootWritable) GTEST_SKIP() << "no directory can be made at the root here: " << top.toStdString();
}
