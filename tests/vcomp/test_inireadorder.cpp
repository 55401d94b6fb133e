#include "vcomp/settings/vIniReadOrder.h"

#include "platform/ini/inifile.h"
#include "platform/ini/registry.h"
#include "platform/text/paths.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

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
            questions << text;
            return answerStop;
        });
    }
    void TearDown() override {
        DoneGlobalReadOrder();
        SetWriteErrorQuestion({});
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
    QStringList questions;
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
    EXPECT_EQ(ReadBytes(start + "/a.ini"), "[S]\r\nk=one\r\n");
    EXPECT_EQ(ReadBytes(prog + "/b.ini"), "<missing>");
    store.SetWriteAll(true);
    store.WriteString("T", "S", "k", "all");
    EXPECT_EQ(ReadBytes(start + "/a.ini"), "[S]\r\nk=all\r\n");
    EXPECT_EQ(ReadBytes(prog + "/b.ini"), "[S]\r\nk=all\r\n");
    store.WriteString("O", "S", "k", "changed");  // the read-only file is skipped, no error
    EXPECT_EQ(ReadBytes(prog + "/ro.ini"), "[S]\r\nk=kept\r\n");
    EXPECT_EQ(ReadBytes(prog + "/b.ini"), "[S]\r\nk=changed\r\n");
    store.WriteString("-", "S", "k", "nowhere");
    store.WriteString("T", "S", "", "nowhere");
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
    EXPECT_EQ(ReadBytes(prog + "/vilo3700.ini"), "[FormV3700]\r\nCounter=17\r\n");
    EXPECT_EQ(IniReadOrderString("U", "formv3700", "COUNTER", ""), "17");
    EXPECT_EQ(IniReadOrderString("-", "FormV3700", "Counter", "def"), "def");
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
