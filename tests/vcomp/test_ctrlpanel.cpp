// Labelled inputs: the inner edit and its name, the caption's place, the kept
// text, and the sealed text of a password panel.
#include "vcomp/panels/vCtrlPanel.h"
#include "vcomp/secrets/vSealedText.h"

#include "vcomp/errors/vCommError.h"
#include "vcomp/errors/vErrors.h"

#include "controlstest.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <sys/stat.h>

using controlstest::ControlsTest;
using platform::NewComponent;

namespace {

// Takes the lines meant for the error window's list.
class TLineSink : public TErrorSink {
public:
    // Lines gathers everything reported since the last clear, so a test that wants the reports of
    // one step has to empty it before that step.
    void AddScreenLine(const QString& Line) override { Lines << Line; }
    void ShowErrorWindow() override {}
    QStringList Lines;
};

// Works on the process-wide channel that PasswordPanelErrorKind() returns, so its Show and Log
// settings are stored in SetUp and put back in TearDown. The sink is a member of the fixture and
// has to be detached before the fixture goes, or the channels would be left with a dangling
// pointer.
class CtrlPanel : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // Without an instance the setup ends here and kind stays null. TearDown tests both
        // pointers for that reason.
        if (!inst) return;
        keyFile = inst->root + "/reg/sealed-texts.key";
        // The panel's channel goes to the list only while the test runs.
        kind = PasswordPanelErrorKind();
        ASSERT_EQ(kind->Id(), "pw");
        savedShow = kind->Show();
        savedLog = kind->Log();
        kind->SetShow(true);
        kind->SetLog(false);
        ErrorChannels().Attach(&sink);
    }
    void TearDown() override {
        if (inst && kind) {
            // Draining comes before detaching, so lines still queued are delivered while the sink
            // is attached and are not left over for the next test.
            ErrorChannels().Drain();
            ErrorChannels().Detach(&sink);
            kind->SetShow(savedShow);
            kind->SetLog(savedLog);
        }
        ControlsTest::TearDown();
    }
    // Returns the whole list collected so far, not just the new lines. The drain is needed because
    // a report may still be waiting in the queue.
    QStringList Reports() {
        ErrorChannels().Drain();
        return sink.Lines;
    }
    // A form with a password panel named PanelPin holding Pin.
    void SavePin(const QString& pin) {
        // There is no explicit save: the form is local, and its destruction at the closing brace
        // writes the text. Finish() has to come before Edit() is used, because the edit is null
        // until the form is built.
        auto form = NewForm();
        auto* panel = NewComponent<TEditPanel>(form.get(), "PanelPin", form.get());
        Finish(form.get());
        panel->Edit()->setEchoMode(QLineEdit::Password);
        panel->Edit()->setText(pin);
    }
    // Builds a new form around the same panel name, so the text it returns can come only from the
    // store. The form goes again on return, which gives the panel a second chance to write.
    // Callers use this to check that an unchanged text leaves the stored form alone.
    QString LoadPin() {
        auto form = NewForm();
        auto* panel = NewComponent<TEditPanel>(form.get(), "PanelPin", form.get());
        // Set as the form makes the panel, before the edit exists.
        panel->SetPasswordChar("*");
        Finish(form.get());
        EXPECT_EQ(panel->Edit()->echoMode(), QLineEdit::Password);
        return panel->Edit()->text();
    }

    QString keyFile;
    TLineSink sink;
    TCommError* kind = nullptr;
    bool savedShow = false, savedLog = false;
};

TEST_F(CtrlPanel, ANewEditPanelGetsANamedEmptyEditBesideA60PixelCaption) {
    QWidget parent;
    auto* panel = NewComponent<TEditPanel>(&parent, "EditPanel1", &parent);
    ASSERT_NE(panel->Edit(), nullptr);
    EXPECT_EQ(platform::Name(panel->Edit()), "EditPanel1Edit");
    EXPECT_EQ(platform::ClassName(panel->Edit()), "TEdit");
    EXPECT_EQ(panel->Edit()->text(), "");
    EXPECT_EQ(platform::Owner(panel->Edit()), &parent);
    EXPECT_EQ(panel->LabelWidth(), 60);
    EXPECT_EQ(panel->LAlign(), TCtrlPanel::alLeft);
    EXPECT_EQ(panel->CaptionPanel()->geometry(), QRect(0, 0, 60, panel->height()));
    EXPECT_EQ(panel->Edit()->x(), 60);
    EXPECT_EQ(panel->Edit()->width(), panel->width() - 60);
    // The focus label lies left of the visible area but is not hidden. It carries the caption text
    // and has the edit as its buddy, which is how Qt lets a mnemonic such as the M in "&Mask" move
    // the focus.
    EXPECT_EQ(panel->FocusLabel()->x(), -100);
    EXPECT_EQ(panel->FocusLabel()->width(), 1);
    EXPECT_EQ(panel->Inner(), panel->Edit());
}

TEST_F(CtrlPanel, TheEditFollowsRenamesAndTheCaptionFollowsAnEqualName) {
    QWidget parent;
    auto* panel = NewComponent<TEditPanel>(&parent, "EditPanel1", &parent);
    // The caption equals the component name here, so the rename carries it along. Once it is
    // "&Mask" it differs from the name, and the second rename leaves it as it is.
    panel->SetCaption("EditPanel1");
    platform::SetName(panel, "PanelMask");
    EXPECT_EQ(platform::Name(panel->Edit()), "PanelMaskEdit");
    EXPECT_EQ(panel->Caption(), "PanelMask");
    panel->SetCaption("&Mask");
    platform::SetName(panel, "PanelImport");
    EXPECT_EQ(platform::Name(panel->Edit()), "PanelImportEdit");
    EXPECT_EQ(panel->Caption(), "&Mask");
    EXPECT_EQ(panel->FocusLabel()->text(), "&Mask");
    EXPECT_EQ(panel->FocusLabel()->buddy(), panel->Edit());
    EXPECT_EQ(platform::FindComponent(&parent, "PanelImportEdit"), panel->Edit());
}

TEST_F(CtrlPanel, LAlignTakesOnlyTheFourSides) {
    TEditPanel panel;
    panel.resize(200, 50);
    struct Case {
        TCtrlPanel::TAlign set, expected;
    };
    // The order matters, since one panel takes all the cases in turn. alClient and alNone are
    // ignored and leave the side set just before: alClient after alTop still reads alTop, and
    // alNone after alRight still reads alRight.
    const Case cases[] = {
        {TCtrlPanel::alTop, TCtrlPanel::alTop},       {TCtrlPanel::alClient, TCtrlPanel::alTop},
        {TCtrlPanel::alRight, TCtrlPanel::alRight},   {TCtrlPanel::alNone, TCtrlPanel::alRight},
        {TCtrlPanel::alBottom, TCtrlPanel::alBottom}, {TCtrlPanel::alLeft, TCtrlPanel::alLeft},
    };
    for (const auto& c : cases) {
        panel.SetLAlign(c.set);
        EXPECT_EQ(panel.LAlign(), c.expected) << int(c.set);
    }
    panel.SetLAlign(TCtrlPanel::alTop);
    // At the top the caption spans the panel's full width of 200 and is 18 pixels high.
    EXPECT_EQ(panel.CaptionPanel()->geometry(), QRect(0, 0, 200, 18));
}

TEST_F(CtrlPanel, KeepsItsTextAndSavesItWhenTheFormGoes) {
    // The stored value has to be there before Finish(), which is when the edit is made and filled.
    Put("FormTest-Params", "PanelMask", "*.ord");
    {
        auto form = NewForm();
        auto* panel = NewComponent<TEditPanel>(form.get(), "PanelMask", form.get());
        EXPECT_EQ(panel->Edit(), nullptr);  // made once the form is built
        Finish(form.get());
        ASSERT_NE(panel->Edit(), nullptr);
        EXPECT_EQ(panel->Text(), "*.ord");
        EXPECT_EQ(panel->GetAsString(), "*.ord");
        panel->Edit()->setText("*.txt");
        // Typing alone writes nothing. The single write expected below comes from freeing the
        // components.
        EXPECT_TRUE(store->Writes.isEmpty());
        // The form frees the edit (made last) before the panel: the text is
        // saved while it is still there.
        platform::FreeComponents(form.get());
    }
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|PanelMask=*.txt"));
}

TEST_F(CtrlPanel, AChangeIsSavedOnceWhenTheFormsWindowGoes) {
    auto form = NewForm();
    auto* panel = NewComponent<TEditPanel>(form.get(), "PanelMask", form.get());
    Finish(form.get());
    form->CreateWindow();
    panel->Edit()->setText("*.ord");
    form->DestroyWindow();
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|PanelMask=*.ord"));
    // A window that comes and goes without a change in the text must not write again, so the count
    // stays at one. A later change is written at the next destruction.
    form->CreateWindow();
    form->DestroyWindow();
    EXPECT_EQ(store->Writes.size(), 1);
    form->CreateWindow();
    panel->Edit()->setText("*.txt");
    form->DestroyWindow();
    EXPECT_EQ(store->Writes.last(), "FormTest-Params|PanelMask=*.txt");
}

TEST_F(CtrlPanel, APasswordPanelKeepsItsTextSealed) {
    SavePin("1234-secret");
    const QString stored = Stored("FormTest-Params", "PanelPin");
    EXPECT_TRUE(IsSealedText(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains("1234"));
    // Looks at the raw file as well as the stored value, so a clear copy anywhere else in it would
    // be noticed.
    EXPECT_FALSE(testfiles::ReadBytes(inst->prog + "/vilo3700.ini").contains("secret"));
    // The key file is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // The mask drops the file type bits from st_mode. 0600 leaves reading and writing to the
    // owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    EXPECT_EQ(LoadPin(), "1234-secret");
    for (const QString& r : Reports()) EXPECT_FALSE(r.contains("1234")) << r.toStdString();
    // An unchanged text keeps its stored form.
    EXPECT_EQ(Stored("FormTest-Params", "PanelPin"), stored);
}

TEST_F(CtrlPanel, WithoutItsKeyAPasswordPanelReadsNothingBack) {
    SavePin("4321");
    const QString stored = Stored("FormTest-Params", "PanelPin");
    ASSERT_TRUE(QFile::remove(keyFile));
    // Moves the reports of the save into the sink, so that the clear removes them and what is
    // collected later stems from LoadPin().
    Reports();
    sink.Lines.clear();
    ErrorChannels().ForgetLastText();
    EXPECT_EQ(LoadPin(), "");
    const QStringList reports = Reports();
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports.last().contains("\tpw\t")) << reports.last().toStdString();
    EXPECT_TRUE(reports.last().contains("PanelPin")) << reports.last().toStdString();
    EXPECT_FALSE(reports.join(" ").contains("4321"));
    // Nothing was typed: the stored form stays as it was.
    EXPECT_EQ(Stored("FormTest-Params", "PanelPin"), stored);
}

TEST_F(CtrlPanel, ATextStoredInTheClearOrUnderAnotherNameIsNotReadBack) {
    SavePin("7777");
    const QString sealed = Stored("FormTest-Params", "PanelPin");
    struct Case {
        const char* what;
        QString stored;
    };
    // None of these may come back as a text. The damaged one keeps its length and differs just in
    // its last three characters, while the short one breaks off after ten.
    const Case cases[] = {
        {"in the clear", "7777"},
        {"damaged", sealed.left(sealed.size() - 3) + "AAA"},
        {"cut short", sealed.left(10)},
    };
    for (const auto& c : cases) {
        Put("FormTest-Params", "PanelPin", c.stored);
        EXPECT_EQ(LoadPin(), "") << c.what;
    }
    // The panel name takes part in the sealing, so a value copied to another panel does not open
    // there.
    EXPECT_EQ(OpenSealedText("PanelOther", sealed), std::nullopt);
    EXPECT_EQ(OpenSealedText("panelpin", sealed), QString("7777"));  // names ignore case
}

TEST_F(CtrlPanel, AKeyFileOthersCanReadIsRefused) {
    SavePin("1111");
    const QString stored = Stored("FormTest-Params", "PanelPin");
    // 0644 lets group and others read the key. Both directions refuse it then: nothing is opened
    // and nothing new is sealed.
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile).constData(), 0644), 0);
    QString error;
    EXPECT_EQ(OpenSealedText("PanelPin", stored, &error), std::nullopt);
    EXPECT_TRUE(error.contains("other users")) << error.toStdString();
    EXPECT_EQ(SealText("PanelPin", "2222", &error), std::nullopt);
    // A key file that holds no key is not replaced.
    testfiles::WriteBytes(keyFile, "short");
    // Brings the mode back to 0600, so the refusal below is due to the content and not to the
    // permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile).constData(), 0600), 0);
    EXPECT_EQ(SealText("PanelPin", "2222", &error), std::nullopt);
    EXPECT_EQ(testfiles::ReadBytes(keyFile), QByteArray("short"));
}

TEST_F(CtrlPanel, APlainEditPanelStoresItsTextAsItIs) {
    auto form = NewForm();
    auto* panel = NewComponent<TEditPanel>(form.get(), "PanelName", form.get());
    Finish(form.get());
    // The edit is named after its panel plus "Edit", here "PanelNameEdit", so this text looks like
    // a caption defaulted from the name.
    panel->Edit()->setText("PanelNameEdit");
    panel->SetupInner();  // a text equal to the edit's name is cleared
    EXPECT_EQ(panel->Text(), "");
    panel->SetAsString("plain");
    EXPECT_EQ(panel->GetAsString(), "plain");
    form.reset();
    EXPECT_EQ(Stored("FormTest-Params", "PanelName"), "plain");
    EXPECT_FALSE(QFileInfo::exists(keyFile));  // no key is made for plain texts
}

}  // namespace
