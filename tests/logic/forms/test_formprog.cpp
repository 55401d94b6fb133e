// The program host form: created on a file, buttons, AutoAdd, hiding.
#include "formstest.h"
#include "logic/forms/formprog.h"
#include "tests/common/testfiles.h"
#include "tests/logic/logictest.h"
#include "vcomp/controls/vCheckBoxIni.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

using namespace logictest;

namespace {

// Ev stands at its Pause label until it is started, then adds 1 to ev?. Loop starts at Top, adds 1
// to loop? and then blocks on input 12, which no test here switches on. So loop? counts the starts
// of the program: 1 after loading, 2 after a restart.
const QByteArray kPrograms =
    "Program: Ev start Pause, 10\r\n"
    "  Calc: p ev? + 1\r\n"
    "  Repeat:\r\n"
    "Program: Loop start Top, 10\r\n"
    "Label: Top\r\n"
    "  Calc: p loop? + 1\r\n"
    "  TestInpOn: 12\r\n"
    "  Repeat:\r\n"
    "  Double: ev?=0\r\n"
    "  Double: loop?=0\r\n";

class FormProgTest : public ::testing::Test {
protected:
    // The test steps must be registered before a form reads the file, as the programs use
    // TestInpOn.
    void SetUp() override {
        formstest::EnsureApp();
        RegisterTestSteps();
        InitSimulatedIo();
        InstallSimulatedDriver();
        testfiles::WriteBytes(inst.prog + "/machine.prg", kPrograms);
    }
    // Creates the form through the global FormProg; the caller deletes it, which sets the global
    // back to null.
    TFormProg* Make() { return platform::CreateForm(FormProg, nullptr, inst.prog + "/machine.prg"); }
    testfiles::TempInstallation inst{"prog", "start"};
    Capture capture;
};

TEST_F(FormProgTest, CreatingLoadsTheFileAndStartsItsPrograms) {
    TFormProg* f = Make();
    ASSERT_EQ(FormProg, f);
    EXPECT_EQ(f->Caption(), "Logic Programs - machine.prg");
    EXPECT_EQ(f->ListBoxCmds->count(), AvailableSteps->Count());
    EXPECT_FALSE(f->ButtonSave->isEnabled());
    // The programs run on their own, so the test waits for the count and does not read it straight
    // away.
    ASSERT_TRUE(WaitUntil([&] { return Param(*f->Steps(), "loop?") == 1; }));
    EXPECT_EQ(Param(*f->Steps(), "ev?"), 0);
    EXPECT_TRUE(f->StartProgram("Ev"));
    ASSERT_TRUE(WaitUntil([&] { return Param(*f->Steps(), "ev?") == 1; }));
    delete f;
    EXPECT_EQ(FormProg, nullptr);
}

TEST_F(FormProgTest, TheAutoAddBoxDecidesAboutMissingPrograms) {
    TFormProg* f = Make();
    // The operator's answer is no, so a missing program is not added and the start fails.
    capture.answer = false;
    f->CBAutoAdd->SetState(TCheckBoxIni::cbChecked);
    EXPECT_FALSE(f->StartProgram("Missing"));
    EXPECT_EQ(capture.Questions().size(), 1);
    // In the grayed state the start fails without asking: the number of questions stays at 1 and
    // no message appears.
    f->CBAutoAdd->SetState(TCheckBoxIni::cbGrayed);
    EXPECT_FALSE(f->StartProgram("Missing"));
    EXPECT_EQ(capture.Questions().size(), 1);
    EXPECT_TRUE(capture.Messages().isEmpty());
    delete f;
}

TEST_F(FormProgTest, PauseThenHidingRestartsEveryProgram) {
    TFormProg* f = Make();
    ASSERT_TRUE(WaitUntil([&] { return Param(*f->Steps(), "loop?") == 1; }));
    f->show();
    f->ButtonPause->click();
    EXPECT_FALSE(f->ButtonPause->isEnabled());
    EXPECT_TRUE(f->ButtonRun->isEnabled());
    EXPECT_TRUE(f->StartProgram("Ev"));  // taken, but refused while paused
    // Hiding ends the pause and restarts the programs from their start labels: loop? goes from 1
    // to 2. Ev returns to its Pause label, so the start requested during the pause is not made up
    // for and ev? stays 0.
    f->hide();
    ASSERT_TRUE(WaitUntil([&] { return Param(*f->Steps(), "loop?") == 2; }));
    EXPECT_TRUE(f->ButtonPause->isEnabled());
    EXPECT_EQ(Param(*f->Steps(), "ev?"), 0);
    delete f;
}

TEST_F(FormProgTest, ASecondHostRunsItsOwnFile) {
    testfiles::WriteBytes(inst.prog + "/servip.prg", "Program: Serv start Pause, 10\r\n  Repeat:\r\n");
    TFormProg* main = Make();
    // The second host has its own list of programs, so Serv is found only there, and creating it
    // leaves the global FormProg on the first form.
    TFormProg* serv = TFormProg::CreateWithFile(nullptr, "FormServiProg", inst.prog + "/servip.prg");
    EXPECT_EQ(serv->objectName(), "FormServiProg");
    EXPECT_NE(serv->FindProgram("Serv", false), nullptr);
    EXPECT_EQ(main->FindProgram("Serv", false), nullptr);
    EXPECT_EQ(FormProg, main);
    delete serv;
    delete main;
}

}  // namespace
