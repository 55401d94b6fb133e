/*
 * Tests the I/O form, its counter frames and the bit dialog against the simulated driver. A copy
 * of that driver's table writes the calls the forms make into a shared log as text, and tests
 * empty the log, act on a widget and then look for exact strings and their order. The fixture
 * replaces message boxes, confirmations and the number pad with scripted answers, so nothing waits
 * for a user. Make must run before a test touches FormIO or FormCounters.
 */
#include "io/forms/vAskBit.h"
#include "io/forms/vCounterForm.h"
#include "io/forms/vIOForm.h"
#include "io/forms/vIoBit.h"
#include "io/forms/vIoDialogs.h"
#include "io/v6cio.h"
#include "io/vIoBits.h"
#include "platform/text/text.h"
#include "platform/ui/timer.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/dialogs/vNumerot.h"

#include "tests/vcomp/widgetapp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Physical counter for each slot. The two numbers differ for most slots, so mixing them up shows:
// slot 2 is counter 3, slot 5 is counter 7, slot 6 is counter 8.
const std::array<int32_t, CounterSlotCount> kDefaultPhys = {2, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16};

// The simulated provider, with the calls the forms make recorded.
std::mutex gLogLock;
std::vector<std::string> gLog;
void Record(std::string s) {
    std::lock_guard g(gLogLock);
    gLog.push_back(std::move(s));
}
// Reads and empties the log under one lock, so the next call returns only what was recorded since.
std::vector<std::string> TakeLog() {
    std::lock_guard g(gLogLock);
    return std::exchange(gLog, {});
}
std::string B(TIoBool b) { return IoBoolValue(b) ? "1" : "0"; }

// Loading, SetCounter and the direction are passed on to the simulation after recording; EnableIO,
// EnableCounter, SetCounterMultiplier and SetBitSimulated are only recorded and change nothing
// there. std::to_string writes doubles with six decimals, so expected strings must read
// "0.000000", or "0.000010" for 0.00001.
const TV6cIoDriver RecordingDriver = [] {
    TV6cIoDriver d = SimulatedIoDriver;
    d.LoadV6cIoCardChips = [](int32_t a, int32_t b, int32_t c) {
        Record("LoadV6cIoCardChips " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        return SimulatedIoDriver.LoadV6cIoCardChips(a, b, c);
    };
    d.EnableIO = [](TIoBool on) {
        Record("EnableIO " + B(on));
        return IoTrue;
    };
    d.SetCounter = [](int32_t i, double v) {
        Record("SetCounter " + std::to_string(i) + " " + std::to_string(v));
        SimulatedIoDriver.SetCounter(i, v);
    };
    d.SetCounterMultiplier = [](int32_t i, double m) {
        Record("SetCounterMultiplier " + std::to_string(i) + " " + std::to_string(m));
    };
    d.EnableCounter = [](int32_t i, TIoBool on) {
        Record("EnableCounter " + std::to_string(i) + " " + B(on));
        return IoTrue;
    };
    d.SetCounterDirectionInverse = [](int32_t i, TIoBool on) {
        Record("SetCounterDirectionInverse " + std::to_string(i) + " " + B(on));
        return SimulatedIoDriver.SetCounterDirectionInverse(i, on);
    };
    d.SetBitSimulated = [](int32_t i, TIoBool on) { Record("SetBitSimulated " + std::to_string(i) + " " + B(on)); };
    return d;
}();

// A number pad that answers with the value it is given.
class TAnsweringPad : public TFormNumerot {
public:
    static inline double Answer = 0;
    // Ignores the limits it is given, so an answer outside them reaches the caller and tests can
    // check what happens to it there.
    bool Ask(const QString&, double& Value, double, double, int) override {
        Value = Answer;
        return true;
    }
};

class IoForms : public vcomptest::ComponentTest {
protected:
    // The slot table is set again for each test because typing an index changes it. The log is
    // emptied after the resets, so it starts without the calls made here. A number pad left over
    // is freed so that the next one comes from the factory.
    void SetUp() override {
        vcomptest::ComponentTest::SetUp();
        if (!inst) return;
        InitSimulatedIo();
        IoDriver.Install(RecordingDriver);
        for (int32_t s = 0; s < CounterSlotCount; ++s) SetCounterSlotPhys(s, kDefaultPhys[size_t(s)]);
        ResetCounterSlots();
        TakeLog();
        SetIoMessage([this](const QString& t) { messages << t; });
        SetIoConfirm([this](const QString& t) {
            questions << t;
            return confirm;
        });
        if (FormNumerot) platform::Free(FormNumerot);
        SetNumberPadFactory([] { return new TAnsweringPad; });
        names = inst->prog + "/ionames.txt";
    }
    // The forms go first, while the driver and handlers they may use are still installed. The
    // message and confirm handlers capture this fixture and must be removed before it is
    // destroyed.
    void TearDown() override {
        if (FormIO) platform::Free(FormIO);
        if (FormNumerot) platform::Free(FormNumerot);
        SetNumberPadFactory({});
        SetIoMessage({});
        SetIoConfirm({});
        InstallSimulatedDriver();
        vcomptest::ComponentTest::TearDown();
    }
    // The text files are written before the form is created, because the form takes the bit names
    // from them while it is being built.
    TFormIO* Make(const QStringList& lines = {"0 cut is down=O", "1 saw", "2 press up=f"}) {
        EXPECT_TRUE(platform::WriteTextLines(names, lines));
        EXPECT_TRUE(platform::WriteTextLines(inst->prog + "/posnames.txt", {}));
        return platform::CreateForm(FormIO, nullptr, QString());
    }
    static bool Has(const std::vector<std::string>& log, const std::string& s) {
        return std::find(log.begin(), log.end(), s) != log.end();
    }

    QString names;
    QStringList messages, questions;
    bool confirm = true;
};

}  // namespace

TEST_F(IoForms, SimulatedCountersUseFramesZeroToFour) {
    Make();
    ASSERT_NE(FormCounters, nullptr);
    EXPECT_EQ(FormCounters->UsedCount(), 5);
    IoDriver->SetCounter(3, 5.0);   // slot 2
    IoDriver->SetCounter(7, 42.0);  // slot 5: an idle frame
    TakeLog();
    // Calls the timer's handler directly, so the test does not depend on an event loop or on time
    // passing.
    FormCounters->Timer1->OnTimer()(FormCounters->Timer1);
    EXPECT_EQ(FormCounters->Frame(2)->Counter->Value(), 5.0);
    EXPECT_EQ(FormCounters->Frame(5)->Counter->Value(), 0.0);
    FormCounters->ApplySettings();
    FormCounters->ClearCounters();
    // 7 and 8 are the physical counters of slots 5 and 6, the first two idle frames. The space
    // after the number keeps it from matching a longer one that begins with the same digit.
    for (const std::string& call : TakeLog()) {
        EXPECT_EQ(call.find("SetCounter 7 "), std::string::npos) << call;
        EXPECT_EQ(call.find("EnableCounter 8 "), std::string::npos) << call;
    }
    EXPECT_EQ(FormCounters->GetCounterMult(5), 0.0) << "idle frames answer 0";
    // Setting an idle frame is dropped without an error: its multiplier stays at 1.
    FormCounters->SetCounterMult(6, 3);
    EXPECT_EQ(FormCounters->Frame(6)->ParamMult->Value(), 1.0);
}

TEST_F(IoForms, FirstStartWithoutSettings) {
    Make();
    EXPECT_DOUBLE_EQ(FormIO->GetCounter1Mult(), 0.09);
    // The default is written to the store at the first start, with nine decimals.
    EXPECT_EQ(Stored("FormIO-Params", "Mult"), "0.090000000");
    for (int s = 0; s < 5; ++s) {
        TFrameCounter* f = FormCounters->Frame(s);
        EXPECT_TRUE(f->IsEnabled()) << s;
        EXPECT_EQ(f->CBSwap->Checked(), s != 0) << "counters 1 and up count backwards: " << s;
        EXPECT_TRUE(f->IsSimulated()) << s;
    }
    EXPECT_EQ(Stored("FormIO-Params", "CBSwapEncoder"), "1");
    EXPECT_NE(FormCounters->Frame(5)->CBSwap->State(), TCheckBoxIni::cbChecked) << "idle frames are not set";
}

TEST_F(IoForms, StoredSettingsAreKept) {
    // Stored before Make, since the frames read their settings when they are created.
    store->WriteString(QString(), "FormIO-Params", "Mult", "0.5");
    store->WriteString(QString(), "FormIO-Params", "CBSwapEncoder", "0");
    Make();
    EXPECT_DOUBLE_EQ(FormIO->GetCounter1Mult(), 0.5);
    EXPECT_FALSE(FormCounters->Frame(1)->CBSwap->Checked());
}

TEST_F(IoForms, CreationClearsEverySlotAndEnablesTheOutputs) {
    Make();
    const auto log = TakeLog();
    // Creation clears the idle slots too, unlike a later ClearCounters, which leaves their
    // counters alone.
    for (int s = 0; s < CounterSlotCount; ++s)
        EXPECT_TRUE(Has(log, "SetCounter " + std::to_string(kDefaultPhys[size_t(s)]) + " 0.000000")) << s;
    EXPECT_TRUE(Has(log, "EnableIO 1"));
}

TEST_F(IoForms, ATypedMultiplierZeroBecomesTheSmallest) {
    Make();
    TAnsweringPad::Answer = 0;
    TakeLog();
    ASSERT_TRUE(FormCounters->Frame(2)->ParamMult->AskValue());
    // 0 is replaced by 0.00001 instead of being refused, so AskValue still answers true and the
    // driver gets the replaced value.
    EXPECT_DOUBLE_EQ(FormCounters->Frame(2)->ParamMult->Value(), 0.00001);
    EXPECT_TRUE(Has(TakeLog(), "SetCounterMultiplier 3 0.000010"));
    TAnsweringPad::Answer = 2.5;
    ASSERT_TRUE(FormCounters->Frame(2)->ParamMult->AskValue());
    EXPECT_TRUE(Has(TakeLog(), "SetCounterMultiplier 3 2.500000"));
}

TEST_F(IoForms, ATypedIndexIsRoundedHalvesToEven) {
    Make();
    struct {
        // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. The pad does not enforce
        // limits, so 99 and -3 show the index being held to 0 to 20 after the answer.
        double typed;
        int phys;
    } cases[] = {{2.5, 2}, {3.5, 4}, {2.6, 3}, {99, 20}, {-3, 0}};
    for (const auto& c : cases) {
        TAnsweringPad::Answer = c.typed;
        FormCounters->Frame(2)->ParamIndex->AskValue();
        EXPECT_EQ(GetCounterSlotPhys(2), c.phys) << c.typed;
    }
}

TEST_F(IoForms, ClearCancelledChangesNothing) {
    Make();
    std::vector<std::string> pauses;
    // Pauses go into the same log as the driver calls, so one empty log proves that neither
    // happened.
    FormIO->OnPauseAll = [](bool p) { Record(p ? "pause" : "resume"); };
    confirm = false;
    TakeLog();
    FormIO->ButtonClear->click();
    EXPECT_EQ(questions, QStringList({"Sure to clear counter!"}));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(IoForms, ClearConfirmedPausesTheProgramsAroundTheClearing) {
    Make();
    FormIO->OnPauseAll = [](bool p) { Record(p ? "pause" : "resume"); };
    IoDriver->SetCounter(3, 12.0);
    TakeLog();
    FormIO->ButtonClear->click();
    const auto log = TakeLog();
    ASSERT_GE(log.size(), 4u);
    // The pause has to enclose all the driver calls: the reload comes right after it, and the
    // outputs are enabled as the last step before the programs resume.
    EXPECT_EQ(log.front(), "pause");
    EXPECT_EQ(log[1], "LoadV6cIoCardChips -1 0 0");
    EXPECT_EQ(log[log.size() - 2], "EnableIO 1");
    EXPECT_EQ(log.back(), "resume");
    // Position of the first entry equal to s, used to compare the order of two calls.
    const auto at = [&](const std::string& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
    EXPECT_LT(at("SetCounterMultiplier 3 1.000000"), at("SetCounter 3 0.000000")) << "settings before clearing";
    EXPECT_EQ(IoDriver->ReadCounter(3), 0.0);
}

TEST_F(IoForms, SetAndClearSimu) {
    Make();
    EXPECT_EQ(FormIO->ButtonClearSimu->text(), "Clear Simu");
    TakeLog();
    FormIO->ButtonClearSimu->click();
    auto log = TakeLog();
    // One call for each of the bits 0 to 47. The caption names what the next click will do, so it
    // changes with every click.
    EXPECT_EQ(log.size(), 48u);
    EXPECT_TRUE(Has(log, "SetBitSimulated 47 0"));
    EXPECT_EQ(FormIO->ButtonClearSimu->text(), "Set simu");
    FormIO->ButtonClearSimu->click();
    log = TakeLog();
    EXPECT_EQ(log.size(), 48u);
    EXPECT_TRUE(Has(log, "SetBitSimulated 0 1"));
    EXPECT_EQ(FormIO->ButtonClearSimu->text(), "Clear simu");
}

TEST_F(IoForms, GridShowsTheMachineAndAClickWritesIt) {
    Make();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    ASSERT_NE(FormIO->BitBox(47), nullptr);
    TvIoBit* cut = FormIO->BitBox(0);
    EXPECT_EQ(cut->text(), "0 cut is down");
    EXPECT_TRUE(cut->isChecked()) << "written on at build";
    EXPECT_EQ(cut->geometry(), QRect(10, 15, 95, 12));
    // A write through the driver does not reach the box by itself. The box keeps its old state
    // until the next refresh, which the test triggers by hand.
    IoDriver->SetBit(0, IoFalse);
    EXPECT_TRUE(cut->isChecked()) << "shown at the next tick";
    FormIO->RefreshShown();
    EXPECT_FALSE(cut->isChecked());
    EXPECT_EQ(cut->palette().color(QPalette::Window), QColor(Qt::red));
    TvIoBit* saw = FormIO->BitBox(1);
    saw->click();
    EXPECT_TRUE(IoBoolValue(IoDriver->GetBit(1)));
    EXPECT_TRUE(FormIO->GetBitByName("saw"));
    // FindBit answers 0 for an unknown name, which is also the number of a real bit. Callers that
    // must tell the two apart need FindBitOrNone with its -1.
    EXPECT_EQ(FormIO->FindBit("nothing"), 0);
    EXPECT_EQ(FormIO->FindBitOrNone("nothing"), -1);
    EXPECT_EQ(CurrentIoBits(), FormIO->Bits());
}

TEST_F(IoForms, MissingBitNameFileIsReportedAndTheGridIsBuilt) {
    QFile::remove(names);
    platform::CreateForm(FormIO, nullptr, inst->prog + "/missing.txt");
    EXPECT_TRUE(messages.contains(QString("File \"%1\" not found!").arg(inst->prog + "/missing.txt")));
    // Without a name file a box still gets its number, followed by a space and an empty name.
    EXPECT_EQ(FormIO->BitBox(5)->text(), "5 ");
}

TEST_F(IoForms, BitDialogRefusesNamesTheFileCannotHold) {
    Make();
    TFormAskBit dialog;
    TvIoBit* saw = FormIO->BitBox(1);
    // A saved line has the form "1 saw motor=i": number, name, then flags after the equals sign. A
    // name containing "=" could not be told from its flags when read back. A refused name leaves
    // the bit unchanged and gives one message.
    for (const char* bad : {"a=b", "a;b", "3rd"}) {
        dialog.ShowBit(saw);
        dialog.EditName->setEditText(bad);
        EXPECT_FALSE(dialog.Apply()) << bad;
        EXPECT_EQ(saw->Bit().Name(), "saw");
    }
    EXPECT_EQ(messages.size(), 3);
    dialog.ShowBit(saw);
    dialog.EditName->setEditText("saw motor");
    dialog.CheckBoxInverted->setChecked(true);
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(saw->text(), "1 saw motor");
    EXPECT_EQ(FormIO->FindBitOrNone("saw motor"), 1);
    // Apply changes the bits in memory only; closing the form writes them to the name file, with
    // the inversion as the flag "i".
    EXPECT_FALSE(FormIO->Bits()->Saved());
    FormIO->ButtonClose->click();
    QStringList lines;
    platform::ReadTextLines(names, &lines);
    EXPECT_EQ(lines.value(1), "1 saw motor=i");
}
