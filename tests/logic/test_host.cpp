// The program host: programs started and stopped by name, missing programs
// by AutoAdd, pausing and restarting all.
#include "logic/proghost.h"
#include "logictest.h"
#include "platform/kernel/threadcontext.h"
#include "vcomp/errors/vCommError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace logictest;

namespace {

// Writes a program text to a temporary file, builds a host on it and checks what starting,
// stopping, pausing and adding programs by name does. The programs run in the background, so
// counts they raise are awaited with WaitUntil, while messages and return values are checked at
// once. Each test holds its host as a local, so the host ends, and writes its files, before the
// capture and the directory go.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestSteps();
        InitSimulatedIo();
        InstallSimulatedDriver();
    }
    // Truncating lets one test call this again and start from a fresh text. The file has to be
    // closed before the host is built, or the text might still sit in the write buffer.
    std::unique_ptr<TProgHost> Make(const QByteArray& text) {
        const QString path = dir.path() + "/host.prg";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        return std::make_unique<TProgHost>(path);
    }
    QTemporaryDir dir;
    Capture capture;
};

// Ev waits at Pause, so ev? stays 0 until a start. Loop counts once after Top and then blocks on
// input 11, which no test here sets, so loop? shows how often it came from Top.
const QByteArray kPrograms =
    "Program: Ev start Pause, 10\r\n"
    "  Calc: p ev? + 1\r\n"
    "  Repeat:\r\n"
    "Program: Loop start Top, 10\r\n"
    "Label: Top\r\n"
    "  Calc: p loop? + 1\r\n"
    "  TestInpOn: 11\r\n"
    "  Repeat:\r\n"
    "Label: NotAProgram\r\n"
    "--: AutoAddEnd=programs added here\r\n"
    "  Double: ev?=0\r\n"
    "  Double: loop?=0\r\n";

TEST_F(Host, StartsProgramsByName) {
    auto host = Make(kPrograms);
    TAllSteps& steps = host->Steps;
    ASSERT_TRUE(WaitUntil([&] { return Param(steps, "loop?") == 1; }));  // runs from loading
    EXPECT_EQ(Param(steps, "ev?"), 0);                                   // waits for its start
    EXPECT_TRUE(host->StartProgram("Ev"));
    ASSERT_TRUE(WaitUntil([&] { return Param(steps, "ev?") == 1; }));
    EXPECT_EQ(capture.Debug(), QStringList({"Start: Ev"}));
    EXPECT_TRUE(host->StopProgram("Loop"));
    // Checked without waiting: the stop has to be visible as soon as StopProgram returns.
    EXPECT_TRUE(ProgramOf(steps, "Loop")->Stopped());
}

TEST_F(Host, ALabelIsNotAProgram) {
    auto host = Make(kPrograms);
    EXPECT_FALSE(host->StartProgram("NotAProgram"));
    EXPECT_EQ(capture.Messages(), QStringList({"Step NotAProgram is not a program!"}));
}

TEST_F(Host, AFileWithoutProgramsStillMakesAHost) {
    auto host = Make("Label: A\r\n");
    // With false as second argument a missing program gives no message, but a name that belongs to
    // another kind of step is still reported.
    EXPECT_FALSE(host->StartProgram("A", false));
    EXPECT_FALSE(host->StartProgram("B", false));
    EXPECT_TRUE(capture.Messages().size() == 1);  // the label, not the missing one
}

TEST_F(Host, AMissingProgramByAutoAdd) {
    // Unchecked gives a message, checked asks and adds only on yes, grayed does neither. The
    // answer is preset to yes where no question may come, so an unwanted question would not pass
    // as a refusal.
    struct Case {
        TCheckBoxState autoAdd;
        bool answer;
        int messages, questions;
        bool added;
    } cases[] = {
        {cbUnchecked, true, 1, 0, false},
        {cbChecked, false, 0, 1, false},
        {cbChecked, true, 0, 1, true},
        {cbGrayed, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoAdd * 10 + c.answer);
        Capture cap;
        cap.answer = c.answer;
        auto host = Make(kPrograms);
        host->AutoAdd = c.autoAdd;
        // False even in the row where the program is added, so a caller cannot conclude from it
        // that the name is still missing.
        EXPECT_FALSE(host->StartProgram("NewOne"));
        EXPECT_EQ(cap.Messages().size(), c.messages);
        EXPECT_EQ(cap.Questions().size(), c.questions);
        if (c.messages) {
            EXPECT_EQ(cap.Messages()[0], "Program NewOne not found!");
        }
        if (c.questions) {
            EXPECT_EQ(cap.Questions()[0], "Program NewOne not found!\n\rAdd program?");
        }
        TAllSteps& steps = host->Steps;
        const int at = steps.IndexOfId("NewOne");
        EXPECT_EQ(at >= 0, c.added);
        if (c.added) {
            // The three new lines go right before AutoAddEnd: that line was at 9, so the comment
            // line takes 9, NewOne 10, Repeat 11, and AutoAddEnd moves to 12.
            EXPECT_EQ(steps.Step(at - 1)->Keyword(), "--");
            EXPECT_EQ(steps.Step(at + 1)->Keyword(), "Repeat");
            EXPECT_EQ(steps.Step(at + 2)->Id, "AutoAddEnd");
            EXPECT_TRUE(steps.Modified);
            EXPECT_TRUE(steps.Paused);  // added after pausing all
            EXPECT_EQ(ProgramOf(steps, "NewOne")->StartLabel, "Pause");
        }
        // Silent callers are not asked.
        EXPECT_FALSE(host->StartProgram("Other", false));
        EXPECT_EQ(cap.Questions().size(), c.questions);
    }
}

TEST_F(Host, WithoutAutoAddEndTheProgramGoesBeforeTheEndMarker) {
    Capture cap;
    cap.answer = true;
    auto host = Make("Program: A start Pause, 10\r\n  Repeat:\r\n");
    host->AutoAdd = cbChecked;
    host->StartProgram("B");
    TAllSteps& steps = host->Steps;
    EXPECT_EQ(steps.IndexOfId("B"), 3);
    EXPECT_EQ(steps.Count(), 6);
    EXPECT_EQ(steps.Line(5)->Kind, -1);
}

TEST_F(Host, AfterPauseStartIsTakenButDoesNotRunUntilRun) {
    auto host = Make(kPrograms);
    TAllSteps& steps = host->Steps;
    host->PauseClick();
    // True does not mean that the program runs: the debug text shows the same start being refused.
    EXPECT_TRUE(host->StartProgram("Ev"));
    EXPECT_TRUE(capture.Debug().contains("Start refused, all programs are paused: Ev"));
    ASSERT_TRUE(WaitUntil([&] { return ProgramOf(steps, "Ev")->ParkedNow(); }));
    EXPECT_EQ(Param(steps, "ev?"), 0);
    host->RunClick();
    EXPECT_TRUE(host->StartProgram("Ev"));
    ASSERT_TRUE(WaitUntil([&] { return Param(steps, "ev?") == 1; }));
}

TEST_F(Host, HidingTheEditorRestartsEveryProgramFromItsStartLabel) {
    auto host = Make(kPrograms);
    TAllSteps& steps = host->Steps;
    ASSERT_TRUE(WaitUntil([&] { return Param(steps, "loop?") == 1; }));
    bool pausedShown = false;
    steps.OnPausedChanged = [&](bool p) { pausedShown = p; };
    host->PauseClick();
    EXPECT_TRUE(pausedShown);
    host->Hidden();
    EXPECT_FALSE(pausedShown);
    ASSERT_TRUE(WaitUntil([&] { return Param(steps, "loop?") == 2; }));  // from Top again
    EXPECT_EQ(Param(steps, "ev?"), 0);                                   // start label Pause
}

TEST_F(Host, SetParamIsWrittenWithTheFile) {
    auto host = Make(kPrograms);
    EXPECT_TRUE(host->SetParam("ev?", 5));
    EXPECT_FALSE(host->SetParam("nothing?", 5));
    // The parameter reaches host.ini only when the host is destroyed, so the file is read after
    // this.
    host.reset();  // writes what changed
    QFile ini(dir.path() + "/host.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("ev?=5.00000"));
}

TEST_F(Host, AMissingProgramFromAnotherThreadIsHandedToTheUserInterface) {
    std::vector<std::function<void()>> queued;
    std::mutex m;
    platform::SetMainThreadQueue([&](std::function<void()> work) {
        std::lock_guard<std::mutex> lk(m);
        queued.push_back(std::move(work));
        return true;
    });
    Capture cap;
    cap.answer = true;
    auto host = Make(kPrograms);
    host->AutoAdd = cbChecked;
    std::thread([&] { EXPECT_FALSE(host->StartProgram("FromWorker")); }).join();
    EXPECT_TRUE(cap.Questions().isEmpty());  // no dialog off the user-interface thread
    // The hook refers to locals of this test, so it is removed before the first assertion that
    // could leave the test. The host must still exist when the queued work runs below.
    platform::SetMainThreadQueue({});
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();  // as the user-interface thread runs it
    EXPECT_EQ(cap.Questions().size(), 1);
    EXPECT_GE(host->Steps.IndexOfId("FromWorker"), 0);
}

}  // namespace

namespace {

// Needs no host and no program: registering the steps must create the channel, and it starts
// inactive.
TEST(ProgramDebugChannel, IsRegisteredOffWithTheSteps) {
    InitLogicSteps();
    ASSERT_NE(ErrorKindPd, nullptr);
    EXPECT_EQ(ErrorKindPd->Id(), "pd");
    EXPECT_EQ(ErrorKindPd->Text(), "Program debug");
    EXPECT_FALSE(ErrorKindPd->IsError());
    EXPECT_FALSE(ErrorKindPd->Active());
}

}  // namespace
