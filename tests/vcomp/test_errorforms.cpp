// The error options form and the comment dialog.
#include "vcomp/errors/forms/vErrorComment.h"
#include "vcomp/errors/forms/vErrorOpt.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/errors/forms/vErrorWindow.h"

#include "platform/ui/form.h"
#include "tests/common/testfiles.h"
#include "tests/vcomp/widgetapp.h"
#include "vcomp/settings/vIniReadOrder.h"
#include "vcomp/translate/vTranslate.h"
#include "vcomp/translator/vTranslateForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// A registry whose stored options are the settings store of a temporary
// installation.
class ErrorForms : public vcomptest::StoreTest {
protected:
    // A skip in the base SetUp does not end this one, so it has to be asked for; errors then stays
    // null. The log goes into the temporary installation, with 100 as the limit for waiting lines.
    void SetUp() override {
        vcomptest::StoreTest::SetUp();
        if (IsSkipped()) return;
        errors = std::make_unique<TErrorChannels>(inst->start + "/errorlog.txt", 100);
    }
    // Also runs after a skip, when there is no installation to take down. The form goes before the
    // registry it was given by reference, and the hook is emptied because a test may have set one
    // that captures its locals.
    void TearDown() override {
        if (!inst) return;
        form.reset();
        errors.reset();
        CheckBoxChangeHook = {};
        vcomptest::StoreTest::TearDown();
    }
    // Registers a channel that does not count as an error. AddKind hands the channel back through
    // its first argument; the title "<id> title" later shows up as the caption of the row's third
    // box.
    TCommError* Kind(const QString& id, bool show, bool log) {
        TCommError* k = nullptr;
        errors->AddKind(k, id, id + " title", false, show, log);
        return k;
    }
    void MakeForm() { form.reset(platform::NewForm<TFormErrorOpt>(nullptr, *errors)); }
    QString Stored(const QString& key) { return store->ReadString(QString(), "FormErrorOpt-Params", key, "<none>"); }

    std::unique_ptr<TErrorChannels> errors;
    std::unique_ptr<TFormErrorOpt> form;
};

// Runs the event loop in slices of up to 5 ms until done() holds. After 20 seconds it gives up and
// returns false, so a condition that never comes true fails the caller's ASSERT and does not hang
// the run. A condition that already holds returns at once without handling events.
bool ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

TEST_F(ErrorForms, ARowPerChannelWithItsThreeBoxes) {
    TCommError* me = Kind("me", false, true);
    TCommError* rod = Kind("rod", true, true);
    MakeForm();
    ASSERT_EQ(form->RowCount(), 2);
    struct Case {
        TCommError* kind;
        // Picks the box in the row: 0 is Show, 1 is Log, 2 is Ext.
        int which;
        const char* name;
        const char* caption;
        int left, top, width;
        bool checked;
    };
    const Case cases[] = {
        {me, 0, "Error_meShow", "me", 10, 0, 40, false},
        {me, 1, "Error_meLog", "", 60, 0, 20, true},
        {me, 2, "Error_meExt", "me title", 80, 0, 200, false},
        {rod, 0, "Error_rodShow", "rod", 10, 20, 40, true},
        {rod, 1, "Error_rodLog", "", 60, 20, 20, true},
        {rod, 2, "Error_rodExt", "rod title", 80, 20, 200, false},
    };
    // Rows are 20 apart, in the order of registration, so rod's boxes have top 20. The Show box
    // carries the id and the Ext box the title; the Log box between them has no caption.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvErrCheckBox* b = form->Box(c.kind, c.which);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(platform::Name(b), c.name);
        EXPECT_EQ(b->Caption(), c.caption);
        EXPECT_EQ(b->geometry().left(), c.left);
        EXPECT_EQ(b->geometry().top(), c.top);
        EXPECT_EQ(b->geometry().width(), c.width);
        EXPECT_EQ(b->Checked(), c.checked);
    }
    EXPECT_TRUE(store->Writes.isEmpty()) << "making the rows saves nothing";
}

TEST_F(ErrorForms, AStoredOneWinsOverTheRegistrationAndAClickIsStored) {
    store->WriteString(QString(), "FormErrorOpt-Params", "Error_meShow", "1");
    store->Writes.clear();
    TCommError* me = Kind("me", false, false);
    EXPECT_TRUE(me->Show()) << "the stored option counts from the registration on, before any window";
    QStringList hook;
    // Collects what the hook is told. It must stay empty while the form sets its boxes from the
    // channels and get one entry for each click, as "name : old -> new".
    CheckBoxChangeHook = [&](const QString& t) { hook << t; };
    MakeForm();
    EXPECT_TRUE(form->Box(me, 0)->Checked());
    EXPECT_TRUE(hook.isEmpty());
    // A click acts at once on both sides: the channel changes its option and the new value goes
    // into the store, with no closing of the form in between.
    form->Box(me, 0)->click();
    EXPECT_FALSE(me->Show());
    EXPECT_EQ(Stored("Error_meShow"), "0");
    form->Box(me, 2)->click();
    EXPECT_TRUE(me->Ext());
    EXPECT_EQ(Stored("Error_meExt"), "1");
    EXPECT_EQ(hook, (QStringList{"Error_meShow : 1 -> 0", "Error_meExt : 0 -> 1"}));
}

TEST_F(ErrorForms, AChannelRegisteredLaterGetsItsRow) {
    Kind("a", false, false);
    MakeForm();
    // Stored ahead of the registration, which asks for Log off. The checked Log box below
    // therefore shows that the stored value won.
    store->WriteString(QString(), "FormErrorOpt-Params", "Error_lateLog", "1");
    store->Writes.clear();
    TCommError* late = Kind("late", true, false);
    // The row for a late channel is waited for through the event loop; the test does not expect it
    // right after Kind returns. As the second row it gets top 20.
    ASSERT_TRUE(ProcessUntil([&] { return form->RowCount() == 2; }));
    EXPECT_EQ(form->Box(late, 0)->geometry().top(), 20);
    EXPECT_TRUE(form->Box(late, 0)->Checked());
    EXPECT_TRUE(form->Box(late, 1)->Checked());
    EXPECT_TRUE(store->Writes.isEmpty());
}

TEST_F(ErrorForms, QtButtonsAndLabelsAreTranslatedByTheirText) {
    auto d = std::make_shared<TDictionary>();
    ASSERT_TRUE(
        d->Parse("language 1 \"Suomi\"\n\"Close\"\n1 \"Sulje\"\n\"Error options\"\n1 \"Virheasetukset\"\n"
                 "\"Show\"\n1 \"N\xc3\xa4yt\xc3\xa4\"\n",
                 "d"));
    SetDictionary(d);
    MakeForm();
    TranslateComponents(form.get(), 1);
    // Taken out before the switch back to language 0, so "Close" has to come back without a
    // dictionary to look it up in.
    SetDictionary(nullptr);
    EXPECT_EQ(form->Caption(), "Virheasetukset");
    EXPECT_EQ(form->ButtonClose->text(), "Sulje");
    EXPECT_EQ(qobject_cast<QLabel*>(platform::FindComponent(form.get(), "LabelShow"))->text(),
              QString::fromUtf8("N\xc3\xa4yt\xc3\xa4"));
    TranslateComponents(form.get(), 0);
    EXPECT_EQ(form->ButtonClose->text(), "Close");
}

// The comment dialog ------------------------------------------------------------------

namespace {

// Runs f on the comment dialog once it shows.
void WhenDialogShows(std::function<void(TFormErrorComment*)> f) {
    // The timer is queued before the dialog exists and fires in the dialog's own event loop. So
    // this has to be called before AskAndReportComment, which does not return until the dialog
    // closes, and f has to close the dialog or the test hangs. f is captured by copy because the
    // parameter is gone by then.
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<TFormErrorComment*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        f(d);
    });
}

}  // namespace

TEST_F(ErrorForms, ACommentGoesToTheTopOfTheHistoryAndToChannelCo) {
    testfiles::WriteBytes(CommentsFileName(), "older\r\nnewer\r\n");
    // ErrorChannels() is the program's one registry and may hold lines left by other tests, so
    // only the difference is compared.
    const int before = ErrorChannels().Pending();
    QStringList shown;
    WhenDialogShows([&](TFormErrorComment* d) {
        shown = d->History();
        EXPECT_EQ(d->CBComment->currentText(), "");
        // Not in the history yet, so it is put above "older" and "newer", and the file is written
        // anew.
        d->CBComment->setEditText("roll changed");
        d->ButtonOK->click();
    });
    EXPECT_TRUE(AskAndReportComment());
    EXPECT_EQ(shown, (QStringList{"older", "newer"}));
    EXPECT_EQ(testfiles::ReadBytes(CommentsFileName()), "roll changed\r\nolder\r\nnewer\r\n");
    EXPECT_EQ(ErrorChannels().Pending(), before + 1) << "channel co logs";
}

TEST_F(ErrorForms, ACommentFromTheHistoryLeavesTheFileAlone) {
    testfiles::WriteBytes(CommentsFileName(), "older\r\nnewer\r\n");
    WhenDialogShows([](TFormErrorComment* d) {
        // Entry 1 is "newer". A comment picked from the list still counts as given, but it is not
        // moved to the top.
        d->CBComment->setCurrentIndex(1);
        d->ButtonOK->click();
    });
    EXPECT_TRUE(AskAndReportComment());
    EXPECT_EQ(testfiles::ReadBytes(CommentsFileName()), "older\r\nnewer\r\n");
}

TEST_F(ErrorForms, CancelOrAnEmptyTextGivesNoComment) {
    const int before = ErrorChannels().Pending();
    WhenDialogShows([](TFormErrorComment* d) {
        d->CBComment->setEditText("not given");
        d->ButtonCancel->click();
    });
    EXPECT_FALSE(AskAndReportComment());
    // OK with an empty text counts as no comment, just like Cancel with a text typed in.
    WhenDialogShows([](TFormErrorComment* d) { d->ButtonOK->click(); });
    EXPECT_FALSE(AskAndReportComment());
    EXPECT_EQ(ErrorChannels().Pending(), before);
    EXPECT_FALSE(QFile::exists(CommentsFileName())) << "a missing history stays missing";
}

TEST_F(ErrorForms, DeleteTakesTheEntryOutAndTheNextNewCommentSavesIt) {
    testfiles::WriteBytes(CommentsFileName(), "a\r\nb\r\nc\r\n");
    WhenDialogShows([](TFormErrorComment* d) {
        // Entry 1 of a, b, c is b. Deleting it changes the dialog's list at once, but Cancel
        // leaves the file as it was.
        d->CBComment->setCurrentIndex(1);
        d->ButtonDelete->click();
        EXPECT_EQ(d->History(), (QStringList{"a", "c"}));
        d->ButtonCancel->click();
    });
    EXPECT_FALSE(AskAndReportComment());
    EXPECT_EQ(testfiles::ReadBytes(CommentsFileName()), "a\r\nb\r\nc\r\n") << "saved only with a new comment";
    WhenDialogShows([](TFormErrorComment* d) {
        // The new dialog has read the file again, so b is back at index 1. This time OK with the
        // new text "d" writes the shortened list with d on top: d, a, c.
        d->CBComment->setCurrentIndex(1);
        d->ButtonDelete->click();
        d->CBComment->setEditText("d");
        d->ButtonOK->click();
    });
    EXPECT_TRUE(AskAndReportComment());
    EXPECT_EQ(testfiles::ReadBytes(CommentsFileName()), "d\r\na\r\nc\r\n");
}

// The error window ------------------------------------------------------------------------

namespace {

// Adds the error window on top of the registry. Tests report to a channel, let the event loop
// carry the lines over with Settle, and then compare the window's list and the log file.
class ErrorWindowTest : public ErrorForms {
protected:
    void SetUp() override {
        ErrorForms::SetUp();
        // The base SetUp may have ended early on a skip, which leaves no installation.
        if (!inst) return;
        TErrors::ShowLogError = [this](const QString& m) { logErrors << m; };
    }
    // The window goes first, as it works on the registry that the base TearDown frees.
    // ShowLogError is static and captures this fixture, so it must be empty before the fixture is
    // gone.
    void TearDown() override {
        window.reset();
        TErrors::ShowLogError = {};
        ErrorForms::TearDown();
    }
    void MakeWindow() {
        window.reset(platform::NewForm<TErrors>(nullptr, *errors));
        // Shown but never painted: Qt paints large areas on helper threads
        // that the race checker cannot follow.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        // A fixed header makes whole lines comparable, as "H", the id and the text with tabs
        // between. Lines reported before this call do not have it to rely on.
        errors->SetHeader([](QString& s) { s = "H"; });
    }
    // Splitting an empty text would give a list with one empty string, so the empty case is
    // answered apart.
    QStringList Screen() {
        QString t = window->FErrorScreen->toPlainText();
        return t.isEmpty() ? QStringList() : t.split('\n');
    }
    // Drops the empty piece after the last line end, and empty lines with it. A missing file gives
    // an empty list, the same as an empty one.
    QStringList File() {
        QFile f(inst->start + "/errorlog.txt");
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList l = QString::fromLatin1(f.readAll()).split("\r\n");
        l.removeAll(QString());
        return l;
    }
    // Waits until no line is pending, then runs one more round of events for whatever the draining
    // itself has posted. A failing ASSERT in here leaves just this method; the test goes on.
    void Settle() {
        ASSERT_TRUE(ProcessUntil([&] { return errors->Pending() == 0; }));
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TErrors> window;
    QStringList logErrors;
};

}  // namespace

TEST_F(ErrorWindowTest, LinesReachTheListAndTheFileThroughTheQueue) {
    TCommError* k = Kind("k", true, true);
    // Reported while there is no window, so it has to wait in the registry. The fixed header is
    // not set yet either, which is why the checks look at the counts and the end of the last line.
    k->Report("before the window");
    MakeWindow();
    k->Report("from a worker");
    Settle();
    EXPECT_EQ(Screen().size(), 2);
    EXPECT_TRUE(Screen().last().endsWith("\tk\tfrom a worker"));
    EXPECT_EQ(File().size(), 2);
}

TEST_F(ErrorWindowTest, AfterTheWindowWasClosedOnlyTheFileGetsLines) {
    MakeWindow();
    TCommError* k = Kind("k", true, true);
    window->show();
    k->Report("shown");
    Settle();
    window->ButtonClose->click();
    // Goes to the file alone. Showing the window again does not bring it into the list afterwards,
    // as the last two checks say.
    k->Report("closed");
    Settle();
    EXPECT_EQ(Screen(), QStringList{"H\tk\tshown"});
    window->show();
    k->Report("shown again");
    Settle();
    EXPECT_EQ(Screen(), (QStringList{"H\tk\tshown", "H\tk\tshown again"}));
    EXPECT_EQ(File(), (QStringList{"H\tk\tshown", "H\tk\tclosed", "H\tk\tshown again"}));
}

TEST_F(ErrorWindowTest, ClearEmptiesTheListAndTheSameTextIsWrittenAgain) {
    MakeWindow();
    TCommError* k = Kind("k", true, false);
    k->Report("same");
    k->Report("same");
    Settle();
    EXPECT_EQ(Screen().size(), 1);
    // Has to clear the memory of the last text as well as the list. Otherwise the next "same"
    // would be dropped as a repeat, as the second one was above.
    window->ButtonClear->click();
    EXPECT_TRUE(Screen().isEmpty());
    k->Report("same");
    Settle();
    EXPECT_EQ(Screen(), QStringList{"H\tk\tsame"});
}

TEST_F(ErrorWindowTest, TheFifthCountedLineOpensTheWindowOnceAutoShowIsOn) {
    MakeWindow();
    TCommError* e = nullptr;
    errors->AddKind(e, "le", "Line error", true, true, false);
    // Each report has its own number as text, because the same text in a row would be dropped and
    // not counted.
    for (int i = 0; i < 5; ++i) e->Report(QString::number(i));
    Settle();
    EXPECT_FALSE(window->isVisible()) << "AutoShow is off until the drives are checked";
    window->SetAutoShow(true);
    for (int i = 5; i < 10; ++i) e->Report(QString::number(i));
    Settle();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ErrorWindowTest, MarkWritesOnlyOnceChannelMaIsSwitchedOn) {
    MakeWindow();
    window->show();
    window->ButtonMark->click();
    Settle();
    EXPECT_TRUE(Screen().isEmpty());
    TCommError* ma = errors->FindKind("ma");
    ASSERT_NE(ma, nullptr);
    // Box 0 is the Show option. The click on the window's own options form takes effect on the
    // next mark, without making the window again.
    window->FormErrorOpt->Box(ma, 0)->click();
    window->ButtonMark->click();
    Settle();
    EXPECT_EQ(Screen(), QStringList{"H\tma\tMark: ----------------------------"});
}

TEST_F(ErrorWindowTest, FreeingTheWindowWritesWhatWasPostedAndNotYetWritten) {
    MakeWindow();
    TCommError* k = Kind("k", false, true);
    k->Report("one");
    k->Report("two");
    // No events have run since the reports, so both lines still wait here, and freeing the window
    // has to write them.
    window.reset();
    EXPECT_EQ(File(), (QStringList{"H\tk\tone", "H\tk\ttwo"}));
    QCoreApplication::processEvents();  // the queued drain finds no window
}

TEST_F(ErrorWindowTest, AnUnwritableLogIsSaidOnce) {
    // Takes the place of the registry from SetUp before the window is made, since the window works
    // on the registry it is given. The directory does not exist, so each write fails.
    errors = std::make_unique<TErrorChannels>(inst->start + "/missing/errorlog.txt", 100);
    MakeWindow();
    TCommError* k = Kind("k", false, true);
    k->Report("a");
    Settle();
    k->Report("b");
    // Settles although the write failed: lines that could not be written no longer count as
    // pending. The second failure in a row adds no message.
    Settle();
    EXPECT_EQ(logErrors, QStringList{"Can't write log file " + inst->start + "/missing/errorlog.txt!"});
}

TEST_F(ErrorWindowTest, TheErrorLimitIsAStoredParameter) {
    MakeWindow();
    EXPECT_EQ(window->ParamErrorLimit->Value(), 5);
    EXPECT_EQ(errors->ErrorLimit(), 5);
    // Reaches the registry at once, without the window being closed or made again.
    window->ParamErrorLimit->SetValue(2);
    EXPECT_EQ(errors->ErrorLimit(), 2);
    window.reset();
    ASSERT_FALSE(store->Writes.filter("Errors-Params|").isEmpty()) << store->Writes.join(";").toStdString();

    // A second window on the same registry must take the stored 2 and not put the default of 5
    // back.
    MakeWindow();
    EXPECT_EQ(errors->ErrorLimit(), 2) << "the stored limit counts from the start";
    window->SetAutoShow(true);
    TCommError* e = nullptr;
    errors->AddKind(e, "le", "Line error", true, true, false);
    e->Report("one");
    // The second counted line is now enough to open the window.
    e->Report("two");
    Settle();
    EXPECT_TRUE(window->isVisible());
}
