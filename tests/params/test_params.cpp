/*
 * Checks how a parameter set is built from a type file and a values file, how single values are
 * converted and written, and how comma-separated text is split and joined. Groups in the type file
 * name sections, and a named section with a type becomes a parameter that starts at its factory
 * value unless the values file holds another. Setup also leaves a cache, type.vtr, beside the type
 * file and prefers it while it is the newer of the two. Tests that load more than once therefore
 * delete the cache or shift the file time of type.ini, so that the source read does not depend on
 * how fast they run.
 */
#include "io/params/vParams.h"

#include "platform/ini/inifile.h"
#include "platform/text/text.h"
#include "vcomp/text/vdouble.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// Each test has its own directory, so no cache or values file is left over from another test.
// Files must be written before Load, which reads them through Setup.
class ParamFiles : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void Write(const char* name, const char* text) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // A file that cannot be opened reads as an empty string, so this alone cannot tell a missing
    // file from an empty one.
    QString Read(const char* name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // Despite the name, a positive number makes the file newer, by that many seconds from now, and
    // a negative one makes it older. ReadWrite opens the file without emptying it.
    void SetAge(const char* name, int secondsFromNow) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(secondsFromNow), QFileDevice::FileModificationTime));
    }
    // Loads type.ini and values.ini into a set; the names of its table.
    std::vector<std::string> Load(TParams& set) const {
        QString msg;
        set.Setup(QStringLiteral("Drive"), Path("type.ini"), Path("values.ini"), QStringLiteral("Params"), msg);
        EXPECT_TRUE(msg.isEmpty()) << msg.toStdString();
        std::vector<std::string> names;
        // Params() is tested before Count() in each round, so a set without a table gives an empty
        // list and no crash.
        for (int i = 0; set.Params() && i < set.Params()->Count(); ++i)
            names.push_back(set.GetParam(i)->Name.toStdString());
        return names;
    }
    QTemporaryDir dir;
};

// A range is a span such as 0-2 or a list such as 5,12. Fill and length shape the number: with
// fill 00 and length 2, 5 becomes 05 and 12 stays 12, giving n05 and n12. An empty range names
// nothing, while one without a number names the bare section. A named section that is missing or
// has a blank type is passed over without ending the group.
TEST_F(ParamFiles, GroupsNameTheirSections) {
    struct Case {
        const char* what;
        const char* type;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"fill 0, len 2",
         "[Params]\nname0=Acc\nRange0=0-2\nfill0=0\nlen0=2\n[Acc00]\nt=D\n[Acc01]\nt=D\n[Acc02]\nt=D\n",
         {"Acc00", "Acc01", "Acc02"}},
        {"fill 00, len 3",
         "[Params]\nname0=Acc\nRange0=0-2\nfill0=00\nlen0=3\n[Acc000]\nt=D\n[Acc001]\nt=D\n[Acc002]\nt=D\n",
         {"Acc000", "Acc001", "Acc002"}},
        {"fill 00, len 2 keeps two digits",
         "[Params]\nname0=n\nRange0=5,12\nfill0=00\nlen0=2\n[n05]\nt=D\n[n12]\nt=D\n",
         {"n05", "n12"}},
        {"empty range", "[Params]\nname0=Acc\nRange0=\n[Acc]\nt=D\n", {}},
        {"range without a number", "[Params]\nname0=Acc\nRange0=x\n[Acc]\nt=D\n", {"Acc"}},
        {"missing type",
         "[Params]\nname0=Acc\nRange0=0-2\nfill0=0\nlen0=2\n[Acc00]\nt=D\n[Acc02]\nt=D\n",
         {"Acc00", "Acc02"}},
        {"blank type", "[Params]\nname0=Acc\nRange0=x\n[Acc]\nt= \n", {}},
        {"section groups after Params groups",
         "[Params]\nname0=a\nRange0=1\n[name0]\nname=b\nRange=1-2\n[name1]\nname=\n[a1]\nt=D\n[b1]\nt=D\n[b2]\nt=D\n",
         {"a1", "b1", "b2"}},
        {"groups end at the first empty name",
         "[Params]\nname0=a\nRange0=1\nname2=b\nRange2=1\n[a1]\nt=D\n[b1]\nt=D\n",
         {"a1"}},
    };
    for (const Case& c : cases) {
        // The cache of the case before could count as newer than the type file just written, and
        // Setup would then return that case's parameters.
        QFile::remove(Path("type.vtr"));
        Write("type.ini", c.type);
        TParams set;
        EXPECT_EQ(Load(set), c.names) << c.what;
    }
}

// Range 3 with fill 00 and length 3 names the section n003, and base 100 plus 3 gives the index
// 103. The section x is named by no group, so it is not loaded although the file has it. There is
// no values file, so the value equals the factory value.
TEST_F(ParamFiles, ParameterFieldsAndTheirDefaults) {
    Write("type.ini",
          "[Params]\nModel=V7\nname0=n\nRange0=3\nfill0=00\nlen0=3\nbase0=100\n"
          "[n003]\nt=D\ncn=Accel\nn=Acceleration time\nf=10.5\nm=0.1\n"
          "[x]\n");
    TParams set;
    ASSERT_EQ(Load(set), std::vector<std::string>{"n003"});
    // The lookup ignores case: N003 finds n003.
    TParamValue* p = set.ParamByName(QStringLiteral("N003"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->CName.toStdString(), "Accel");
    EXPECT_EQ(p->Explanation.toStdString(), "Acceleration time");
    EXPECT_DOUBLE_EQ(p->Factory, 10.5);
    EXPECT_DOUBLE_EQ(p->Value(), 10.5);
    EXPECT_DOUBLE_EQ(p->Mult(), 0.1);
    EXPECT_EQ(p->Index, 103);
    EXPECT_EQ(p->Decimals, 1);
    EXPECT_EQ(set.Model().toStdString(), "V7");
}

// The first letter is the kind, in either case, and the letters after it are flags. O makes a
// parameter online; R makes it read-only and online as well. In first place R is a kind and sets
// no flag.
TEST(ParamKinds, TypeTextGivesKindAndFlags) {
    struct Case {
        const char* type;
        char kind;
        bool online, readOnly;
    };
    const Case cases[] = {{"D", 'D', false, false}, {"b", 'B', false, false}, {"EO", 'E', true, false},
                          {"DR", 'D', true, true},  {"LoR", 'L', true, true}, {"R", 'R', false, false},
                          {"X", 'X', false, false}};
    for (const Case& c : cases) {
        TParamValue p;
        p.SetTypeText(QLatin1String(c.type));
        EXPECT_EQ(p.Kind, QLatin1Char(c.kind)) << c.type;
        EXPECT_EQ(p.Online, c.online) << c.type;
        EXPECT_EQ(p.ReadOnly, c.readOnly) << c.type;
    }
}

// A device integer times the multiplier gives the value. Kind E is a signed 16-bit number, so
// 65535 is -1 and with 0.1 gives -0.1; kind D keeps 65535 as it is. A multiplier of 0 acts as 1,
// which keeps the way back from dividing by zero.
TEST(ParamKinds, DeviceIntegers) {
    struct Case {
        const char* type;
        double mult;
        int set;
        double value;
        int back;
    };
    const Case cases[] = {
        {"E", 0.1, 65535, -0.1, -1}, {"E", 1, -2, -2, -2}, {"D", 1, 65535, 65535, 65535},
        {"D", 0.01, 3000, 30, 3000}, {"D", 0, 7, 7, 7},    {"E", 1, 32768, -32768, -32768},
    };
    for (const Case& c : cases) {
        TParamValue p;
        p.SetTypeText(QLatin1String(c.type));
        p.SetMult(c.mult);
        p.SetDeviceInteger(c.set);
        // Compared with a tolerance, as multipliers such as 0.1 have no exact binary form.
        EXPECT_NEAR(p.Value(), c.value, 1e-9) << c.type << " " << c.set;
        EXPECT_EQ(p.GetDeviceInteger(), c.back) << c.type << " " << c.set;
    }
    TParamValue half;
    half.SetTypeText(QStringLiteral("D"));
    half.SetMult(0.01);
    half.SetValue(0.005);  // half a step rounds away from zero
    EXPECT_EQ(half.GetDeviceInteger(), 1);
    // This is -2.5 steps, which goes to -3; rounding toward the even neighbour would give -2.
    half.SetValue(-2.5 * 0.01);
    EXPECT_EQ(half.GetDeviceInteger(), -3);
}

// Bit 4 alone is 16. Putting 3 under the mask 3 gives 19, and putting 0 there gives 16 again, so
// the bits outside the mask are kept. The last call writes 1 under the mask and adds 0x100: 0x10 +
// 0x01 + 0x100 = 0x111.
TEST(ParamKinds, BitsAndFields) {
    TParamValue p;
    p.SetTypeText(QStringLiteral("B"));
    p.SetBitLocal(4, true);
    EXPECT_DOUBLE_EQ(p.Value(), 16);
    EXPECT_TRUE(p.TestBit(4));
    p.SetFieldLocal(0, 3, 3, 0);
    EXPECT_DOUBLE_EQ(p.Value(), 19);
    p.SetFieldLocal(0, 0, 3, 0);
    EXPECT_DOUBLE_EQ(p.Value(), 16);
    p.SetFieldLocal(0, 1, 3, 0x100);
    EXPECT_DOUBLE_EQ(p.Value(), 0x111);
}

// SetValue changes even a read-only parameter in memory; it is Write that leaves it alone. The
// text put into msg beforehand shows that such a Write clears the message and does not report
// success.
TEST(ParamKinds, AReadOnlyParameterIsNeverWritten) {
    TParamValue p;
    p.SetTypeText(QStringLiteral("DR"));
    p.SetValue(5);
    QString msg = QStringLiteral("x");
    p.Write(false, msg, 9);
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_DOUBLE_EQ(p.Value(), 5);
    TParamValue w;
    w.SetTypeText(QStringLiteral("D"));
    w.Write(false, msg, 9);
    EXPECT_EQ(msg.toStdString(), "Write OK!");
    EXPECT_DOUBLE_EQ(w.Value(), 9);
}

// p1 differs from its factory value and is stored. p2 returns to its factory value, so its old
// entry is blanked but the key stays. p3 is online, its value belongs to the device, and it gets
// no entry at all.
TEST_F(ParamFiles, SavingKeepsOnlyWhatDiffersFromFactory) {
    Write("type.ini", "[Params]\nname0=p\nRange0=1-3\n[p1]\nt=D\nf=5\ndes=2\n[p2]\nt=D\nf=1\n[p3]\nt=DO\nf=0\n");
    Write("values.ini", "[Params]\np2=7\n");
    TParams set;
    Load(set);
    QString msg;
    // The index counts from 0, so 0 is p1 and 1 is p2.
    set.Params()->WriteByIndex(0, msg, 6.25);
    EXPECT_EQ(msg.toStdString(), "Write OK!");
    set.Params()->WriteByIndex(1, msg, 1);  // back to factory
    set.GetParam(2)->SetValue(9);           // online: never stored
    set.Params()->SaveAll(msg);
    EXPECT_TRUE(msg.isEmpty());
    // The default "-" tells a key that is missing from one that is there with an empty value.
    platform::IniFile values(Path("values.ini"));
    EXPECT_EQ(values.ReadString(QStringLiteral("Params"), QStringLiteral("p1"), QStringLiteral("-")).toStdString(),
              "6.25");
    EXPECT_EQ(values.ReadString(QStringLiteral("Params"), QStringLiteral("p2"), QStringLiteral("-")).toStdString(), "");
    EXPECT_TRUE(Read("values.ini").contains(QLatin1String("p2=")));
    EXPECT_EQ(values.ReadString(QStringLiteral("Params"), QStringLiteral("p3"), QStringLiteral("-")).toStdString(),
              "-");
}

TEST_F(ParamFiles, ValuesAreStoredWithAPointAndReadWithEither) {
    // The decimal sign is a global setting, so the old one is kept here and put back below;
    // otherwise later tests would run with a comma.
    const TFormatSettings old = SetFormatSettings({QLatin1Char(','), QString()});
    Write("type.ini", "[Params]\nname0=p\nRange0=1-2\n[p1]\nt=D\ndes=2\n[p2]\nt=D\ndes=1\n");
    Write("values.ini", "[Params]\np2=2,5\n");
    TParams set;
    Load(set);
    EXPECT_DOUBLE_EQ(set.GetParam(1)->Value(), 2.5);  // written where ',' was the decimal
    QString msg;
    set.Params()->WriteByIndex(0, msg, 1.5);
    EXPECT_EQ(msg.toStdString(), "Write OK!");
    EXPECT_TRUE(Read("values.ini").contains(QLatin1String("p1=1.50"))) << Read("values.ini").toStdString();
    SetFormatSettings(old);
    // Loaded after the sign has changed back, to show that the stored text 1.50 does not depend on
    // the setting it was written under.
    TParams again;
    Load(again);
    EXPECT_DOUBLE_EQ(again.GetParam(0)->Value(), 1.5);
}

// The first load finds no cache and writes one. After that the file times decide, and the
// differing names in the type file and the cache show which of them was read.
TEST_F(ParamFiles, TheCacheIsUsedWhenNewerAndRebuiltWhenOlder) {
    Write("type.ini", "[Params]\nname0=p\nRange0=1\n[p1]\nt=D\ncn=From type\nf=1.25\ndes=1\nm=0.1\n");
    {
        TParams set;
        Load(set);
    }
    // The factory value comes back with the parameter's decimals.
    EXPECT_EQ(Read("type.vtr").toStdString(), "p1,\"From type\",D,,1,1.3,0.100,1\r\n");
    // A name that only the cache has. It contains a comma and doubled quotes, so the quoting rules
    // of the cache are tested as well.
    Write("type.vtr", "p1,\"From, \"\"cache\"\"\",D,,1,1.3,0.100,1\r\n");
    SetAge("type.ini", -100);
    {
        TParams set;
        Load(set);
        EXPECT_EQ(set.GetParam(0)->CName.toStdString(), "From, \"cache\"");
        EXPECT_DOUBLE_EQ(set.GetParam(0)->Factory, 1.3);
    }
    // Now the type file is the newer one, so the cache must be ignored and then overwritten.
    SetAge("type.ini", 100);
    {
        TParams set;
        Load(set);
        EXPECT_EQ(set.GetParam(0)->CName.toStdString(), "From type");
    }
    EXPECT_TRUE(Read("type.vtr").startsWith(QLatin1String("p1,\"From type\",")));
}

// The first cache line is good and the second has an unclosed quote. If the good line were kept,
// c1 would show up among the names.
TEST_F(ParamFiles, ACacheThatFailsPartWayIsDroppedWhole) {
    Write("type.ini", "[Params]\nname0=p\nRange0=1-2\n[p1]\nt=D\n[p2]\nt=D\n");
    Write("type.vtr", "c1,a,D,,0,0,1,1\r\nc2,\"unclosed,D\r\n");
    // Without this the cache might not be tried at all, and the test would pass without reaching
    // the broken line.
    SetAge("type.ini", -100);
    TParams set;
    EXPECT_EQ(Load(set), (std::vector<std::string>{"p1", "p2"}));
}

// An online parameter shows its factory value until it is read, but that value must not be sent to
// the device as if it were known. WriteAll names such parameters in its message, and a ReadAll
// lifts the block.
TEST_F(ParamFiles, OnlineValuesStartAtFactoryFromEitherSourceAndAreNotWrittenUnread) {
    Write("type.ini", "[Params]\nname0=p\nRange0=1-2\n[p1]\nt=D\nf=2\n[p2]\nt=DO\nf=4\n");
    for (int pass = 0; pass < 2; ++pass) {  // the type file, then the cache
        // The first pass has left a cache behind; an older type file makes the second pass read
        // from it.
        if (pass == 1) SetAge("type.ini", -100);
        TParams set;
        Load(set);
        EXPECT_DOUBLE_EQ(set.GetParam(1)->Value(), 4) << pass;
        QString msg;
        set.Params()->WriteAll(msg);
        EXPECT_EQ(msg.toStdString(), "Not read from the device: p2") << pass;
        set.Params()->ReadAll(msg);
        EXPECT_EQ(msg.toStdString(), "Read ok");
        set.Params()->WriteAll(msg);
        EXPECT_EQ(msg.toStdString(), "Write OK!") << pass;
    }
}

// A failed lookup gives -1, and a failed read gives 0 with the message "No param!". As 0 can also
// be a real value, LastMsg is what tells the two apart, and a read that succeeds clears it.
TEST_F(ParamFiles, AMissingNameIsNoParamNeverAnotherParameter) {
    Write("type.ini", "[Params]\nname0=p\nRange0=1\n[p1]\nt=D\nf=3\n");
    TParams empty;
    EXPECT_EQ(empty.IndexOfParam(QStringLiteral("p1")), -1);
    EXPECT_EQ(empty.LastMsg().toStdString(), "No param!");
    TParams set;
    Load(set);
    EXPECT_EQ(set.IndexOfParam(QStringLiteral("P1")), 0);
    EXPECT_EQ(set.IndexOfParam(QStringLiteral("p9")), -1);
    EXPECT_DOUBLE_EQ(set.ReadByName(QStringLiteral("p9")), 0);
    EXPECT_EQ(set.LastMsg().toStdString(), "No param!");
    EXPECT_DOUBLE_EQ(set.ReadByIndex(-1), 0);
    EXPECT_EQ(set.LastMsg().toStdString(), "No param!");
    EXPECT_DOUBLE_EQ(set.ReadByName(QStringLiteral("p1")), 3);
    EXPECT_TRUE(set.LastMsg().isEmpty());
}

// Load itself expects Setup to give no message, so missing files are not an error. The cache is
// written even for an empty table, and Model falls back to "Params".
TEST_F(ParamFiles, MissingFilesGiveAnEmptyTableOrFactoryValues) {
    TParams set;
    EXPECT_TRUE(Load(set).empty());
    EXPECT_TRUE(QFile::exists(Path("type.vtr")));
    EXPECT_EQ(set.Model().toStdString(), "Params");
}

// Inserting at 3 into an empty list first fills up the places before it, so the count is 4.
// Inserting at 0 then moves Carry from 3 to 4 and makes the count 5. A position past the end gives
// null, and names must match in case.
TEST(AllParamsList, FindsSetsByPositionAndExactName) {
    TAllParams all;
    TParams a, b;
    a.SetFormName(QStringLiteral("Line"));
    b.SetFormName(QStringLiteral("Carry"));
    all.Insert(3, &b);
    all.Insert(0, &a);
    EXPECT_EQ(all.Count(), 5);
    EXPECT_EQ(all.GetParams(0), &a);
    EXPECT_EQ(all.GetParams(4), &b);
    EXPECT_EQ(all.GetParams(9), nullptr);
    EXPECT_EQ(all.IndexOfFormName(QStringLiteral("Carry")), 4);
    EXPECT_EQ(all.IndexOfFormName(QStringLiteral("carry")), -1);
    EXPECT_EQ(all.FindParams(QStringLiteral("Nope")), nullptr);
}

// A list with one empty field must come back as one field and not as none.
TEST(CommaText, ReadsBackWhatItWrites) {
    const std::vector<QStringList> cases = {{"a", "b c", "", "x,y", "q\"t", "\t"}, {""}, {"plain"}, {"\"", ",,"}};
    for (const QStringList& fields : cases) {
        QStringList back;
        ASSERT_TRUE(SplitCommaText(JoinCommaText(fields), back));
        EXPECT_EQ(back, fields);
    }
    QStringList f;
    EXPECT_FALSE(SplitCommaText(QStringLiteral("\"open"), f));
    // After a closing quote only a separator or the end may follow; the b makes the split fail.
    EXPECT_FALSE(SplitCommaText(QStringLiteral("\"a\"b,c"), f));
}

}  // namespace
