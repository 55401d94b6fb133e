/*
 * Checks counters, which show and store a number, and parameters, which also let the user type a
 * new one on a number pad. Components are made on a shared form and load their stored text when
 * Finish runs; after that a change updates the panel, fires the handlers and, depending on the
 * call and on AutoSave, writes to the store. Asking for a parameter blocks until the pad is
 * answered, so the tests queue the answer before they ask. The threaded tests write from workers
 * and then serve the event queue, because display and handlers are brought up to date on the
 * user-interface thread.
 */
#include "vcomp/counters/vCounter.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/dialogs/vNumerot.h"

#include "platform/ui/component.h"
#include "platform/kernel/worker.h"
#include "platform/ui/form.h"
#include "platform/ui/uithread.h"
#include "vcomp/text/vdouble.h"

#include "tests/vcomp/widgetapp.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

using platform::NewComponent;

namespace {

// Holds one form, made on first use, on which the components of a test are built. The number pad
// and the change hook are globals, so TearDown clears them too, or the next test would start with
// a pad already there or with a hook into a finished test.
class Counters : public vcomptest::ComponentTest {
protected:
    void TearDown() override {
        delete form;
        form = nullptr;
        if (FormNumerot) platform::Free(FormNumerot);
        ParamChangeHook = nullptr;
        vcomptest::ComponentTest::TearDown();
    }
    // A form being built: components made now load when Finish runs.
    platform::TForm* Form() {
        if (!form) {
            form = new platform::TForm;
            platform::SetName(form, "FormTest");
        }
        return form;
    }
    // The form is both owner and parent, so deleting it frees the component; pointers from here
    // are dead after FreeForm.
    template <class T>
    T* Make(const QString& name) {
        return NewComponent<T>(Form(), name, Form());
    }
    void Finish() { platform::FinishCreation(Form()); }
    // Frees the form and with it its components.
    void FreeForm() {
        // The pointer is cleared as well, so the delete in TearDown has nothing left to free.
        delete form;
        form = nullptr;
    }

    platform::TForm* form = nullptr;
};

// Answers the next number pad: the keys are pressed once the pad runs.
void AnswerPad(const QString& keys, bool ok) {
    // Call this before the ask: the ask blocks, and the zero timer fires in the event loop the pad
    // runs. The arguments are captured by copy because this function has long returned by then.
    QTimer::singleShot(0, [keys, ok] {
        ASSERT_TRUE(FormNumerot && FormNumerot->Asking());
        for (QChar c : keys) FormNumerot->KeyPress(0, QString(c));
        (ok ? FormNumerot->ButtonOK : FormNumerot->ButtonCancel)->click();
    });
}

}  // namespace

// The stored text gets Desim plus IniDesim decimals: with 1 and 2, 12.345 is shown as "12,3" and
// stored as "12.345". Only the shown text follows the user's separators; the stored one has a
// point and no grouping. A value that rounds to nothing is shown as "0", without a minus sign.
TEST_F(Counters, DecimalsShownAndStored) {
    // The format settings are global, so the former ones are kept here and put back at the end.
    const TFormatSettings saved = SetFormatSettings({QLatin1Char(','), QStringLiteral(" ")});
    struct Case {
        int desim, iniDesim;
        double value;
        const char *shown, *stored;
    } cases[] = {
        {1, 2, 12.345, "12,3", "12.345"}, {0, 0, 12.5, "13", "13"},    {2, 0, 1234.5, "1 234,50", "1234.50"},
        {0, 3, -0.1234, "0", "-0.123"},   {3, 0, 7, "7,000", "7.000"},
    };
    for (const Case& c : cases) {
        TCounter k;
        k.SetDesim(c.desim);
        k.SetIniDesim(c.iniDesim);
        k.SetValue(c.value);
        EXPECT_EQ(k.AsString(), c.shown) << c.value;
        EXPECT_EQ(k.ValuePanel()->text(), c.shown) << c.value;
        EXPECT_EQ(k.AsIniString(), c.stored) << c.value;
    }
    SetFormatSettings(saved);
}

TEST_F(Counters, ParamStoresMoreDecimalsThanItShows) {
    auto* p = Make<TvParam>("ParamLength");
    Finish();
    p->SetDesim(1);
    p->SetIniDesim(2);
    p->SetValue(12.345);
    EXPECT_EQ(p->AsString(), "12.3");
    FreeForm();  // written when destroyed, whatever AutoSave says
    EXPECT_EQ(Stored("FormTest-Params", "Length"), "12.345");
}

// Stored text is read with a point for decimals and a comma for grouping, so "1,234.5" gives
// 1234.5.
TEST_F(Counters, StoredTextIsReadInTheLoadedStep) {
    struct Case {
        const char *stored, *name;
        double value;
    } cases[] = {{"12.5", "CounterA", 12.5}, {"1,234.5", "CounterB", 1234.5}, {"abc", "CounterC", 0}};
    // mid(7) cuts the seven letters of "Counter", which leaves the keys A, B and C under which the
    // counters look.
    for (const Case& c : cases) store->WriteString("", "FormTest-Params", QString(c.name).mid(7), c.stored);
    std::vector<TCounter*> counters;
    for (const Case& c : cases) {
        counters.push_back(Make<TCounter>(c.name));
        // A value unlike any expected one: "abc" must load as 0, not just leave the 99 in place.
        counters.back()->SetValue(99);
    }
    Finish();
    for (size_t i = 0; i < counters.size(); ++i) EXPECT_EQ(counters[i]->Value(), cases[i].value) << cases[i].stored;
}

// Setting 5 twice and adding 0 amount to one change, so there is one call and one write. Adding
// 2.5 is the second.
TEST_F(Counters, SameValueAgainNeitherFiresNorSaves) {
    auto* k = Make<TCounter>("CounterA");
    k->Ini()->SetAutoSave(true);
    Finish();
    QList<double> changes;
    k->AfterChange = [&](QObject* sender, double v) {
        EXPECT_EQ(sender, k);
        changes << v;
    };
    store->Writes.clear();
    k->SetValue(5);
    k->SetValue(5);
    k->AddValue(0);
    EXPECT_EQ(changes, QList<double>({5}));
    EXPECT_EQ(store->Writes, QStringList({"FormTest-Params|A=5"}));
    k->AddValue(2.5);
    EXPECT_EQ(changes, QList<double>({5, 7.5}));
    EXPECT_EQ(store->Writes.size(), 2);
}

// ShowValue is for read-outs: it updates the panel and fires AfterChange when the value differs,
// but doesn't write even with AutoSave on.
TEST_F(Counters, ShowValueNeverSaves) {
    auto* k = Make<TCounter>("CounterA");
    k->Ini()->SetAutoSave(true);
    Finish();
    QList<double> changes;
    k->AfterChange = [&](QObject*, double v) { changes << v; };
    store->Writes.clear();
    k->ShowValue(3);
    k->ShowValue(3);
    k->ShowValue(4);
    EXPECT_EQ(changes, QList<double>({3, 4}));
    EXPECT_EQ(k->ValuePanel()->text(), "4");
    EXPECT_TRUE(store->Writes.isEmpty());
}

// The fraction is dropped, so -2.9 gives -2 and not -3. A value too large for an int stops at the
// largest one: 1e12 gives 2147483647.
TEST_F(Counters, AsIntegerTruncatesTowardZero) {
    struct Case {
        double value;
        int expected;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {0.5, 0}, {-0.5, 0}, {1e12, 2147483647}, {-7, -7}};
    TCounter k;
    for (const Case& c : cases) {
        k.SetValue(c.value);
        EXPECT_EQ(k.AsInteger(), c.expected) << c.value;
    }
    k.SetAsInteger(42);
    EXPECT_EQ(k.Value(), 42);
}

// Before Finish the assignment is dropped, not postponed: the value is still 0 right after it, and
// the same call works once the form is built.
TEST_F(Counters, AsIntegerIsIgnoredWhileTheFormIsBuilt) {
    auto* k = Make<TCounter>("CounterA");
    k->SetAsInteger(5);
    EXPECT_EQ(k->Value(), 0);
    Finish();
    k->SetAsInteger(5);
    EXPECT_EQ(k->Value(), 5);
}

// Typed text follows the user's settings, here a decimal comma, while stored text keeps its fixed
// form: "1,234.5" is still 1234.5. Unreadable or empty text gives 0.
TEST_F(Counters, TextsAreReadAsTypedAndAsStored) {
    const TFormatSettings saved = SetFormatSettings({QLatin1Char(','), QString()});
    TCounter k;
    k.SetAsString("12,5");
    EXPECT_EQ(k.Value(), 12.5);
    k.SetAsString("x");
    EXPECT_EQ(k.Value(), 0);
    k.SetAsIniString("1,234.5");
    EXPECT_EQ(k.Value(), 1234.5);
    k.SetAsIniString("");
    EXPECT_EQ(k.Value(), 0);
    SetFormatSettings(saved);
}

// The counter keeps its normal colour apart from the one on show, so a colour set while it is
// disabled appears once it is enabled again.
TEST_F(Counters, DisabledValuePanelTakesTheDisabledColour) {
    TCounter k;
    EXPECT_EQ(k.ValuePanel()->Color(), 0x80FFFF);
    k.setEnabled(false);
    EXPECT_EQ(k.ValuePanel()->Color(), 0xC0C0C0);
    k.SetColor(0x00FF00);  // only remembered while disabled
    EXPECT_EQ(k.ValuePanel()->Color(), 0xC0C0C0);
    k.setEnabled(true);
    EXPECT_EQ(k.ValuePanel()->Color(), 0x00FF00);
}

TEST_F(Counters, NoValueKeptUnderADash) {
    auto* k = Make<TCounter>("CounterA");
    k->Ini()->SetIniSection("-");
    Finish();
    k->SetValue(3);
    // Cleared after the change, so that the check covers what freeing writes; a parameter or
    // counter with an ordinary section could write at that point.
    store->Writes.clear();
    FreeForm();
    EXPECT_TRUE(store->Writes.isEmpty());
}

// An empty caption is the new name less as many letters as the class name has, whatever those
// letters are: "vParam" has six, so "ParamMaxHz" becomes "axHz". A caption that is the tail of the
// old name is replaced by the new tail when the names share the prefix, and other captions stay.
TEST(CounterCaption, FollowsTheName) {
    struct Case {
        const char *cn, *oldName, *newName, *caption, *expected;
    } cases[] = {
        {"Counter", "", "CounterSpeed", "", "Speed"},                     // empty: the new name less Length(CN)
        {"vParam", "", "ParamMaxHz", "", "axHz"},                         // ... whatever it begins with
        {"Counter", "CounterSpeed", "CounterLength", "Speed", "Length"},  // the tail follows
        {"Counter", "cntSpeed", "CNTLength", "Speed", "Length"},          // prefix compared ignoring case
        {"Counter", "CounterSpeed", "OtherLength", "Speed", "Speed"},
        {"Counter", "A", "B", "counterFoo", "Foo"},  // a leading CN goes
        {"Counter", "A", "B", "Hand made", "Hand made"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CounterCaptionFromName(c.cn, c.oldName, c.newName, c.caption), c.expected) << c.newName;
}

// "Speed" and "Length" come from the name and follow it; "Fixed" is no tail of "CounterLength", so
// the last rename leaves it.
TEST_F(Counters, RenamedCounterTakesItsCaption) {
    TCounter k;
    platform::SetName(&k, "CounterSpeed");
    EXPECT_EQ(k.Caption(), "Speed");
    platform::SetName(&k, "CounterLength");
    EXPECT_EQ(k.Caption(), "Length");
    k.SetCaption("Fixed");
    platform::SetName(&k, "CounterOther");
    EXPECT_EQ(k.Caption(), "Fixed");
}

TEST_F(Counters, ClicksOnEitherPanelAreTheCounters) {
    TCounter k;
    int clicks = 0;
    k.ClickIfHandled();  // no handler: nothing
    k.OnClick = [&](QObject* s) {
        EXPECT_EQ(s, &k);
        ++clicks;
    };
    // A left-button release inside the panel is enough to count as a click; no press has to come
    // first.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    // The panels need a size that contains the point (1,1) of the event.
    k.ValuePanel()->resize(20, 20);
    k.LabelPanel()->resize(20, 20);
    QCoreApplication::sendEvent(k.ValuePanel(), &press);
    QCoreApplication::sendEvent(k.LabelPanel(), &press);
    EXPECT_EQ(clicks, 2);
}

// The value panel takes what the label leaves: 200 wide less 50 is 150, and 40 high less 12 is 28.
// The label width set at first survives the time on top and is used again on the right.
TEST_F(Counters, LabelSitsOnTheAcceptedSidesOnly) {
    TCounter k;
    k.resize(200, 40);
    k.SetLabelWidth(50);
    EXPECT_EQ(k.LabelPanel()->geometry(), QRect(0, 0, 50, 40));
    EXPECT_EQ(k.ValuePanel()->geometry(), QRect(50, 0, 150, 40));
    k.SetLAlign(TCounter::alTop);
    EXPECT_EQ(k.LabelPanel()->geometry(), QRect(0, 0, 200, 12));
    EXPECT_EQ(k.ValuePanel()->geometry(), QRect(0, 12, 200, 28));
    // Refusing means keeping the former side, not falling back to a default.
    k.SetLAlign(TCounter::alClient);  // refused
    EXPECT_EQ(k.LAlign(), TCounter::alTop);
    k.SetLAlign(TCounter::alRight);
    EXPECT_EQ(k.LabelPanel()->geometry(), QRect(150, 0, 50, 40));
}

// The bar works in whole numbers, so value and limits lose their fractions: 42.9 shows as 42, and
// 10.7 to 50.2 becomes 10 to 50. A value of 70 is shown at the upper limit.
TEST_F(Counters, ProgressBarShowsTheTruncatedValue) {
    TProgCounter k;
    EXPECT_EQ(k.Bar()->maximum(), 100);
    k.SetValue(42.9);
    EXPECT_EQ(k.Bar()->value(), 42);
    k.SetMinValue(10.7);
    k.SetMaxValue(50.2);
    EXPECT_EQ(k.Bar()->minimum(), 10);
    EXPECT_EQ(k.Bar()->maximum(), 50);
    k.SetValue(70);
    EXPECT_EQ(k.Bar()->value(), 50);
}

// Parameters ---------------------------------------------------------------------

TEST_F(Counters, AcceptedParameterIsReportedAndSavedAtOnce) {
    auto* p = Make<TvParam>("ParamMaxHz");
    Finish();
    // Set before the hook is installed and the writes are cleared, so both lists hold just what
    // the ask brings.
    p->SetValue(50);
    QStringList hook;
    ParamChangeHook = [&](const QString& t) { hook << t; };
    store->Writes.clear();
    QList<double> set;
    // Called after the new value is in place; what it returns becomes the answer of AskValue.
    p->AfterSet = [&](QObject*, double& v) {
        set << v;
        return true;
    };
    AnswerPad("60", true);
    EXPECT_TRUE(p->AskValue());
    EXPECT_EQ(p->Value(), 60);
    EXPECT_EQ(hook, QStringList({"ParamMaxHz: 50 -> 60"}));
    // AutoSave wasn't turned on here: a value accepted on the pad is written in any case.
    EXPECT_EQ(store->Writes, QStringList({"FormTest-Params|MaxHz=60"}));
    EXPECT_EQ(set, QList<double>({60}));
}

// Goes through the four places where an ask can be answered with false. The first three,
// BeforeAsk, the cancel button and AfterAsk, stop before the value is taken. The last, AfterSet,
// comes too late for that, so 61 stays, is reported and is saved.
TEST_F(Counters, RefusedOrCancelledAskChangesNothing) {
    auto* p = Make<TvParam>("ParamMaxHz");
    Finish();
    p->SetValue(50);
    int hooked = 0;
    ParamChangeHook = [&](const QString&) { ++hooked; };
    store->Writes.clear();

    p->BeforeAsk = [](QObject*, double&) { return false; };
    EXPECT_FALSE(p->AskValue());
    EXPECT_EQ(FormNumerot, nullptr);  // the pad never opened

    p->BeforeAsk = nullptr;
    AnswerPad("70", false);
    EXPECT_FALSE(p->AskValue());

    // Sees the typed value before it is taken: 70 is not below 65, so it is turned down. The
    // handler stays in place, and 61 passes it later.
    p->AfterAsk = [](QObject*, double& v) { return v < 65; };
    AnswerPad("70", true);
    EXPECT_FALSE(p->AskValue());

    p->AfterSet = [](QObject*, double&) { return false; };
    AnswerPad("61", true);
    EXPECT_FALSE(p->AskValue());  // taken, but AfterSet answers
    EXPECT_EQ(p->Value(), 61);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(store->Writes.size(), 1);
}

// The prompt is chosen in order: the Prompt text, then the tool tip, then the caption, and last
// the component's name. The test climbs that order from below by emptying the caption and then
// setting the stronger texts.
TEST_F(Counters, ParameterAsksWithItsPromptAndLimits) {
    auto* p = Make<TvParam>("ParamMaxHz");
    Finish();
    EXPECT_EQ(p->MinValue(), 0);
    EXPECT_EQ(p->MaxValue(), 100000);
    EXPECT_EQ(p->PromptText(), "axHz");  // the caption made from the name
    p->SetCaption("");
    EXPECT_EQ(p->PromptText(), "ParamMaxHz");
    p->setToolTip("Tip");
    EXPECT_EQ(p->PromptText(), "Tip");
    p->SetPrompt("Max frequency");
    p->SetMaxValue(80);
    p->SetDesim(1);
    QString prompt, over;
    // The pad's texts are read while it is open, and Cancel then lets the click below return.
    QTimer::singleShot(0, [&] {
        prompt = FormNumerot->LabelPrompt->text();
        over = FormNumerot->ErrorOver->text();
        FormNumerot->ButtonCancel->click();
    });
    p->ClickIfHandled();  // a click asks
    EXPECT_EQ(prompt, "Max frequency");
    // The limit is written with the parameter's own number of decimals, here one, so 80 appears as
    // "80.0".
    EXPECT_EQ(over, "80.0");
}

// Threads -----------------------------------------------------------------------------

// Workers write a read-out counter and a parameter without pause while the
// user-interface thread shows them; every value shown is one that was
// written, and once the workers stop the last value written is shown.
TEST_F(Counters, WorkerWritesWhileTheUserInterfaceShows) {
    auto* readOut = Make<TCounter>("CounterReadOut");
    auto* param = Make<TvParam>("ParamSpeed");
    param->Ini()->SetAutoSave(true);
    Finish();
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    constexpr int kLast = 200000;
    int readOutChanges = 0, paramChanges = 0;
    double lastShown = -1;
    readOut->AfterChange = [&](QObject*, double v) {
        ++readOutChanges;
        // Refreshes may skip values but not go back, so the shown values may not fall. Starting
        // from -1 lets the first one pass.
        EXPECT_GE(v, lastShown);  // the worker writes rising values
        lastShown = v;
    };
    param->AfterChange = [&](QObject*, double) { ++paramChanges; };

    std::thread worker([&] {
        for (int i = 1; i <= kLast; ++i) {
            readOut->ShowValue(i);
            // Runs through 0 to 6 over and over, so the parameter keeps changing and AutoSave has
            // something to do throughout.
            param->SetValue(i % 7);
            if (param->Value() < 0) break;  // a worker reads parameters too
            written.store(i);
        }
        stop.store(true);
    });
    bool sawText = false;
    // Serves the event queue until the worker is done, so that refreshes run in the middle of its
    // writing.
    ASSERT_TRUE(vcomptest::ProcessUntil([&] {
        sawText = sawText || !readOut->ValuePanel()->text().isEmpty();
        return stop.load();
    }));
    worker.join();
    // Every refresh the worker posted is queued by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(readOut->ValuePanel()->text(), QString::number(kLast));
    EXPECT_EQ(readOut->Value(), kLast);
    EXPECT_EQ(lastShown, kLast);
    // Refreshes merge, so their number depends on timing; at least one and at most one per write
    // is all that can be said.
    EXPECT_LE(readOutChanges, kLast);
    EXPECT_GE(readOutChanges, 1);
    // 200000 is 7 times 28571 plus 3, so the last value written, and the text stored for it, is 3.
    EXPECT_EQ(param->AsString(), QString::number(kLast % 7));
    EXPECT_EQ(param->ValuePanel()->text(), QString::number(kLast % 7));
    EXPECT_EQ(Stored("FormTest-Params", "Speed"), QString::number(kLast % 7));  // saved on the UI thread
    EXPECT_TRUE(sawText);
}

// However often a worker writes while the user-interface thread is busy, one
// refresh waits, and it shows the last value.
TEST_F(Counters, WritesWhileTheUserInterfaceIsBusyCoalesceIntoOneRefresh) {
    // Created on the user-interface thread, which then just waits in join(): the writes are done
    // before the first refresh can run.
    TCounter k;
    QList<double> changes;
    k.AfterChange = [&](QObject*, double v) { changes << v; };
    std::thread worker([&] {
        for (int i = 1; i <= 100000; ++i) k.ShowValue(i);
    });
    worker.join();  // no events run meanwhile
    EXPECT_EQ(k.ValuePanel()->text(), "0");
    QCoreApplication::processEvents();
    // A single call with the last value; the 99999 before it are not replayed.
    EXPECT_EQ(changes, QList<double>({100000}));
    EXPECT_EQ(k.ValuePanel()->text(), "100000");
    // A second round of events shows that no further refresh was left waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(Counters, RefreshForACounterFreedMeanwhileIsDropped) {
    // On the heap, so that it can be freed between the worker's write and the delivery of the
    // refresh.
    auto* k = new TCounter;
    int changes = 0;
    k->AfterChange = [&](QObject*, double) { ++changes; };
    std::thread worker([k] { k->ShowValue(5); });
    worker.join();
    delete k;
    // The waiting refresh must not reach the freed counter, so the handler is not called.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
}

// AddValue has to read and write as one step. If two threads both read 10 and both stored 11, one
// addition would be lost and the sum would fall short of 4 times 20000, which is 80000.
TEST_F(Counters, AddsFromSeveralThreadsAllCount) {
    TCounter k;
    constexpr int kThreads = 4, kAdds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&k] {
            for (int i = 0; i < kAdds; ++i) k.AddValue(1);
        });
    for (auto& w : workers) w.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(k.Value(), kThreads * kAdds);
    EXPECT_EQ(k.ValuePanel()->text(), QString::number(kThreads * kAdds));
}

// A worker that asks for a parameter gets the pad on the user-interface thread.
TEST_F(Counters, WorkerAsksThroughTheUserInterfaceThread) {
    auto* p = Make<TvParam>("ParamLength");
    Finish();
    // -1 means not answered yet, so the wait below can tell that from a refusal, which is 0.
    std::atomic<int> answer{-1};
    platform::Worker worker("asker", [p, &answer](platform::WorkerContext&) { answer = p->AskValue() ? 1 : 0; });
    bool padOnUiThread = false;
    QTimer poll;
    poll.setInterval(5);
    // The moment the worker's pad opens isn't known, so a timer looks for it every 5 ms. It stops
    // itself before pressing keys, so the pad is answered once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!FormNumerot || !FormNumerot->Asking()) return;
        poll.stop();
        padOnUiThread = platform::IsUiThread();
        FormNumerot->KeyPress(0, "8");
        FormNumerot->ButtonOK->click();
    });
    poll.start();
    worker.Start();
    // The queue must be served until the answer is there, because the pad runs on this thread.
    // Joining comes after it, when the worker has nothing left to wait for.
    ASSERT_TRUE(vcomptest::ProcessUntil([&] { return answer.load() >= 0; }));
    worker.Join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_TRUE(padOnUiThread);
    EXPECT_EQ(p->Value(), 8);
    EXPECT_EQ(Stored("FormTest-Params", "Length"), "8");
}
