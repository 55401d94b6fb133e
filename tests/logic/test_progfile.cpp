// Reading and writing the program file and its parameters file.
#include "logic/calcsteps.h"
#include "logic/flowsteps.h"
#include "logic/stepprogram.h"
#include "logictest.h"
#include "platform/text/atomicfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace logictest;

namespace {

// A file that cannot be opened gives "<missing>" and not an empty array, so a comparison can tell
// a missing file from an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The bytes go out untranslated, so the "\r\n" in the tests reaches the disk as written. A failed
// ASSERT_TRUE returns from this helper only; the calling test runs on and fails at its own checks.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each test gets a new fixture object, and with it an empty temporary directory and a capture of
// its own. SetUp registers the step kinds first, because reading a line looks its keyword up in
// AvailableSteps.
class ProgFile : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestSteps(); }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
    Capture capture;
};

// One input line and what the step read from it must hold. With a null keyword the other fields
// are not looked at.
struct LineCase {
    const char* line;
    const char* keyword;  // nullptr: the line is ignored
    const char* id;
    const char* args;  // as written back
    const char* comment;
};

// The text before "=" becomes the id only if it has the form of a name: "jump=Target1" gives the
// id "jump", while "1jump=Target1" and "a b=c" stay whole as arguments. Numbers are written back
// with the decimals of their kind, so 12.5 becomes "12.5000" for Double and 1.5 becomes "1.500"
// for Wait. An empty Program line takes the start label Pause and the interval 100.
const LineCase kLines[] = {
    {"", nullptr, "", "", ""},
    {"     ", nullptr, "", "", ""},
    {"no colon at all", nullptr, "", "", ""},
    {"# Label: commented out", nullptr, "", "", ""},
    {"Go=to: x", nullptr, "", "", ""},
    {"Label: Begin # where it starts", "Label", "Begin", "Begin", "where it starts"},
    {"Label: a=b", "Label", "a=b", "a=b", ""},  // a name keeps its "="
    {"Program: x=y, 5", "Program", "x=y", "x=y, 5", ""},
    {"Goto: jump=Target1", "Goto", "jump", "Target1", ""},
    {"Goto: 1jump=Target1", "Goto", "", "1jump=Target1", ""},
    {"Goto: a b=c", "Goto", "", "a b=c", ""},
    {"   goto : Next", "Goto", "", "Next", ""},
    {"Goto: Lbl in Other", "Goto", "", "Lbl in Other", ""},
    {"Double: speed?=12.5 # mm/s", "Double", "speed?", "12.5000", "mm/s"},
    {"Double: Pop", "Double", "", "Pop", ""},
    {"Double: x=", "Double", "", "0.0000", ""},
    {"Calc: p x? = 3", "Calc", "", "p x? = 3.0000", ""},
    {"Calc: p x? Push", "Calc", "", "p x? Push", ""},
    {"StackCond: s == 2.5", "StackCond", "", "s == 2.5000", ""},
    {"CalcStack: s Swap", "CalcStack", "", "s Swap", ""},
    {"CalcStack: s += Pop", "CalcStack", "", "s += Pop", ""},
    {"Program: Main start Begin, 50", "Program", "Main", "Main start Begin, 50", ""},
    {"Program: restart, 100", "Program", "restart", "restart, 100", ""},
    {"Program: Main start Begin", "Program", "Main", "Main start Begin, 0", ""},
    {"Program:", "Program", "", " start Pause, 100", ""},
    {"Wait: 1.5", "Wait", "", "1.500", ""},
    {"Repeat: Other", "Repeat", "", "Other", ""},
    {"-: plain words", "-", "", "plain words", ""},
    {"---: Block | 3", "---", "", "Block   |   3", ""},
    {"---: Block", "---", "", "Block", ""},
    {"CondNoSuch: Start button", "-", "", "CondNoSuch::Start button", ""},
    {"CondAInpOn: Start button", "CondAInpOn", "", "Start button", ""},  // no such bit: kept as read
    {"Unknown: = 5", "-", "", "Unknown ::= 5", ""},                      // never read back as an id "Unknown::"
};

// Each line is read into a list of its own. A line that is kept gives two entries, its step and
// the end marker that reading adds; an ignored line gives only the marker.
TEST_F(ProgFile, ReadsEachLineByTheLineSyntax) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        TAllSteps list;
        list.ReadProgramText({QString::fromUtf8(c.line)});
        if (!c.keyword) {
            EXPECT_EQ(list.Count(), 1);  // the end marker alone
            continue;
        }
        ASSERT_EQ(list.Count(), 2);
        // Safe to use only after the ASSERT on the count, since for an ignored line index 0 would
        // be the end marker.
        TStepBasic* s = list.Step(0);
        EXPECT_EQ(s->Keyword(), c.keyword);
        EXPECT_EQ(s->Id, c.id);
        EXPECT_EQ(s->ArgsText(), c.args);
        EXPECT_EQ(s->Comment, c.comment);
        // Kind is otherwise an index into AvailableSteps, so -1 cannot be mistaken for a
        // registered step.
        EXPECT_EQ(list.Line(1)->Kind, -1);
    }
}

// ParseArgs gets the bare argument text, without keyword or comment. Wholly empty arguments bring
// the defaults Pause and 100, but "Main, 7.6" leaves the label empty, and a missing interval reads
// as 0.
TEST_F(ProgFile, ProgramArgumentsGiveNameStartLabelAndInterval) {
    struct Case {
        const char* args;
        const char* name;
        const char* label;
        double interval;
    } cases[] = {
        {"Main start Begin, 50", "Main", "Begin", 50},
        {"restart, 100", "restart", "", 100},  // "start" only as a whole word
        {"Restarter start Go,20", "Restarter", "Go", 20},
        {"Main start Begin", "Main", "Begin", 0},
        {"", "", "Pause", 100},
        {"Main, 7.6", "Main", "", 7.6},
        {"Main start pause, 10", "Main", "pause", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TStepProgram p;
        p.ParseArgs(c.args);
        EXPECT_EQ(p.Id, c.name);
        EXPECT_EQ(p.StartLabel, c.label);
        EXPECT_DOUBLE_EQ(p.Interval, c.interval);
    }
}

// Step text and comment have separate limits. Three lines go in, so the count is 4 with the end
// marker; the short Goto is not cut, so only two lines are reported.
TEST_F(ProgFile, LongTextsAreCutAndReported) {
    TAllSteps list;
    TProgFileReport report;
    const QString args(250, 'a');
    const QString comment(450, 'c');
    list.ReadProgramText({"-: " + args, "-: x #" + comment, "Goto: A"}, &report);
    ASSERT_EQ(list.Count(), 4);
    // The 200 characters after the colon, the blank after it among them.
    EXPECT_EQ(static_cast<TStepComment*>(list.Step(0))->Text.size(), 199);
    // The comment of 450 characters keeps its first 400, and the short step text before it does
    // not change that limit.
    EXPECT_EQ(list.Step(1)->Comment.size(), 400);
    EXPECT_EQ(report.CutLines.size(), 2);
}

// The 400 blanks put the colon past the part of the line that is searched for it, so the line is
// treated like one with no colon at all.
TEST_F(ProgFile, AColonBeyondTheStepTextIgnoresTheLine) {
    TAllSteps list;
    list.ReadProgramText({QString(400, ' ') + "Goto: A"});
    EXPECT_EQ(list.Count(), 1);
}

// The layout of every kind of line: labels and programs at the margin, other
// steps indented by two blanks, the keyword field 20 wide unless longer,
// comments from column 60.
TEST_F(ProgFile, WritesTheColumnLayout) {
    const QString in = Path("in.prg");
    // The input is deliberately unaligned, without indent or padding, so whatever columns the
    // output has come from the writer.
    WriteAll(in,
             "---: Machine programs\r\n"
             "Program: Main start Begin, 100 # the main sequence\r\n"
             "Label: Begin\r\n"
             "Double: speed?=12.5 # mm/s\r\n"
             "Goto: jump=Begin\r\n"
             "TestVeryLongKeyword: unpadded\r\n"
             "Calc: p speed? + 1 # padded to the comment column\r\n"
             "-: a step text that by itself reaches beyond the comment column # not padded\r\n"
             "StackCond: s <> 2\r\n"
             "CondNoSuch: Start button # kept\r\n"
             "Repeat:\r\n");
    TAllSteps list;
    list.ReadProgramFile(in);
    // Reading leaves the list unmodified, and saving an unmodified list leaves the file alone, so
    // the flag is set by hand to force the write.
    list.Modified = true;
    const QString out = Path("out.prg");
    ASSERT_TRUE(list.WriteProgramFile(out));
    const QString golden = QStringLiteral(VILO_TEST_DATA "/layout.prg");
    // VILO_UPDATE_GOLDEN=1 writes the reference anew (look at it before committing).
    if (qEnvironmentVariableIsSet("VILO_UPDATE_GOLDEN")) WriteAll(golden, ReadAll(out));
    EXPECT_EQ(ReadAll(out), ReadAll(golden));
    // A successful write clears the flag, so saving again has nothing to do.
    EXPECT_FALSE(list.Modified);
}

// The reference is already in the written layout, so reading and writing it must give the same
// bytes. A difference here means that the reader loses something or that the writer does not
// settle on one form.
TEST_F(ProgFile, AFreshlyReadFileWritesBackTheSameLines) {
    const QString golden = QStringLiteral(VILO_TEST_DATA "/layout.prg");
    TAllSteps list;
    list.ReadProgramFile(golden);
    list.Modified = true;
    ASSERT_TRUE(list.WriteProgramFile(Path("again.prg")));
    EXPECT_EQ(ReadAll(Path("again.prg")), ReadAll(golden));
}

// The text has extra blanks after "Program:" and an unindented Double, which a rewrite would
// straighten out, so unchanged bytes prove that nothing was written. The call still returns true:
// having nothing to save is not a failure.
TEST_F(ProgFile, NothingIsWrittenWhenUnmodified) {
    const QString in = Path("same.prg");
    const QByteArray text = "Program:   Main, 100\r\nDouble: v?=1\r\n";
    WriteAll(in, text);
    TAllSteps list;
    list.ReadProgramFile(in);
    ASSERT_TRUE(list.WriteProgramFile());
    EXPECT_EQ(ReadAll(in), text);
    EXPECT_FALSE(QFile::exists(Path("same.ini")));
}

// The parameters file lies beside the program file under the same base name. Only an id ending in
// "?" is a parameter, so speed? goes from 1 to 2.5 while free stays 4 although the file offers 9.
TEST_F(ProgFile, ParametersFileOverridesTheProgramFile) {
    const QString in = Path("params.prg");
    WriteAll(in, "Program: Main, 100\r\n  Double: speed?=1 # set\r\n  Double: free=4\r\n  Double: bad?=7\r\n");
    WriteAll(Path("params.ini"), "[ProgramParams]\r\nspeed?=2.5\r\nbad?=x\r\nfree=9\r\n");
    TAllSteps list;
    list.ReadProgramFile(in);
    EXPECT_DOUBLE_EQ(Param(list, "speed?"), 2.5);
    EXPECT_DOUBLE_EQ(Param(list, "bad?"), 7);  // unreadable: the file's value stays
    EXPECT_DOUBLE_EQ(Param(list, "free"), 4);  // not a parameter
    // Values taken over from the parameters file do not count as changes, or every load would lead
    // to a save.
    EXPECT_FALSE(list.ParamsModified);

    EXPECT_TRUE(list.SetParam("speed?", 3));
    // SetParam refuses both an id without "?" and an id that is not in the list, and tells the
    // caller by returning false.
    EXPECT_FALSE(list.SetParam("free", 3));
    EXPECT_FALSE(list.SetParam("missing?", 3));
    EXPECT_TRUE(list.ParamsModified);
    // Taken before the save, as the program file must come through it byte for byte even though a
    // value in memory has changed.
    const QByteArray program = ReadAll(in);
    ASSERT_TRUE(list.WriteProgramFile());
    EXPECT_EQ(ReadAll(in), program);  // only the parameters changed
    // The parameters file holds five decimals, where the Double line in a program has four.
    EXPECT_TRUE(ReadAll(Path("params.ini")).contains("speed?=3.00000"));
    EXPECT_FALSE(list.ParamsModified);
}

// A missing file leaves a usable list with just the end marker. The caller learns of it from the
// report, and the user from a single message.
TEST_F(ProgFile, AMissingFileIsReportedAndLeavesTheEndMarker) {
    TAllSteps list;
    TProgFileReport report;
    list.ReadProgramFile(Path("none.prg"), &report);
    EXPECT_TRUE(report.Missing);
    EXPECT_EQ(list.Count(), 1);
    ASSERT_EQ(capture.Messages().size(), 1);
    EXPECT_EQ(capture.Messages()[0], "Logic program file: " + Path("none.prg") + " not found!");
}

// All unknown commands of one file are joined by line breaks into one message, so a file with many
// of them does not bring up a message for each.
TEST_F(ProgFile, UnknownKeywordsAreKeptAndReportedOnce) {
    const QString in = Path("unknown.prg");
    WriteAll(in, "Program: Main, 100\r\nCondNoSuch: Start\r\nDoNoSuch: Lamp\r\n");
    TAllSteps list;
    TProgFileReport report;
    list.ReadProgramFile(in, &report);
    EXPECT_EQ(report.UnknownCommands, QStringList({"CondNoSuch:Start", "DoNoSuch:Lamp"}));
    ASSERT_EQ(capture.Messages().size(), 1);
    EXPECT_EQ(capture.Messages()[0], "Unknown command: CondNoSuch:Start\nUnknown command: DoNoSuch:Lamp");
    // The line has become a comment step. The doubled colon parts the old keyword from its
    // arguments, and SetKind can later split the text there to restore the step.
    EXPECT_EQ(list.ProgramText()[1], "  -:                CondNoSuch::Start");
}

// Four of the steps cannot be read; the Double line can. Their text is kept as it came so that
// saving does not lose it, and running them must change neither the stack nor a parameter.
TEST_F(ProgFile, AnUnknownOperatorIsKeptAsReadAndDoesNothing) {
    TAllSteps list;
    TProgFileReport report;
    list.ReadProgramText({"Program: T, 0", "StackCond: s <> 2", "StackCond: s =", "CalcStack: s Push2 4",
                          "Calc: p x? ++ 1", "Double: x?=5"},
                         &report);
    EXPECT_EQ(report.UnreadableSteps.size(), 4);
    EXPECT_EQ(list.Step(1)->ArgsText(), "s <> 2");
    EXPECT_EQ(list.Step(2)->ArgsText(), "s =");
    EXPECT_EQ(list.Step(3)->ArgsText(), "s Push2 4");
    EXPECT_EQ(list.Step(4)->ArgsText(), "p x? ++ 1");

    auto* program = ProgramOf(list, "T");
    // The context is filled in by hand because the steps are run directly here, not by a running
    // program.
    TStepContext& ctx = program->Context;
    ctx.Program = program;
    ctx.ProgramIndex = 0;
    program->PushValue(1);
    for (int i = 1; i <= 4; ++i) {
        // Set to true before each step, so a false afterwards must come from the step itself. An
        // unreadable condition counts as not met.
        ctx.LastCondition = true;
        list.Step(i)->Enter(ctx);
        // Execute returns the index of the next step, so i + 1 means that the program simply goes
        // on to the following line.
        EXPECT_EQ(list.Step(i)->Execute(ctx), i + 1);
        if (list.Step(i)->IsCondition()) {
            EXPECT_FALSE(ctx.LastCondition);
        }
    }
    // The stack still holds the 1 pushed before the loop, and x? still has the 5 from its own
    // line.
    EXPECT_EQ(program->ValuesText(), "1.0000");
    EXPECT_DOUBLE_EQ(Param(list, "x?"), 5);
}

// The comment text carries the keyword and arguments as "Goto::Label1 in Main". The id is not part
// of that text, yet "jump" has to be there again after the way back.
TEST_F(ProgFile, CommentingALineOutAndBackRestoresIt) {
    TAllSteps list;
    list.ReadProgramText({"Goto: jump=Label1 in Main # why"});
    TOneProgStep* line = list.Line(0);
    // Kinds are looked up by keyword, since a kind is the position in AvailableSteps and moves
    // when the registration order changes.
    const int comment = AvailableSteps->IndexOfKeyword("-");
    const int gotoKind = AvailableSteps->IndexOfKeyword("Goto");
    line->SetKind(comment);
    EXPECT_EQ(line->Kind, comment);
    EXPECT_EQ(line->Step->ArgsText(), "Goto::Label1 in Main");
    EXPECT_EQ(line->Step->Comment, "why");
    line->SetKind(comment);  // commenting a comment restores the step
    EXPECT_EQ(line->Kind, gotoKind);
    EXPECT_EQ(line->Step->ArgsText(), "Label1 in Main");
    EXPECT_EQ(line->Step->Id, "jump");
    EXPECT_EQ(line->Step->Comment, "why");
}

// The text has the form in which an unknown keyword is kept. Once the part before "::" names a
// registered step, commenting the line again turns it back into that step.
TEST_F(ProgFile, AKeptUnknownLineIsRestoredWhenItsKeywordIsKnown) {
    TAllSteps list;
    list.ReadProgramText({"-: Goto::Somewhere"});
    list.Line(0)->SetKind(AvailableSteps->IndexOfKeyword("-"));
    EXPECT_EQ(list.Step(0)->Keyword(), "Goto");
    EXPECT_EQ(list.Step(0)->ArgsText(), "Somewhere");
}

// Both files hold the same label, with its umlauts as one byte each in the first and two bytes
// each in the second. The first is not valid UTF-8, as 0xE4 is not followed by continuation bytes.
// The lines are already in the written layout, so only a change of encoding could alter the bytes.
TEST_F(ProgFile, KeepsTheEncodingTheFileCameIn) {
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cp1252.prg", QByteArray("Label:              L\xe4ht\xf6\r\n")},
        {"utf8.prg", QByteArray("Label:              L\xc3\xa4ht\xc3\xb6\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path(c.name), c.bytes);
        TAllSteps list;
        list.ReadProgramFile(Path(c.name));
        EXPECT_EQ(list.Step(0)->Id, QString::fromUtf8("Lähtö"));
        list.Modified = true;
        ASSERT_TRUE(list.WriteProgramFile());
        EXPECT_EQ(ReadAll(Path(c.name)), c.bytes);
    }
}

// A save that fails must leave the old file whole and Modified set, so that the user can try again
// without losing the changes.
TEST_F(ProgFile, AFailedWriteKeepsTheOldFileAndTheChanges) {
    const QString in = Path("keep.prg");
    const QByteArray text = "Label: A\r\n";
    WriteAll(in, text);
    TAllSteps list;
    list.ReadProgramFile(in);
    list.Modified = true;
    // A hook that returns false makes the write fail; this one does so for the program file and
    // lets other targets through.
    platform::SetAtomicWriteHook([](const QString&, const QString& target) { return !target.endsWith(".prg"); });
    QString error;
    EXPECT_FALSE(list.WriteProgramFile(QString(), &error));
    // The hook is global, so it is taken out before the checks; left in place, it would fail the
    // program writes of later tests.
    platform::SetAtomicWriteHook({});
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(in), text);
    EXPECT_TRUE(list.Modified);
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
        if (f.startsWith(".") || f.contains("tmp")) QFile::remove(dir.path() + "/" + f);
}

// Labels differing only in case are two labels. Comment lines keep their ids but are found only
// when the second argument is true, so a commented-out label is no jump target by default.
TEST_F(ProgFile, IdLookupIsExactAndSkipsComments) {
    TAllSteps list;
    list.ReadProgramText({"-: c=x", "Label: A", "Label: a", "--: AutoAddEnd=end"});
    EXPECT_EQ(list.IndexOfId("A"), 1);
    EXPECT_EQ(list.IndexOfId("a"), 2);
    EXPECT_EQ(list.IndexOfId("c"), -1);
    EXPECT_EQ(list.IndexOfId("c", true), 0);
    EXPECT_EQ(list.IndexOfId("AutoAddEnd", true), 3);
}

// IdsOf gives the matching ids in list order and then the fixed names. A program counts as a label
// here, and IdsOfParams goes by the "?" alone, so it also lists the id on a comment line.
TEST_F(ProgFile, CombosListLabelsProgramsAndParameters) {
    TAllSteps list;
    list.ReadProgramText({"Program: P, 10", "Label: A", "Double: v?=1", "Goto: g?=A", "-: c?=x"});
    EXPECT_EQ(list.IdsOf([](const TStepBasic& s) { return s.IsLabel(); }, {"Pause", "Repeat"}),
              QStringList({"P", "A", "Pause", "Repeat"}));
    EXPECT_EQ(list.IdsOfParams(), QStringList({"v?", "g?", "c?"}));
}

// The position of a keyword is the Kind of its steps, so a keyword inserted in between shifts all
// those after it. The three slices join up: 0 to 14, 15 to 26, 27 to 30.
TEST_F(ProgFile, KeywordsRegisterInTheirOrder) {
    const QStringList first = AvailableSteps->Keywords().mid(0, 15);
    EXPECT_EQ(first, QStringList({"---", "--", "-", "Label", "Program", "Goto", "IfTrueGoto", "IfFalseGoto", "Repeat",
                                  "Pause", "Run", "Start", "Wait", "Call", "Double"}));
    EXPECT_EQ(AvailableSteps->Keywords().mid(15, 12),
              QStringList({"CondAInpOn", "CondAInpOff", "DoAOutOn", "DoAOutOff", "IOSimuOn", "IOSimuOff", "CondMeas>",
                           "CondMeas<", "CondMove", "SetCounter", "GetCounter", "SetPriority"}));
    EXPECT_EQ(AvailableSteps->Keywords().mid(27, 4), QStringList({"Calc", "ParamCond", "CalcStack", "StackCond"}));
    // The lookup trims blanks and ignores case. Counting from 0 at "---", IfTrueGoto is at 6.
    EXPECT_EQ(AvailableSteps->IndexOfKeyword("  ifTRUEgoto "), 6);
}

// Programs are indented by two blanks and labels by four. Index 3 is the end marker behind the
// three lines read, shown as a row of dashes.
TEST_F(ProgFile, OutlineTextIndentsByLevel) {
    TAllSteps list;
    list.ReadProgramText({"Label: A", "Program: P, 10", "Goto: A"});
    EXPECT_EQ(list.Line(0)->OutlineText(), "    Label A");
    EXPECT_EQ(list.Line(1)->OutlineText(), "  Program P, 10");
    EXPECT_EQ(list.Line(3)->OutlineText(), "----------");
}

}  // namespace
