// The channels, the report path and the error log.
#include "vcomp/errors/vErrors.h"
#include "vcomp/errors/vErrorsC.h"
#include "vcomp/errors/vErrorReporter.h"

#include "platform/kernel/report.h"
#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

namespace {

// Replaces the header of each line, so a whole line can be compared: channel a with text x gives
// "H\ta\tx".
void FixedHeader(QString& S) { S = QStringLiteral("H"); }

// Takes the window's place: it keeps the lines it is given and counts how often it was asked to
// open, so the registry can be tested without widgets.
class RecordingSink : public TErrorSink {
public:
    void AddScreenLine(const QString& Line) override { Lines << Line; }
    void ShowErrorWindow() override { ++Shown; }
    QStringList Lines;
    int Shown = 0;
};

// Removes just the one empty piece after the last line end, so an empty line inside the log would
// still show up. A missing file gives an empty list.
QStringList FileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A registry on an error log in a temporary directory, with stored options
// from a map and a fixed line header.
class Errors : public ::testing::Test {
protected:
    void SetUp() override { Make(TErrorChannels::DefaultPendingLimit); }
    // Frees the old registry before making the new one: both use the same log file, and a registry
    // writes its waiting lines when it is freed. The channels of the old one go with it, so they
    // have to be registered again. The callbacks are set here because AddKind already asks for the
    // stored options.
    void Make(int limit) {
        errors.reset();
        errors = std::make_unique<TErrorChannels>(LogName(), limit);
        errors->ReadStoredSwitch = [this](const QString& name) {
            auto it = stored.find(name.toStdString());
            // A null string means nothing is stored, so the option given at the registration
            // counts.
            return it == stored.end() ? QString() : QString::fromStdString(it->second);
        };
        errors->SetHeader(FixedHeader);
        errors->SetLogErrorHandler([this](const QString& m) { logErrors << m; });
    }
    QString LogName() const { return dir.filePath(QStringLiteral("errorlog.txt")); }
    TCommError* Kind(const QString& id, bool isError, bool show, bool log) {
        TCommError* k = nullptr;
        errors->AddKind(k, id, id + QStringLiteral(" title"), isError, show, log);
        return k;
    }
    QStringList File() { return FileLines(LogName()); }

    // Declared before dir, which is built from its path, and before the registry, so the directory
    // is still there when the registry is freed and writes its last lines.
    QTemporaryDir tmp;
    QDir dir{tmp.path()};
    std::map<std::string, std::string> stored;
    std::unique_ptr<TErrorChannels> errors;
    RecordingSink sink;
    QStringList logErrors;
};

}  // namespace

// Reports ---------------------------------------------------------------------

TEST_F(Errors, SameTextInARowGivesOneLineUntilCleared) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "<channel>:<text>" or "clear"
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"twice", {"a:x", "a:x"}, {"H\ta\tx"}},
        {"twice on two channels", {"a:x", "b:x"}, {"H\ta\tx"}},
        {"again after clear", {"a:x", "clear", "a:x"}, {"H\ta\tx", "H\ta\tx"}},
        {"not in a row", {"a:x", "a:y", "a:x"}, {"H\ta\tx", "H\ta\ty", "H\ta\tx"}},
        {"a line of a silent channel is not the last", {"n:x", "a:x"}, {"H\ta\tx"}},
    };
    // The comparison looks at the text alone: "b:x" after "a:x" gives no second line although the
    // channel differs. A text on a channel that writes nowhere is not remembered, so "a:x" after
    // "n:x" is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with an empty log. The row before has drained its registry, so nothing
        // is left to be written when Make frees it.
        QFile::remove(LogName());
        Make(100);
        errors->Attach(&sink);
        sink.Lines.clear();
        TCommError* a = Kind("a", false, true, true);
        TCommError* b = Kind("b", false, true, true);
        TCommError* n = Kind("n", false, false, false);
        for (const std::string& s : c.steps) {
            // Checked first, because "clear" has no channel letter. In the other steps the first
            // character is the channel and the text starts at index 2, after the colon.
            if (s == "clear") {
                errors->ForgetLastText();
                continue;
            }
            TCommError* k = s[0] == 'a' ? a : s[0] == 'b' ? b : n;
            k->Report(QString::fromStdString(s.substr(2)));
        }
        errors->Drain();
        EXPECT_EQ(File(), c.lines);
        EXPECT_EQ(sink.Lines, c.lines);
        errors->Detach(&sink);
    }
}

TEST_F(Errors, CountedLinesOpenTheWindowAtTheErrorLimit) {
    struct Case {
        const char* name;
        bool autoShow;
        std::string reports;  // e counted (IsError, Show), o other channel, l IsError but Log only
        int shown;
    };
    const std::vector<Case> cases = {
        {"fifth counted line", true, "eeeee", 1},
        {"four are not enough", true, "eeee", 0},
        {"every fifth", true, "eeeeeeeeee", 2},
        {"AutoShow off", false, "eeeee", 0},
        {"other channels never count", true, "ooooooo", 0},
        {"other channels between", true, "eeooeeoe", 1},
        {"not on the list, not counted", true, "lllll", 0},
    };
    // A line counts when its channel has both IsError and Show, so l is left out for want of Show.
    // Other lines do not set the count back: "eeooeeoe" has five e among its eight lines and opens
    // the window once. After opening, the count starts anew, so ten e open it twice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(100);
        errors->SetErrorLimit(5);
        errors->SetAutoShow(c.autoShow);
        sink = RecordingSink();
        errors->Attach(&sink);
        TCommError* e = Kind("e", true, true, false);
        TCommError* o = Kind("o", false, true, false);
        TCommError* l = Kind("l", true, false, true);
        int i = 0;
        for (char r : c.reports) {
            TCommError* k = r == 'e' ? e : r == 'o' ? o : l;
            // The running number makes each text differ from the one before; repeats would be
            // dropped and not counted.
            k->Report(QString::number(i++));
            errors->Drain();
        }
        EXPECT_EQ(sink.Shown, c.shown);
        errors->Detach(&sink);
    }
}

TEST_F(Errors, AHiddenWindowGetsNoLinesButTheFileGoesOn) {
    errors->Attach(&sink);
    TCommError* k = Kind("k", false, true, true);
    k->Report("shown");
    // Each line keeps the setting that held when it was reported. All three are drained together
    // at the end, with ShowErrors on again, and "hidden" still stays off the list.
    errors->SetShowErrors(false);
    k->Report("hidden");
    errors->SetShowErrors(true);
    k->Report("shown again");
    errors->Drain();
    EXPECT_EQ(sink.Lines, (QStringList{"H\tk\tshown", "H\tk\tshown again"}));
    EXPECT_EQ(File(), (QStringList{"H\tk\tshown", "H\tk\thidden", "H\tk\tshown again"}));
}

TEST_F(Errors, RegistrationDefaultsAndStoredOptions) {
    QStringList extra;
    errors->SetExtraWriter([&](const QString& l) { extra << l; });
    // The names are "Error_", the id and the option. Just "1" reads as on; "0", the grayed "2" and
    // the letter "x" all read as off, even where the registration says on.
    stored = {{"Error_meShow", "1"}, {"Error_bheLog", "0"}, {"Error_gShow", "2"}, {"Error_hShow", "x"}};
    errors->Attach(&sink);
    TCommError* extOnly = Kind("x", false, false, false);
    extOnly->SetExt(true);
    TCommError* me = Kind("me", true, false, false);
    TCommError* bhe = Kind("bhe", true, true, true);
    TCommError* g = Kind("g", false, false, true);
    g->SetExt(true);
    TCommError* h = Kind("h", false, true, true);

    EXPECT_TRUE(extOnly->Active());
    EXPECT_TRUE(me->Show()) << "a stored 1 wins over the registration";
    EXPECT_FALSE(bhe->Log()) << "a stored 0 wins too";
    EXPECT_FALSE(g->Show()) << "grayed is not checked";
    EXPECT_FALSE(h->Show()) << "a stored letter reads as unchecked";

    // Goes nowhere although the channel is active: Ext alone writes no line, it goes along with
    // one. Channel g has Log as well, so its line reaches both the file and the extra writer.
    extOnly->Report("ext only");
    me->Report("me line");
    bhe->Report("bhe line");
    g->Report("g line");
    errors->Drain();
    EXPECT_EQ(sink.Lines, (QStringList{"H\tme\tme line", "H\tbhe\tbhe line"}));
    EXPECT_EQ(File(), (QStringList{"H\tg\tg line"}));
    EXPECT_EQ(extra, (QStringList{"H\tg\tg line"})) << "Ext goes along with a line that is written";
}

TEST_F(Errors, MarkAndCommentFollowTheirChannels) {
    errors->Attach(&sink);
    TCommError* co = nullptr;
    errors->AddKind(co, "co", "Comment", false, false, true);
    // Channel ma has neither Show nor Log yet, so this mark leaves no line anywhere.
    errors->WriteMark();
    co->Report("a comment");
    errors->Drain();
    EXPECT_TRUE(sink.Lines.isEmpty()) << "mark and comment are not on the list by default";
    EXPECT_EQ(File(), (QStringList{"H\tco\ta comment"}));

    // The test never registers ma, so it relies on the registry having made it by now.
    errors->FindKind("ma")->SetShow(true);
    errors->WriteMark();
    errors->Drain();
    EXPECT_EQ(sink.Lines, (QStringList{"H\tma\tMark: ----------------------------"}));
}

TEST_F(Errors, ASecondRegistrationSharesTheFirstChannel) {
    TCommError* first = nullptr;
    TCommError* second = nullptr;
    EXPECT_TRUE(errors->AddKind(first, "wd", "WatchDog debug", false, false, false));
    // Returns false but still sets second, to the channel that is already there. The title and the
    // options of this call are ignored; the first registration holds.
    EXPECT_FALSE(errors->AddKind(second, "wd", "WatchDog poll debug", true, true, true));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->Text(), "WatchDog debug");
    EXPECT_FALSE(second->IsError());
    EXPECT_FALSE(second->Show());
    EXPECT_EQ(errors->Kinds().size(), 1);
}

TEST_F(Errors, RowNamesThatDifferOnlyInCaseGetANumber) {
    // Fits neither channel: lower looks for Error_meShow and upper for Error_MEShow1. Were case
    // ignored, it would switch upper on.
    stored = {{"Error_meShow1", "1"}};
    TCommError* lower = Kind("me", false, false, false);
    TCommError* upper = Kind("ME", false, false, false);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(errors->SwitchName(lower, 0), "Error_meShow");
    // The number goes behind the whole name, after the option, and each option of the later
    // channel gets the same one.
    EXPECT_EQ(errors->SwitchName(upper, 0), "Error_MEShow1");
    EXPECT_EQ(errors->SwitchName(upper, 2), "Error_MEExt1");
    EXPECT_FALSE(lower->Show());
    EXPECT_FALSE(upper->Show()) << "stored names are looked up as written";
}

TEST_F(Errors, DetachWritesWhatWasPostedAndNotYetWritten) {
    int wakes = 0;
    errors->SetWake([&] { ++wakes; });
    errors->Attach(&sink);
    TCommError* k = Kind("k", false, false, true);
    k->Report("one");
    // The wake from "one" is still open, so this line needs no second call. Nothing is in the file
    // until something drains the queue.
    k->Report("two");
    EXPECT_EQ(wakes, 1) << "a burst wakes the window once";
    EXPECT_TRUE(File().isEmpty());
    // Has to drain before it lets the sink go, since nothing else here would write the two lines.
    errors->Detach(&sink);
    EXPECT_EQ(File(), (QStringList{"H\tk\tone", "H\tk\ttwo"}));
}

TEST_F(Errors, FreeingTheRegistryWritesWhatWaits) {
    TCommError* k = Kind("k", false, false, true);
    k->Report("before any window");
    // No sink was ever attached and nothing was drained, so the writing is left to the registry's
    // own end.
    errors.reset();
    EXPECT_EQ(File(), (QStringList{"H\tk\tbefore any window"}));
}

TEST_F(Errors, LinesWaitForTheWindowAndAreShownWhenItComes) {
    TCommError* k = Kind("k", false, true, false);
    k->Report("first phase");
    // Attaching drains by itself, so the line is there without a call of Drain.
    errors->Attach(&sink);
    EXPECT_EQ(sink.Lines, (QStringList{"H\tk\tfirst phase"}));
}

TEST_F(Errors, PendingLinesAreBoundedAndTheDropIsSaid) {
    Make(3);
    TCommError* k = Kind("k", false, true, true);
    for (int i = 0; i < 5; ++i) k->Report(QString::number(i));
    EXPECT_EQ(errors->Pending(), 3);
    errors->Attach(&sink);
    const QStringList expected{"H\tk\t0", "H\tk\t1", "H\tk\t2", "H\tne\t2 lines dropped"};
    EXPECT_EQ(File(), expected);
    EXPECT_EQ(sink.Lines, expected);
}

TEST_F(Errors, AFailedLogKeepsItsLinesAndSaysSoOncePerFailure) {
    // The log's directory is missing until the test makes it.
    const QString sub = dir.filePath("sub");
    // Replaces the registry without going through Make, so the header and the handler have to be
    // set again.
    errors = std::make_unique<TErrorChannels>(sub + "/errorlog.txt", 100);
    errors->ReadStoredSwitch = {};
    errors->SetHeader(FixedHeader);
    errors->SetLogErrorHandler([this](const QString& m) { logErrors << m; });
    TCommError* k = Kind("k", false, false, true);
    k->Report("a");
    errors->Drain();
    k->Report("b");
    errors->Drain();
    EXPECT_TRUE(errors->LogFailed());
    EXPECT_EQ(logErrors, (QStringList{"Can't write log file " + sub + "/errorlog.txt!"}));
    ASSERT_TRUE(QDir().mkpath(sub));
    k->Report("c");
    // The new line makes the registry try once more, and now the lines kept from the failed tries
    // go out first, in their order: a, b, c.
    errors->Drain();
    EXPECT_FALSE(errors->LogFailed());
    EXPECT_EQ(FileLines(sub + "/errorlog.txt"), (QStringList{"H\tk\ta", "H\tk\tb", "H\tk\tc"}));
    // The successful write ended the first run of failures, so the failure of "d" is the start of
    // a new one and gives the second message.
    ASSERT_TRUE(QDir(sub).removeRecursively());
    k->Report("d");
    errors->Drain();
    EXPECT_EQ(logErrors.size(), 2) << "a new run of failures is said again";
}

TEST(ErrorLogFile, ABacklogPastItsLimitCountsTheDroppedLines) {
    QTemporaryDir tmp;
    const QString sub = tmp.path() + "/sub";
    TErrorLogFile log(sub + "/errorlog.txt", 2);
    int said = 0;
    log.OnError = [&](const QString&) { ++said; };
    // The limit is 2, so a and b stay in the backlog while c and d are just counted. All four
    // writes fail, but OnError is called for the first one alone.
    for (const char* l : {"a", "b", "c", "d"}) {
        log.Add(l);
        log.WritePending();
    }
    EXPECT_EQ(log.Backlog(), 2);
    EXPECT_EQ(log.Dropped(), 2);
    EXPECT_EQ(said, 1);
    ASSERT_TRUE(QDir().mkpath(sub));
    // Succeeds now that the directory exists: the two kept lines are followed by the note on the
    // dropped ones. The log adds no header or channel; those come from the registry.
    EXPECT_TRUE(log.WritePending());
    EXPECT_EQ(FileLines(sub + "/errorlog.txt"), (QStringList{"a", "b", "2 lines dropped"}));
}

TEST_F(Errors, TextsAreWrittenInWindows1252) {
    TCommError* k = Kind("k", false, false, true);
    k->Report(QString::fromUtf8("Lämpö 5 °C"));
    errors->Drain();
    // One byte per character: e4, f6 and b0 for the three that are not ASCII. The literal is split
    // before C because C is a hex digit, and "\xb0C" would be read as one escape.
    EXPECT_EQ(testfiles::ReadBytes(LogName()), QByteArray("H\tk\tL\xe4mp\xf6 5 \xb0"
                                                          "C\r\n"));
}

// The program's registry -------------------------------------------------------

TEST(ProgramErrors, TheWindowsChannelsExistFromTheStart) {
    struct Case {
        const char* id;
        bool isError, show, log;
    };
    // Looks at the program's one registry, which outlives each test. The defaults hold here as
    // long as the other tests switch back what they have switched on.
    for (const Case& c : std::vector<Case>{{"ne", false, false, false},
                                           {"ma", false, false, false},
                                           {"co", false, false, true},
                                           {"pc", false, false, false}}) {
        SCOPED_TRACE(c.id);
        TCommError* k = ErrorChannels().FindKind(c.id);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->IsError(), c.isError);
        EXPECT_EQ(k->Show(), c.show);
        EXPECT_EQ(k->Log(), c.log);
    }
    EXPECT_EQ(ErrorKindPc, ErrorChannels().FindKind("pc"));
}

TEST(ProgramErrors, PlugInsRegisterAndReportThroughPlainCalls) {
    void* kind = nullptr;
    // The last three numbers are IsError, Show and Log. The result is 1 for a new channel, 0 for
    // an id that is already taken, where the existing channel is still handed out, and -1 when
    // there is no place to put the channel.
    EXPECT_EQ(CommRegisterErrorKind(&kind, "cmt", "Comm module test", 1, 0, 1), 1);
    void* again = nullptr;
    EXPECT_EQ(CommRegisterErrorKind(&again, "cmt", "other", 0, 0, 0), 0);
    EXPECT_EQ(kind, again);
    EXPECT_EQ(CommRegisterErrorKind(nullptr, "cmt", "", 0, 0, 0), -1);
    TCommError* k = ErrorChannels().FindKind("cmt");
    ASSERT_EQ(kind, k);
    EXPECT_TRUE(k->IsError());
    EXPECT_EQ(k->Text(), "Comm module test");

    const int before = ErrorChannels().Pending();
    // Its address is a valid pointer but no channel. A report on it, or on null, must be ignored
    // and leave the count as it was.
    int stranger = 0;
    CommReportError(&stranger, "not a channel");
    CommReportError(nullptr, "no channel");
    EXPECT_EQ(ErrorChannels().Pending(), before);
    CommReportError(kind, "from the plug-in \xc3\xa4");
    EXPECT_EQ(ErrorChannels().Pending(), before + 1);
    // The channel stays registered for the rest of the run, so its Log is switched off again.
    k->SetLog(false);
}

TEST(ProgramErrors, ParameterChangesGoToChannelPc) {
    const int before = ErrorChannels().Pending();
    LogParamChange("ParamMaxHz: 50 -> 60");
    EXPECT_EQ(ErrorChannels().Pending(), before) << "pc writes nowhere by default";
    ErrorKindPc->SetLog(true);
    LogParamChange("ParamMaxHz: 60 -> 70");
    // Switched off before the check, so a failing check cannot leave pc logging for the tests that
    // follow.
    ErrorKindPc->SetLog(false);
    EXPECT_EQ(ErrorChannels().Pending(), before + 1);
}

TEST(ProgramErrors, BoundaryErrorsGoToChannelNeOrOnWhenItIsOff) {
    std::vector<std::string> passedOn;
    // Has to be set before InstallErrorChannelReporter, which passes errors on to it while channel
    // ne is off.
    platform::SetErrorReporter([&](const std::string& c, const std::string& t) { passedOn.push_back(c + "|" + t); });
    InstallErrorChannelReporter();
    const int before = ErrorChannels().Pending();
    platform::ReportError("timer T1", "off");
    EXPECT_EQ(passedOn, std::vector<std::string>{"timer T1|off"});
    ErrorKindNe->SetLog(true);
    // With ne on, the error becomes a line of that channel and is no longer passed on: passedOn
    // stays at one entry while Pending grows by one.
    platform::ReportError("timer T1", "on");
    ErrorKindNe->SetLog(false);
    EXPECT_EQ(passedOn.size(), 1u);
    EXPECT_EQ(ErrorChannels().Pending(), before + 1);
    // The reporter set above holds references to this test's locals, so it must not stay installed
    // after the test ends.
    platform::SetErrorReporter({});
}
