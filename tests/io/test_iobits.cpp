/*
 * Checks how a set of I/O bits is built from a text file of bit lines, how it is looked up and
 * checked by name or number, and how it is written back. A line is parsed into a name, an
 * inversion, a required state, a filter level and an interrupt flag; building then writes the
 * initial values to the installed provider. Most tests go through the fixture's Make, which writes
 * the two input files into a temporary folder and loads them. Saving regenerates the lines and
 * writes the file when one differs. The provider and the file fault hook are global and are put
 * back after a test.
 */
#include "io/v6cio.h"
#include "io/vIoBits.h"
#include "platform/text/atomicfile.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// The simulated provider with filter levels and interrupts that it keeps, as
// the card library does.
std::array<std::atomic<int>, SimBitCount> gFilters;
// Atomic like the levels above, and static because the provider's captureless lambdas can reach
// nothing else.
std::array<std::atomic<bool>, SimBitCount> gIrqs;
// Sends an index outside the range to the last element, the same rule the simulated bits follow,
// so a bad index never leaves the arrays.
int32_t Clip(int32_t i) { return i < 0 || i >= SimBitCount ? SimBitCount - 1 : i; }
// Starts as a copy of the simulated table and replaces five entries, so bits and counters still
// act on the simulated state while levels and interrupts can be read back.
const TV6cIoDriver KeepingDriver = [] {
    TV6cIoDriver d = SimulatedIoDriver;
    d.SetBitInputDFilter = [](int32_t i, int32_t f) { gFilters[size_t(Clip(i))] = f; };
    d.GetBitInputDFilter = [](int32_t i) -> int32_t { return gFilters[size_t(Clip(i))]; };
    d.PossibleBitHWIRQ = [](int32_t) -> TIoBool { return IoTrue; };
    d.SetBitHWIRQ = [](int32_t i, TIoBool on) -> TIoBool {
        gIrqs[size_t(Clip(i))] = IoBoolValue(on);
        return IoTrue;
    };
    d.GetBitHWIRQ = [](int32_t i) -> TIoBool { return ToIoBool(gIrqs[size_t(Clip(i))]); };
    return d;
}();

class IoBits : public ::testing::Test {
protected:
    void SetUp() override {
        InitSimulatedIo();
        InstallSimulatedDriver();
        ASSERT_TRUE(dir.isValid());
        names = dir.filePath("ionames.txt");
        pos = dir.filePath("posnames.txt");
    }
    void TearDown() override {
        InstallSimulatedDriver();
        // An empty hook ends fault injection; left in place it would make file writes of later
        // tests fail.
        platform::SetAtomicFaultHook({});
    }
    void Write(const QString& path, const QStringList& lines) { ASSERT_TRUE(platform::WriteTextLines(path, lines)); }
    QStringList Read(const QString& path) {
        QStringList lines;
        platform::ReadTextLines(path, &lines);
        return lines;
    }
    // The files must be on disk before the constructor runs, since it reads them. Both are
    // rewritten on each call, so a second call in one test replaces what the first set saved.
    std::unique_ptr<TvIoBits> Make(const QStringList& lines, const QStringList& posNames = {}) {
        Write(names, lines);
        Write(pos, posNames);
        return std::make_unique<TvIoBits>(names, pos);
    }

    QTemporaryDir dir;
    QString names, pos;
};

// One input line with the fields expected from it and the text the bit writes back.
struct LineCase {
    const char* line;
    const char* name;
    bool inverted;
    TeMust must;
    int filter;
    bool irq;
    const char* written;  // at bit 12
};

// Lines come in two forms. After "=", letters may stand in any order, and are written back as i,
// state, level, h: "h9R" becomes "R9h". With semicolons the fields are inversion, state, level and
// interrupt by position, and they are written back in the "=" form. Level 3 is the default and is
// left out on writing. The number written is the bit's position, so "7 press up" loaded as bit 12
// comes back with 12.
const LineCase kLines[] = {
    {"12 cut down=iW", "cut down", true, mustWaitOn, 3, false, "12 cut down=iW"},
    {"7 press up;1;O;5;", "press up", true, mustOn, 5, false, "12 press up=iO5"},
    {"3 saw motor", "saw motor", false, mustDoC, 3, false, "12 saw motor"},
    {"12 cut is down=iO5h", "cut is down", true, mustOn, 5, true, "12 cut is down=iO5h"},
    {"12 a=h9R", "a", false, mustWarnOn, 9, true, "12 a=R9h"},
    {"12 b=fw", "b", false, mustOff, 3, false, "12 b=f"},         // the first state letter counts
    {"12 c= O", "c", false, mustDoC, 3, false, "12 c"},           // a blank is a state: don't care
    {"12 d=0", "d", false, mustDoC, 0, false, "12 d=0"},          // no digit states in this form: 0 is a filter
    {"x;0;2;0;0", "x", true, mustWaitOff, 0, true, "12 x=iw0h"},  // digits as states; "0" is a yes
    {"x;;;abc;", "x", false, mustDoC, 3, false, "12 x"},
    {"x;;Q;-4", "x", false, mustDoC, 0, false, "12 x=0"},  // a negative level is 0
    {"x;;;15", "x", false, mustDoC, 9, false, "12 x=9"},   // above 9: 9
    {"12", "", false, mustDoC, 3, false, "12 "},           // a number without blank: no name
    {"no number here", "no number here", false, mustDoC, 3, false, "12 no number here"},
    {"12  spaced  =i", "spaced", true, mustDoC, 3, false, "12 spaced=i"},
    {"", "", false, mustDoC, 3, false, "12 "},
    {"?", "?", false, mustDoC, 3, false, "12 ?"},
};

}  // namespace

TEST_F(IoBits, LinesReadAndWrittenBackUnderBothProviders) {
    for (bool keeping : {false, true}) {
        for (const LineCase& c : kLines) {
            SCOPED_TRACE(std::string(c.line) + (keeping ? " (provider keeps levels)" : " (simulated provider)"));
            InitSimulatedIo();
            // The provider has to be in place before Make, because building the bits already
            // writes to it.
            IoDriver.Install(keeping ? KeepingDriver : SimulatedIoDriver);
            QStringList lines;
            // Twelve filler lines put the tested line at index 12; the position in the file, not
            // the number in the text, decides the bit.
            for (int k = 0; k < 12; ++k) lines << QString::number(k);
            lines << QString::fromUtf8(c.line);
            auto bits = Make(lines);
            const TIoBit* b = bits->Bit(12);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Name(), QString::fromUtf8(c.name));
            EXPECT_EQ(b->Inverted(), c.inverted);
            EXPECT_EQ(b->MustBeOn(), c.must);
            // The simulated provider answers level 1 and no interrupt whatever is set, so under it
            // these two values can come only from the bit object itself.
            EXPECT_EQ(b->Filter(), c.filter);
            EXPECT_EQ(b->HWInterrupt(), c.irq);
            EXPECT_EQ(b->LineText(), QString::fromUtf8(c.written));
            // A bit that must be on, or is waited for to go on, starts on. A warn-on bit starts
            // off.
            EXPECT_EQ(b->Value(), c.must == mustOn || c.must == mustWaitOn) << "the initial value";
            if (keeping) {
                // Skipped for the simulated provider, which does not keep levels.
                EXPECT_EQ(IoDriver->GetBitInputDFilter(12), c.filter) << "the provider got the level";
            }
        }
    }
}

TEST_F(IoBits, AShortFileGivesTheFurtherBitsTheNameQuestionMark) {
    auto bits = Make({"0 first", "1 second"});
    // The count is the provider's number of bits, not the number of lines in the file.
    ASSERT_EQ(bits->nBits(), 48);
    EXPECT_EQ(bits->Bit(1)->Name(), "second");
    EXPECT_EQ(bits->Bit(2)->Name(), "?");
    EXPECT_EQ(bits->Bit(47)->LineText(), "47 ?");
    EXPECT_EQ(bits->OrigNames().size(), 48);
    // Loading does not count as a change, even when lines were filled in.
    EXPECT_TRUE(bits->Saved());
    EXPECT_TRUE(bits->LoadMessages().isEmpty());
}

TEST_F(IoBits, MissingFilesAreReportedAndTheNamesAreTheNumbers) {
    // Built directly, as Make would create both files. The expected messages show the position
    // names being read first.
    TvIoBits bits(dir.filePath("none.txt"), dir.filePath("nopos.txt"));
    EXPECT_EQ(bits.LoadMessages(), QStringList({QString("File \"%1\" not found!").arg(dir.filePath("nopos.txt")),
                                                QString("File \"%1\" not found!").arg(dir.filePath("none.txt"))}));
    EXPECT_EQ(bits.Bit(5)->Name(), "");  // the line "5" is a bare number
    // The name is empty, so this match comes from the number.
    EXPECT_EQ(bits.FindBit("5", true), 5);
    EXPECT_EQ(bits.Bits().size(), 48u);
}

TEST_F(IoBits, BuildingWritesEveryBitsInitialValue) {
    // All bits go on first, so a bit that reads off afterwards was written by the building and not
    // merely left alone.
    for (int i = 0; i < 48; ++i) IoDriver->SetBit(i, IoTrue);
    auto bits = Make({"0 a=O", "1 b=W", "2 c=w", "3 d=f", "4 e=R", "5 f"});
    const bool expected[] = {true, true, false, false, false, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(IoBoolValue(IoDriver->GetBit(i)), expected[i]) << i;
    // Bits without a line of their own are written off as well.
    for (int i = 6; i < 48; ++i) EXPECT_FALSE(IoBoolValue(IoDriver->GetBit(i))) << i;
}

TEST_F(IoBits, GridPlacesGatesInColumnsAndBitsInRows) {
    auto bits = Make({});
    // Left is 10 + 100 * gate and top is 15 + 15 * bit within the gate. Bit 47 is bit 7 of gate 5,
    // so it stands at 510.
    EXPECT_EQ(bits->Bit(0)->GridLeft, 10);
    EXPECT_EQ(bits->Bit(0)->GridTop, 15);
    EXPECT_EQ(bits->Bit(7)->GridTop, 15 + 7 * 15);
    EXPECT_EQ(bits->Bit(8)->GridLeft, 110);
    EXPECT_EQ(bits->Bit(47)->GridLeft, 510);
}

TEST_F(IoBits, FindBitByNameByNumberAndUnknown) {
    QStringList lines;
    for (int k = 0; k < 48; ++k) lines << QString::number(k);
    lines[3] = "3 cut is down=iW";
    lines[12] = "12 12";  // bit 12's name is "12": a leading number only, no name
    lines[20] = "20 press up";
    lines[21] = "21 press up";  // a second bit of the same name
    auto bits = Make(lines);
    // The second argument of FindBit picks the answer for an unknown text: true gives -1, false
    // gives 0. With 0 the caller cannot tell an unknown bit from bit 0. The last case has more
    // digits than a 32-bit number holds and must count as unknown.
    struct {
        const char* text;
        int minusOne;
        int zero;
    } cases[] = {
        {"cut is down", 3, 3},
        {"  cut is down  ", 3, 3},
        {"3 cut is down", 3, 3},
        {"40 cut is down", 3, 3},  // the name wins over the number
        {"40 cut is down=O", 3, 3},
        {"Cut Is Down", -1, 0},  // names compare with case
        {"12", 12, 12},
        {"17", 17, 17},
        {"17=i", 17, 17},
        {"17 nothing", 17, 17},  // no such name: the number
        {"press up", 20, 20},    // the first of two
        {"nothing", -1, 0},
        {"", -1, 0},
        {"48", -1, 0},  // beyond the bits
        {"-1", -1, 0},
        {"123456789012", -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bits->FindBit(c.text, true), c.minusOne) << c.text;
        EXPECT_EQ(bits->FindBit(c.text, false), c.zero) << c.text;
    }
}

TEST_F(IoBits, ByNameReadsAndWritesAndAnUnknownNameWritesNothing) {
    auto bits = Make({"0 zero", "1 one"});
    // The write answers the value the bit had before, which is why turning it on gives false and
    // turning it off gives true.
    EXPECT_FALSE(bits->SetBitByName("one", true));  // its value before
    EXPECT_TRUE(IoBoolValue(IoDriver->GetBit(1)));
    EXPECT_TRUE(bits->GetBitByName("one"));
    EXPECT_TRUE(bits->SetBitByName("one", false));
    EXPECT_FALSE(bits->GetBitByName("one"));

    // The generation grows with each pulse of the event, so it also reveals a write that stores
    // the value already there.
    auto& changed = *platform::Event::Open(SimBitChangedEventName);
    const auto generation = changed.Generation();
    std::vector<TIoBool> before;
    // Runs over all simulated bits, not just the 48 of the set: an unknown name passed on as -1
    // would land on the last simulated bit.
    for (int i = 0; i < SimBitCount; ++i) before.push_back(IoDriver->GetBit(i));
    EXPECT_FALSE(bits->SetBitByName("unknown", true));
    EXPECT_FALSE(bits->GetBitByName("unknown"));
    for (int i = 0; i < SimBitCount; ++i) EXPECT_EQ(IoDriver->GetBit(i), before[size_t(i)]) << i;
    EXPECT_EQ(changed.Generation(), generation) << "nothing was written";
}

TEST_F(IoBits, CheckMustCodes) {
    // Code 4 means the state fits. 1 is off where on is required, 0 is on where off is required, 3
    // waits for on and 2 waits for off.
    struct {
        TeMust must;
        bool on;
        int code;
    } cases[] = {
        {mustDoC, true, 4},     {mustDoC, false, 4},   {mustOn, false, 1},     {mustOn, true, 4},
        {mustWarnOn, false, 1}, {mustWarnOn, true, 4}, {mustOff, true, 0},     {mustOff, false, 4},
        {mustWaitOn, false, 3}, {mustWaitOn, true, 4}, {mustWaitOff, true, 2}, {mustWaitOff, false, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(TIoBit::CheckMustOf(c.must, c.on), c.code) << c.must << c.on;
}

TEST_F(IoBits, CheckStatusAnswersTheWorstCodeAndTheFailingNumbers) {
    auto bits = Make({"0 a", "1 must on=O", "2 wait off=w"});
    // Starts non-empty to show that the check replaces the text instead of adding to it.
    QString text = "old";
    EXPECT_EQ(bits->CheckStatus(text), 4) << "the must-on bit was written on";
    EXPECT_EQ(text, "");
    // Bit 1 now breaks its must-on rule, code 1, and bit 2 is still waited for to go off, code 2.
    // The lower code is the answer, and the text names bit 1 but not the waiting bit.
    IoDriver->SetBit(1, IoFalse);
    IoDriver->SetBit(2, IoTrue);
    std::vector<int> codes;
    std::vector<bool> values;
    EXPECT_EQ(bits->CheckStatus(text, &codes, &values), 1);
    EXPECT_EQ(text, "1 ");
    ASSERT_EQ(codes.size(), 48u);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(codes[2], 2);
    EXPECT_TRUE(values[2]);
    EXPECT_TRUE(TvIoBits::IsMustErrorState(1));
    EXPECT_TRUE(TvIoBits::IsMustWaitState(2));
    EXPECT_FALSE(TvIoBits::IsMustWaitState(4));
}

TEST_F(IoBits, BitNumbersToNames) {
    auto bits = Make({"0 zero", "1 one", "2 two"}, {"One"});
    struct {
        const char* numbers;
        const char* names;
    } cases[] = {
        {"0 2", "0 zero|2 two"},
        {"1 ", "1 One"},  // the position name's case, as CheckStatus leaves a trailing
                          // blank
        {"0 x 2", "0 zero||2 two"},
        {"48 -1 0", "||0 zero"},
        {"", ""},
    };
    for (const auto& c : cases) {
        QString names;
        bits->BitNumbersToNames(c.numbers, "|", names);
        EXPECT_EQ(names, c.names) << c.numbers;
    }
}

TEST_F(IoBits, PositionNamesGiveTheOrigNameAndTheHint) {
    // The position name is matched without regard to case and its spelling replaces the one in the
    // file. FindBit does compare case, so afterwards the file's own spelling no longer finds the
    // bit.
    auto bits = Make({"0 CUT IS DOWN=i", "1 press;;;;"}, {"cut is down", "press"});
    const TIoBit* b = bits->Bit(0);
    EXPECT_EQ(b->PosIndex(), 0);
    EXPECT_EQ(b->OrigName(), "cut is down");
    EXPECT_EQ(b->DisplayText(), "0 cut is down");
    EXPECT_EQ(b->LineText(), "0 cut is down=i");
    EXPECT_EQ(b->HintText(), "0 cut is down 0 cut is down=i -> Bit 0");
    EXPECT_EQ(bits->FindBit("cut is down", true), 0);
    EXPECT_EQ(bits->FindBit("CUT IS DOWN", true), -1);
    EXPECT_EQ(bits->Bit(1)->PosIndex(), -1) << "a semicolon line's name is not looked up";
    EXPECT_EQ(bits->Bit(1)->HintText(), "1 press");
}

TEST_F(IoBits, SaveIfChangedWritesOnlyAfterAChangeInTheEqualsForm) {
    // A short file: the missing lines are "?" from the first save on.
    auto bits = Make({"0 a=iO5", "1 b", "no number"});
    // Saving regenerates the lines first. "no number" gains its number 2 and the file grows to 48
    // lines, so there is something to write.
    ASSERT_TRUE(bits->SaveIfChanged());
    const QStringList after = Read(names);
    ASSERT_EQ(after.size(), 48);
    EXPECT_EQ(after.mid(0, 4), QStringList({"0 a=iO5", "1 b", "2 no number", "3 ?"}));

    // Nothing changed: the file is not written (a write-protected file stays as it is).
    QFile::setPermissions(names, QFile::ReadOwner);
    TvIoBits again(names, pos);
    EXPECT_TRUE(again.SaveIfChanged());
    EXPECT_TRUE(again.Saved());
    // Write permission has to come back before Make rewrites the same file.
    QFile::setPermissions(names, QFile::ReadOwner | QFile::WriteOwner);

    // The semicolon form differs from the regenerated line, so loading and saving converts it.
    auto semi = Make({"0 press up;1;O;5;"});
    ASSERT_TRUE(semi->SaveIfChanged());
    EXPECT_EQ(Read(names).value(0), "0 press up=iO5");
}

TEST_F(IoBits, AFailedSaveKeepsTheChangeForTheNextSave) {
    QStringList lines;
    // These lines already have the form the set writes, so the edit of bit 4 is the single
    // difference to save.
    for (int k = 0; k < 48; ++k) lines << QString::number(k) + " n" + QString::number(k);
    auto bits = Make(lines);
    bits->Bit(4)->SetMustBeOn(mustOn);
    // Answering an error number makes that step fail and 0 lets it pass, so here the write step
    // fails as if the disk were full.
    platform::SetAtomicFaultHook([](platform::AtomicStep step, const QString&, const QString&) {
        return step == platform::AtomicStep::Write ? ENOSPC : 0;
    });
    QString error;
    EXPECT_FALSE(bits->SaveIfChanged(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(bits->Saved());
    // The old line is still in the file: a failed write leaves the target as it was.
    EXPECT_EQ(Read(names).value(4), "4 n4");
    platform::SetAtomicFaultHook({});
    // The change is still pending, so the same call succeeds once the fault is gone, with no
    // further edit.
    EXPECT_TRUE(bits->SaveIfChanged());
    EXPECT_TRUE(bits->Saved());
    EXPECT_EQ(Read(names).value(4), "4 n4=O");
}

TEST_F(IoBits, NamesThatCannotBeReadBack) {
    // "=" and ";" separate fields, a leading digit would be taken for the bit number, and a
    // leading blank is trimmed on reading. Digits further on, as in "bit 3", do no harm.
    struct {
        const char* name;
        bool ok;
    } cases[] = {{"cut is down", true}, {"", true},      {"a=b", false}, {"a;b", false},
                 {"3rd bit", false},    {" pad", false}, {"bit 3", true}};
    for (const auto& c : cases) EXPECT_EQ(IoBitNameProblem(c.name).isEmpty(), c.ok) << c.name;
}

TEST_F(IoBits, AllBitsSimulated) {
    static std::atomic<int> calls{0};
    // The counter is static, so it is cleared for the case that the test runs more than once in a
    // process.
    calls = 0;
    static const TV6cIoDriver counting = [] {
        TV6cIoDriver d = SimulatedIoDriver;
        d.SetBitSimulated = [](int32_t, TIoBool) { ++calls; };
        return d;
    }();
    auto bits = Make({});
    // Installed after Make, so that nothing the building does can be counted.
    IoDriver.Install(counting);
    bits->SetAllBitsSimulated(true);
    EXPECT_EQ(calls.load(), 48);
}

// Worker threads read and write bits by name while the user-interface thread
// renames bits and checks the status.
TEST_F(IoBits, ByNameFromWorkersWhileNamesChange) {
    QStringList lines;
    for (int k = 0; k < 48; ++k) lines << QString("%1 bit%1").arg(k);
    auto bits = Make(lines);
    std::atomic<bool> stop{false};
    std::atomic<int> wrongs{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            // Each worker owns one bit from 40 to 43, while the renaming touches bits 0 to 7. What
            // a worker reads back must therefore be its own last write.
            const QString mine = QString("bit%1").arg(40 + w);
            // At least 1000 rounds run even if the stop comes early, so a late-starting worker
            // still does some work.
            for (int n = 0; !stop || n < 1000; ++n) {
                bits->SetBitByName(mine, n % 2);
                if (bits->GetBitByName(mine) != bool(n % 2)) ++wrongs;
                // The result is not checked, because bit 0 is being renamed; the call just reads
                // names while they change.
                bits->FindBit("bit0", true);
            }
        });
    }
    for (int n = 0; n < 2000; ++n) {
        bits->Bit(n % 8)->SetCaption(QString("renamed%1").arg(n));
        QString text;
        bits->CheckStatus(text);
    }
    stop = true;
    for (auto& t : workers) t.join();
    EXPECT_EQ(wrongs.load(), 0);
    EXPECT_EQ(bits->FindBit("bit40", true), 40);
}

TEST_F(IoBits, TheDemoBitNamesNeedNoRewrite) {
    const QString demo = QStringLiteral(VILO_TEST_DATA "/../../../demo/ionames.txt");
    TvIoBits bits(demo, dir.filePath("posnames.txt"));
    ASSERT_EQ(bits.LoadMessages().size(), 1) << "only posnames.txt is missing";
    // Regenerates each line in memory. Saved stays true as long as no line differs, so the demo
    // file can be checked without being written.
    for (const TIoBit* bit : bits.Bits()) bits.UpdateLine(bit->BitNr());
    EXPECT_TRUE(bits.Saved()) << "every line is as the set writes it";
    EXPECT_EQ(bits.FindBit("i cut is down", true), 0);
    EXPECT_EQ(bits.Bit(1)->MustBeOn(), mustOn);
}
