/*
 * Checks the ini reader and writer, and the registry keys kept in ini files, through real files in
 * a temporary directory. A typical test puts raw bytes on the disk, works on them through an
 * IniFile, and then compares either what it reads back or the exact bytes of the file. Objects
 * that name the same file share one document in memory, so several tests open a second object to
 * see changes that have not reached the disk yet. The write hook, the write-behind delay and the
 * registry file names are settings of the whole process, which is why the fixtures put them back
 * after each test.
 */
#include "platform/ini/inifile.h"
#include "platform/ini/registry.h"
#include "platform/text/atomicfile.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace platform;

namespace {

using testfiles::ReadBytes;
using testfiles::WriteBytes;

class Ini : public ::testing::Test {
protected:
    // Runs before dir is destroyed. A hook left in place would make the writes of later tests
    // fail, and a day-long delay would keep their write-behind changes off the disk.
    void TearDown() override {
        SetAtomicWriteHook({});
        SetIniWriteBehindDelay(kIniWriteBehindDelayMs);
    }
    QString Path(const char* name) const { return dir.filePath(name); }
    // A fresh directory for each test, so equal file names in different tests never meet in one
    // shared document.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Ini, ProfileSemantics) {
    // The text mixes "\n" and "\r\n" on purpose: both must end a line, and no "\r" may stay in a
    // value.
    WriteBytes(Path("sem.ini"),
               "top=before any section\n"
               "[Line]\r\n"
               "Speed=12\r\n"
               "  Padded  =   blanks around   \r\n"
               "Dq=\"  kept blanks  \"\n"
               "Sq='single'\n"
               "Mixed=\"not a pair'\n"
               "Inner=a \"b\" c\n"
               "Twice=\"\"x\"\"\n"
               "Lone=\"\n"
               "; Speed=99 is a comment\n"
               "   ;indented comment=1\n"
               "#hash=not a comment\n"
               "NoEquals\n"
               "Empty=\n"
               "Eq=a=b\n"
               "Speed=second occurrence\n"
               "Nbsp=\xC2\xA0x\xC2\xA0\n"
               "[  spaced  ]\n"
               "k=v\n"
               "[LINE]\n"
               "Later=from the repeated header\n");
    IniFile ini(Path("SEM.INI"));  // the name's case does not matter either
    struct Case {
        const char* section;
        const char* key;
        QString value;  // "<default>" when absent
    } cases[] = {
        {"Line", "Speed", u"12"_qs},
        {"line", "SPEED", u"12"_qs},              // names ignore case; first occurrence wins
        {" Line ", " Speed ", u"12"_qs},          // and blanks around the asked names
        {"Line", "Padded", u"blanks around"_qs},  // trimmed
        {"Line", "Dq", u"  kept blanks  "_qs},    // one pair of quotes dropped
        {"Line", "Sq", u"single"_qs},
        {"Line", "Mixed", u"\"not a pair'"_qs},  // quotes must match
        {"Line", "Inner", u"a \"b\" c"_qs},
        {"Line", "Twice", u"\"x\""_qs},  // only one pair
        {"Line", "Lone", u"\""_qs},
        {"Line", "; Speed", u"<default>"_qs},  // comment lines hold no keys
        {"Line", ";indented comment", u"<default>"_qs},
        {"Line", "#hash", u"not a comment"_qs},
        {"Line", "NoEquals", u""_qs},  // a key with an empty value
        {"Line", "Empty", u""_qs},
        {"Line", "Eq", u"a=b"_qs},              // split at the first '='
        {"Line", "Nbsp", u"\u00A0x\u00A0"_qs},  // only blanks and tabs are trimmed
        {"Line", "Later", u"from the repeated header"_qs},
        {"spaced", "k", u"v"_qs},
        {"", "top", u"<default>"_qs},  // lines before the first section belong nowhere
        {"Line", "Missing", u"<default>"_qs},
        {"Nothing", "Speed", u"<default>"_qs},
    };
    // The default is a text that no line holds, so an absent key can be told from one that is
    // there with an empty value, such as NoEquals.
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value) << c.section << "/" << c.key;

    EXPECT_EQ(ini.ReadSections(), (QStringList{"Line", "spaced"}));
    // Keys come in file order with the spelling of the file. The second Speed is not listed again,
    // comment lines are left out, and Later is appended because [LINE] continues [Line].
    EXPECT_EQ(ini.ReadSection("line"), (QStringList{"Speed", "Padded", "Dq", "Sq", "Mixed", "Inner", "Twice", "Lone",
                                                    "#hash", "NoEquals", "Empty", "Eq", "Nbsp", "Later"}));
    EXPECT_TRUE(ini.ValueExists("LINE", "noequals"));
    EXPECT_FALSE(ini.ValueExists("Line", "Missing"));
    EXPECT_TRUE(ini.SectionExists("SPACED"));
    EXPECT_FALSE(ini.SectionExists("Nothing"));
    EXPECT_EQ(ini.ReadSectionValues("spaced"), QStringList{"k=v"});
}

TEST_F(Ini, IntegersAndBooleans) {
    IniFile ini(Path("num.ini"));
    struct Case {
        const char* text;
        int value;  // with default -7
    } cases[] = {
        {"42", 42},
        {" -3 ", -3},
        {"+5", 5},
        {"$1F", 31},
        {"0x10", 16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"2147483648", -7},
        {"12abc", -7},
        {"1.5", -7},
        {"", -7},
        {"abc", -7},
        {"\"8\"", 8},
    };
    // Each text replaces the one before under the same key. Hexadecimal may fill all 32 bits, so
    // $FFFFFFFF wraps to -1, while decimal 2147483648 is one above the largest int and gives the
    // default. The quoted 8 loses its quotes on reading and then converts.
    for (const Case& c : cases) {
        ASSERT_TRUE(ini.WriteString("N", "k", c.text));
        EXPECT_EQ(ini.ReadInteger("N", "k", -7), c.value) << c.text;
    }
    struct BoolCase {
        const char* text;
        bool def;
        bool value;
    } bools[] = {{"1", false, true},     {"0", true, false},   {"2", false, true},
                 {"true", false, false}, {"true", true, true}, {"", true, true}};
    // A boolean is read as a number: 2 counts as true because it is not zero. The word "true" is
    // no number, so the default comes back; it is asked with both defaults to show that the word
    // itself decides nothing.
    for (const BoolCase& c : bools) {
        ASSERT_TRUE(ini.WriteString("B", "k", c.text));
        EXPECT_EQ(ini.ReadBool("B", "k", c.def), c.value) << c.text;
    }
    ASSERT_TRUE(ini.WriteBool("B", "on", true));
    ASSERT_TRUE(ini.WriteInteger("B", "n", -12));
    EXPECT_EQ(ini.ReadString("B", "on", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "n", ""), "-12");
}

TEST_F(Ini, RewriteKeepsOrderCommentsAndUntouchedLines) {
    WriteBytes(Path("keep.ini"),
               "; installation notes\n"
               "[Press]\n"
               "Pos1 = 100   ; stays as written\n"
               "; press 2\n"
               "Pos2=200\n"
               "\n"
               "; cutter follows\n"
               "[Cutter]\n"
               "Delay=5\n");
    IniFile ini(Path("keep.ini"));
    // The asked names differ in case from those in the file; the line found keeps the file's
    // spelling, Pos2.
    ASSERT_TRUE(ini.WriteString("press", "POS2", "250"));
    ASSERT_TRUE(ini.WriteString("Press", "Pos3", "300"));
    ASSERT_TRUE(ini.WriteString("Stack", "Max", "999"));
    ASSERT_TRUE(ini.DeleteKey("Cutter", "delay"));
    // Pos3 goes straight after the last key of its section, ahead of the blank line and the
    // comment that lead to [Cutter]. [Cutter] keeps its header although its only key is gone, and
    // the new section goes to the end after a blank line. Line ends become "\r\n" throughout, also
    // on lines nobody changed.
    EXPECT_EQ(ReadBytes(Path("keep.ini")),
              "; installation notes\r\n"
              "[Press]\r\n"
              "Pos1 = 100   ; stays as written\r\n"
              "; press 2\r\n"
              "Pos2=250\r\n"
              "Pos3=300\r\n"
              "\r\n"
              "; cutter follows\r\n"
              "[Cutter]\r\n"
              "\r\n"
              "[Stack]\r\n"
              "Max=999\r\n");
    ASSERT_TRUE(ini.EraseSection("CUTTER"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Press", "Stack"}));
    // A value never spills into a new line.
    ASSERT_TRUE(ini.WriteString("Stack", "Note", "a\r\n[Evil]\nx=1"));
    // Each line-end character turns into one blank: "\r\n" gives two and the single "\n" gives
    // one. The bracketed text therefore stays inside the value and opens no section.
    EXPECT_EQ(ini.ReadString("Stack", "Note", ""), "a  [Evil] x=1");
    EXPECT_FALSE(ini.SectionExists("Evil"));
}

TEST_F(Ini, WritesInWindows1252AndReadsUtf8) {
    WriteBytes(Path("enc.ini"), "[Käyttäjä]\nNimi=Jürgen\n");  // UTF-8 source file
    IniFile ini(Path("enc.ini"));
    // Ignoring case has to work for letters outside ASCII too: Ä in the asked name matches ä in
    // the file.
    EXPECT_EQ(ini.ReadString(u"KÄYTTÄJÄ"_qs, "nimi", ""), u"Jürgen"_qs);
    ASSERT_TRUE(ini.WriteString(u"Käyttäjä"_qs, "Mark", u"§"_qs));
    // One changed key rewrites the whole file, so the old UTF-8 lines change their encoding as
    // well: ä goes from two bytes to the single byte E4.
    EXPECT_EQ(ReadBytes(Path("enc.ini")), "[K\xE4ytt\xE4j\xE4]\r\nNimi=J\xFCrgen\r\nMark=\xA7\r\n");
    IniFile again(Path("enc.ini"));
    EXPECT_EQ(again.ReadString(u"Käyttäjä"_qs, "Mark", ""), u"§"_qs);
}

// Windows-1252 cannot hold every character of a UTF-8 file; rewriting such a
// file in it would turn those characters into '?' on lines nobody changed.
TEST_F(Ini, AUtf8FileWindows1252CannotHoldStaysUtf8) {
    WriteBytes(Path("names.ini"), "[Users]\nName=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\nLevel=1\n");
    IniFile ini(Path("names.ini"));
    // The new value would fit Windows-1252, yet it is written as the UTF-8 bytes C3 A4, because
    // the encoding is chosen for the file as a whole and the name above it does not fit.
    ASSERT_TRUE(ini.WriteString("Users", "Level", u"\u00E4"_qs));
    EXPECT_EQ(ReadBytes(Path("names.ini")), "[Users]\r\nName=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\nLevel=\xC3\xA4\r\n");
    // A new file, or one that came in Windows-1252, stays Windows-1252.
    IniFile fresh(Path("fresh.ini"));
    // The write succeeds although the first character has no place in Windows-1252 and is stored
    // as '?'; only ä survives, as E4.
    ASSERT_TRUE(fresh.WriteString("S", "k", u"\u0418\u00E4"_qs));
    EXPECT_EQ(ReadBytes(Path("fresh.ini")), "[S]\r\nk=?\xE4\r\n");
}

TEST_F(Ini, TwoWritersOfOneFileKeepBothTheirKeys) {
    {
        IniFile a(Path("shared.ini"));
        IniFile b(Path("SHARED.INI"));  // before the file exists, too
        ASSERT_TRUE(a.WriteString("Counters", "Sheets", "10"));
        ASSERT_TRUE(b.WriteString("Counters", "Meters", "55.5"));
        // Both objects work on one document, so this replaces the value in place without dropping
        // the key b wrote in between, and b sees 11 without being opened again.
        ASSERT_TRUE(a.WriteString("Counters", "Sheets", "11"));
        EXPECT_EQ(b.ReadString("Counters", "Sheets", ""), "11");
    }
    IniFile c(Path("shared.ini"));
    EXPECT_EQ(c.ReadSectionValues("Counters"), (QStringList{"Sheets=11", "Meters=55.5"}));

    // The same from many threads at once.
    std::vector<std::thread> threads;
    // Each thread has its own object and its own section, but they all change the same document. A
    // writer saving from an outdated copy would drop keys of the others.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([this, t] {
            IniFile w(Path("shared.ini"));
            for (int i = 0; i < 20; ++i) w.WriteInteger(QStringLiteral("T%1").arg(t), QStringLiteral("K%1").arg(i), i);
        });
    for (auto& th : threads) th.join();
    IniFile d(Path("shared.ini"));
    // Counters from the first part plus T0 to T7 makes nine sections. K19 is the last key each
    // thread writes, with the value 19.
    EXPECT_EQ(d.ReadSections().size(), 9);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(d.ReadInteger(QStringLiteral("T%1").arg(t), "K19", -1), 19) << t;
}

// One document also when the file is first named through a link to a
// directory that is made only afterwards.
TEST_F(Ini, ANameThroughALinkSharesTheDocumentBeforeTheDirectoryExists) {
    ASSERT_TRUE(QDir().mkpath(Path("real")));
    ASSERT_TRUE(QFile::link(Path("real"), Path("link")));
    SetIniWriteBehindDelay(24 * 3600 * 1000);  // nothing reaches the disk meanwhile
    // link/new does not exist yet, so its real path cannot simply be looked up; the part that
    // exists, link, has to be resolved to real first. Without write-behind the change would need
    // the missing directory at once.
    IniFile viaLink(Path("link/new/a.ini"));
    viaLink.SetWriteThrough(false);
    ASSERT_TRUE(viaLink.WriteString("S", "a", "1"));
    ASSERT_TRUE(QDir().mkpath(Path("real/new")));
    IniFile viaReal(Path("real/new/a.ini"));
    // The value can only come from the shared document, since the delay keeps it off the disk.
    EXPECT_EQ(viaReal.ReadString("S", "a", ""), "1");
}

TEST_F(Ini, WriteBehindChangesReachTheDiskOnUpdateOrClose) {
    SetIniWriteBehindDelay(24 * 3600 * 1000);  // the background writer holds back
    IniFile later(Path("batch.ini"));
    later.SetWriteThrough(false);
    ASSERT_TRUE(later.WriteString("S", "a", "1"));
    ASSERT_TRUE(later.WriteString("S", "b", "2"));
    EXPECT_EQ(ReadBytes(Path("batch.ini")), "<missing>");
    {
        IniFile other(Path("batch.ini"));
        EXPECT_EQ(other.ReadString("S", "a", ""), "1");  // the shared document already has it
    }
    ASSERT_TRUE(later.UpdateFile());
    EXPECT_EQ(ReadBytes(Path("batch.ini")), "[S]\r\na=1\r\nb=2\r\n");
    {
        IniFile scoped(Path("batch.ini"));
        scoped.SetWriteThrough(false);
        // Nothing calls UpdateFile here: the destructor of scoped brings the change to the disk,
        // even though later still has the same document open.
        scoped.WriteString("S", "c", "3");
    }
    EXPECT_EQ(ReadBytes(Path("batch.ini")), "[S]\r\na=1\r\nb=2\r\nc=3\r\n");
}

TEST_F(Ini, AWriteInterruptedBeforeItsRenameLeavesTheOldFileWhole) {
    WriteBytes(Path("safe.ini"), "[A]\r\nx=1\r\n");
    IniFile ini(Path("safe.ini"));
    // Returning false stops the save after the new content is prepared and before it takes the
    // place of the old file.
    SetAtomicWriteHook([](const QString&, const QString&) { return false; });
    EXPECT_FALSE(ini.WriteString("A", "y", "2"));
    EXPECT_TRUE(ini.LastError().contains("safe.ini")) << ini.LastError().toStdString();
    EXPECT_EQ(ReadBytes(Path("safe.ini")), "[A]\r\nx=1\r\n");
    // Nothing is lost: the change stays in memory and goes with the next write.
    EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
    SetAtomicWriteHook({});
    // The document still holds y from the failed save, so this one write brings both y and z to
    // the disk.
    EXPECT_TRUE(ini.WriteString("A", "z", "3"));
    EXPECT_EQ(ReadBytes(Path("safe.ini")), "[A]\r\nx=1\r\ny=2\r\nz=3\r\n");
}

TEST_F(Ini, ChangesMadeOnTheDiskAreSeenAndUnchangedWritesLeaveTheFile) {
    IniFile ini(Path("ext.ini"));
    ASSERT_TRUE(ini.WriteString("S", "k", "1"));
    WriteBytes(Path("ext.ini"), "[S]\r\nk=edited by hand, longer\r\n");
    // The object stays open across the edit, so a read has to notice that the file changed and
    // must not answer from the old document.
    EXPECT_EQ(ini.ReadString("S", "k", ""), "edited by hand, longer");
    ASSERT_TRUE(ini.WriteString("S", "k", "edited by hand, longer"));  // no change: no rewrite
    EXPECT_EQ(ReadBytes(Path("ext.ini")), "[S]\r\nk=edited by hand, longer\r\n");
    QFile::remove(Path("ext.ini"));
    // Once the file is gone its values are gone too; the document in memory does not stand in for
    // it.
    EXPECT_EQ(ini.ReadString("S", "k", "gone"), "gone");
}

TEST_F(Ini, RefusedWritesSayWhy) {
    // An ini file's directory is not created by the write, unlike that of a registry file. The
    // error names the file so that the message can be traced to it.
    IniFile ini(Path("nodir/x.ini"));
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    EXPECT_TRUE(ini.LastError().contains("x.ini")) << ini.LastError().toStdString();
    IniFile ok(Path("y.ini"));
    // An empty section name is refused, and so is a key of blanks, since asked names are trimmed
    // and nothing would be left of it. A refused write must not create the file either.
    EXPECT_FALSE(ok.WriteString("", "k", "v"));
    EXPECT_FALSE(ok.WriteString("S", " ", "v"));
    EXPECT_FALSE(QFile::exists(Path("y.ini")));
}

// A name that would read back as something else (a section header, a comment,
// another key) is refused, so an operator's text can never reshape the file.
TEST_F(Ini, NamesThatWouldNotReadBackAreRefused) {
    WriteBytes(Path("names.ini"), "[S]\r\nk=1\r\nlast=2\r\n");
    IniFile ini(Path("names.ini"));
    struct Case {
        const char* section;
        const char* key;
    } cases[] = {{"S", "[Evil]"}, {"S", " ;note"}, {"S", "a=b"}, {"S]x", "k"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(ini.WriteString(c.section, c.key, "v")) << c.section << "/" << c.key;
        EXPECT_TRUE(ini.LastError().contains("names.ini")) << ini.LastError().toStdString();
    }
    EXPECT_EQ(ReadBytes(Path("names.ini")), "[S]\r\nk=1\r\nlast=2\r\n");
    ASSERT_TRUE(ini.WriteString("S", "a[b];c", "kept"));  // inside a name they do no harm
    ReleaseUnusedIniDocuments();
    IniFile again(Path("names.ini"));
    EXPECT_EQ(again.ReadString("S", "a[b];c", ""), "kept");
    EXPECT_EQ(again.ReadSections(), QStringList{"S"});
}

class Registry : public ::testing::Test {
protected:
    // Both scopes are pointed into the temporary directory before a key is used. The machine
    // directory does not exist yet; the first write to that scope has to make it.
    void SetUp() override {
        SetRegistryFile(RegistryScope::User, dir.filePath("user.ini"));
        SetRegistryFile(RegistryScope::Machine, dir.filePath("machine/machine.ini"));
    }
    // Takes both file names back before the directory is removed, so no later test is sent to a
    // path that is gone.
    void TearDown() override {
        SetRegistryFile(RegistryScope::User, {});
        SetRegistryFile(RegistryScope::Machine, {});
    }
    QTemporaryDir dir;
};

TEST_F(Registry, KeysSubkeysAndValues) {
    RegistryIniFile key(RegistryRoot::CurrentUser, "software\\Vilo\\vilo3700");
    // Neither opening a key nor reading from it creates it; that takes CreateKey or a write.
    EXPECT_FALSE(key.KeyExists());
    EXPECT_EQ(key.ReadString("Main", "Speed", "def"), "def");
    ASSERT_TRUE(key.CreateKey());
    EXPECT_TRUE(key.KeyExists());
    ASSERT_TRUE(key.WriteString("Main", "Speed", "  12 "));
    ASSERT_TRUE(key.WriteString("Main\\Deep", "Quoted", "\"q\""));
    // Registry values are stored inside an extra pair of quotes, and the ini reader drops just one
    // pair. That way the outer blanks, and quotes belonging to the value, come back unchanged.
    EXPECT_EQ(key.ReadString("MAIN", "speed", ""), "  12 ");  // exact, blanks kept
    EXPECT_EQ(key.ReadString("main\\deep", "Quoted", ""), "\"q\"");
    // Only direct subkeys are listed: Main\Deep belongs to Main and does not appear here.
    EXPECT_EQ(key.ReadSections(), QStringList{"Main"});
    EXPECT_EQ(key.ReadSection("Main"), QStringList{"Speed"});

    // Slashes count as backslashes, doubled and outer ones are ignored, and so is case, so this
    // names the parent of the key above.
    RegistryIniFile parent(RegistryRoot::CurrentUser, "/Software//Vilo/");
    EXPECT_TRUE(parent.KeyExists());
    EXPECT_EQ(parent.ReadSections(), QStringList{"vilo3700"});
    EXPECT_EQ(parent.ReadString("vilo3700\\Main", "Speed", ""), "  12 ");

    // Erasing takes the subkeys below Main along, while the key that held it remains, even with
    // nothing left in it.
    ASSERT_TRUE(key.EraseSection("main"));
    EXPECT_FALSE(key.SectionExists("Main\\Deep"));
    EXPECT_TRUE(key.KeyExists());
}

TEST_F(Registry, RootsKeepTheirOwnKeys) {
    const RegistryRoot roots[] = {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine,  RegistryRoot::ClassesRoot,
                                  RegistryRoot::Users,       RegistryRoot::CurrentConfig, RegistryRoot::DynData};
    for (RegistryRoot r : roots) {
        RegistryIniFile k(r, "Software\\Vilo");
        ASSERT_TRUE(k.WriteString("S", "Root", QString::number(int(r)))) << k.LastError().toStdString();
    }
    // Read in a second loop, after all roots have written the same path and name. If two roots
    // shared a place, the later number would have replaced the earlier one.
    for (RegistryRoot r : roots) {
        RegistryIniFile k(r, "Software\\Vilo");
        EXPECT_EQ(k.ReadString("S", "Root", ""), QString::number(int(r)));
    }
    RegistryIniFile k(RegistryRoot::CurrentUser, "Software\\Vilo");
    // Registry keys end up as ini sections and names, so the same texts are refused here, and the
    // list of subkeys stays as it was.
    EXPECT_FALSE(k.WriteString("S", "[Evil]", "v"));
    EXPECT_FALSE(k.WriteString("S]x", "k", "v"));
    EXPECT_EQ(k.ReadSections(), QStringList{"S"});
    // The root alone decides which file is used; the key "x" was never created.
    EXPECT_EQ(RegistryIniFile(RegistryRoot::LocalMachine, "x").FileName(), dir.filePath("machine/machine.ini"));
    EXPECT_EQ(RegistryIniFile(RegistryRoot::CurrentUser, "x").FileName(), dir.filePath("user.ini"));
}
