// The access control on forms: which components take part, with which
// requirement, and what the user's level does to them.
#include "tests/vcomp/widgetapp.h"

#include "platform/ui/form.h"
#include "platform/ui/securitygate.h"
#include "vcomp/security/vSecurityControl.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

#include <memory>

namespace {

// One form with a component for each rule: a button nested in a panel, plain controls, a default
// button, a button with a ModalResult and a marked stop button. The form's name selects the
// sections of the settings file that apply to it.
class TTestForm : public platform::TForm {
public:
    explicit TTestForm(const QString& Name) {
        platform::SetName(this, Name);
        Panel1 = platform::NewComponent<QWidget>(this, "Panel1", this);
        ButtonX = platform::NewComponent<QPushButton>(this, "ButtonX", Panel1);
        Button1 = platform::NewComponent<QPushButton>(this, "Button1", this);
        EditA = platform::NewComponent<QLineEdit>(this, "EditA", this);
        Label1 = platform::NewComponent<QLabel>(this, "Label1", this);
        ButtonOK = platform::NewComponent<QPushButton>(this, "ButtonOK", this);
        ButtonOK->setDefault(true);
        ButtonCancel = platform::NewComponent<QPushButton>(this, "ButtonCancel", this);
        ButtonCancel->setProperty("ModalResult", 2);
        ButtonStop = platform::NewComponent<QPushButton>(this, "ButtonStop", this);
        platform::MarkAsStopControl(ButtonStop);
    }
    QWidget* Panel1;
    QPushButton *ButtonX, *Button1, *ButtonOK, *ButtonCancel, *ButtonStop;
    QLineEdit* EditA;
    QLabel* Label1;
};

class Security : public vcomptest::ComponentTest {
protected:
    // Replaces the whole settings file, so a test sees just the lines it writes. The tests call it
    // before MakeControl. The file is flushed and closed when f goes out of scope, so the text is
    // on disk on return.
    void WriteSec(const QString& text) {
        QFile f(inst->prog + "/vilo3700.sec");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // The fixture owns the form through forms; the returned pointer is valid until TearDown.
    TTestForm* MakeForm(const QString& name) {
        auto* f = platform::NewForm<TTestForm>(qApp, name);
        forms.emplace_back(f);
        return f;
    }
    void MakeControl() {
        control = std::make_unique<TSecurityControl>();
        control->NotifySecurityScan = [this](TSecurityControl*) { ++scans; };
    }
    // Members would otherwise outlive the base TearDown, since a fixture's destructor runs after
    // it. The control and forms are released here first, and the base cleans up last.
    void TearDown() override {
        control.reset();
        forms.clear();
        vcomptest::ComponentTest::TearDown();
    }
    // Gives null in two cases: the form has no component named SecurityForForm, or that component
    // holds no entry for c. Tests use the null to show that a component takes no part.
    TvSecurity* Item(TTestForm* f, QObject* c) {
        auto* s = qobject_cast<TSecurityForForm*>(platform::FindComponent(f, "SecurityForForm"));
        return s ? s->ItemOf(c) : nullptr;
    }

    std::vector<std::unique_ptr<TTestForm>> forms;
    std::unique_ptr<TSecurityControl> control;
    int scans = 0;
};

TEST_F(Security, ShippedSettingsForALevelThreeUser) {
    MakeControl();
    TTestForm* f = MakeForm("FormA");
    control->ApplyToForms();
    control->SetUserSecurityLevel(3);
    // A control is enabled when the user's level reaches its requirement. Level 3 is below the 4
    // of Button1 and EditA, so both are off, while those at 0 stay on.
    struct Row {
        QWidget* w;
        bool enabled;
        int level;
    } rows[] = {{f->Button1, false, 4}, {f->EditA, false, 4},   {f->Panel1, true, 0},
                {f->Label1, true, 0},   {f->ButtonOK, true, 0}, {f->ButtonCancel, true, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(platform::Name(r.w).toStdString());
        EXPECT_EQ(r.w->isEnabled(), r.enabled);
        // Too low a level disables here but does not hide: visibility is a separate requirement.
        EXPECT_FALSE(r.w->isHidden());
        ASSERT_NE(Item(f, r.w), nullptr);
        EXPECT_EQ(Item(f, r.w)->Level(), r.level);
    }
}

TEST_F(Security, StoredTextsPatternsAndDefaults) {
    // A text is "level;visibility". The first section names components directly, the second holds
    // patterns: "!Edit*=2" only supplies a text, which gives EditA 2;0, and "-ButtonX" takes that
    // button out.
    WriteSec(
        "[Security-FormA]\r\nButton1=-1;0\r\nButtonOK=7;0\r\nButtonStop=9;9\r\n"
        "[FormA-SecurityNames]\r\n!Edit*=2\r\n-ButtonX\r\n");
    MakeControl();
    TTestForm* f = MakeForm("FormA");
    control->ApplyToForms();
    ASSERT_NE(Item(f, f->Button1), nullptr);
    EXPECT_EQ(Item(f, f->Button1)->Level(), -1);
    // A stored -1 means the default level and is resolved only when needed. Button1 thus keeps -1
    // as its level but is compared as 4, which is why user level 2 does not enable it below.
    EXPECT_EQ(control->EffectiveLevel(-1), 4);
    EXPECT_EQ(Item(f, f->EditA)->GetText(), "2;0");
    EXPECT_EQ(Item(f, f->ButtonX), nullptr);
    EXPECT_EQ(Item(f, f->ButtonOK)->Level(), 0) << "a default button always gets level 0";
    EXPECT_EQ(Item(f, f->ButtonStop), nullptr) << "the stop button never takes part";

    control->SetUserSecurityLevel(2);
    EXPECT_TRUE(f->EditA->isEnabled());
    EXPECT_FALSE(f->Button1->isEnabled());
    control->SetUserSecurityLevel(0);
    EXPECT_FALSE(f->EditA->isEnabled());
    // Components without an entry are left alone even at level 0, where EditA with its requirement
    // of 2 is switched off.
    EXPECT_TRUE(f->ButtonX->isEnabled());
    EXPECT_TRUE(f->ButtonStop->isEnabled());
    EXPECT_FALSE(f->ButtonStop->isHidden());
}

TEST_F(Security, RaisingTheLevelEnablesEveryAttachedFormAtOnce) {
    MakeControl();
    TTestForm* a = MakeForm("FormA");
    TTestForm* b = MakeForm("FormB");
    control->ApplyToForms();
    EXPECT_FALSE(a->Button1->isEnabled());
    EXPECT_FALSE(b->Button1->isEnabled());
    // Earlier steps may already have scanned, so the count is taken relative to this point. Two
    // forms are attached, yet a level change must add one scan, not one per form.
    const int before = scans;
    control->SetUserSecurityLevel(4);
    EXPECT_TRUE(a->Button1->isEnabled());
    EXPECT_TRUE(b->Button1->isEnabled());
    EXPECT_EQ(scans, before + 1);
    control->SetUserSecurityLevel(4);
    EXPECT_EQ(scans, before + 1) << "the same value does nothing";
}

TEST_F(Security, ProgramCodeCannotEnableAForbiddenControl) {
    MakeControl();
    TTestForm* f = MakeForm("FormA");
    control->ApplyToForms();
    // Both routes to the enabled state, the widget's own call and the property by name, have to be
    // overruled while the level is too low.
    f->Button1->setEnabled(true);
    platform::SetPropByName(f->Button1, "Enabled", true);
    EXPECT_FALSE(f->Button1->isEnabled());
    // The program's wish is remembered separately from the level. The button is on only when both
    // agree: the wish is now off, so level 4 alone does not enable it, and the later
    // setEnabled(true) does.
    f->Button1->setEnabled(false);  // the program's own state: off
    control->SetUserSecurityLevel(4);
    EXPECT_FALSE(f->Button1->isEnabled()) << "the program's disable holds when the level allows";
    f->Button1->setEnabled(true);
    EXPECT_TRUE(f->Button1->isEnabled());
}

TEST_F(Security, AFormMadeAfterStartUpIsControlled) {
    MakeControl();
    MakeForm("FormA");
    control->ApplyToForms();
    // Created after ApplyToForms and without a second call to it, so the control must pick up new
    // forms by itself and apply the current level to them.
    TTestForm* later = MakeForm("DialogLater");
    EXPECT_FALSE(later->Button1->isEnabled());
    EXPECT_TRUE(later->Label1->isEnabled());
    control->SetUserSecurityLevel(4);
    EXPECT_TRUE(later->Button1->isEnabled());
}

TEST_F(Security, FormPatternsAndTheFormsOwnComponent) {
    // Here the patterns are matched against form names. An excluded form gets no control at all
    // and is missing from ListForms; a text after the name becomes the requirement of components
    // that have none of their own, so Button1 on FormB needs 2 instead of 4.
    WriteSec("[Security-Forms]\r\n-FormNumerot\r\nFormB=2\r\n");
    MakeControl();
    TTestForm* pad = MakeForm("FormNumerot");
    TTestForm* b = MakeForm("FormB");
    control->ApplyToForms();
    EXPECT_TRUE(pad->Button1->isEnabled());
    EXPECT_EQ(Item(b, b->Button1)->Level(), 2) << "the Forms line's text is the form's default";
    QStringList names;
    QList<QObject*> objs;
    control->ListForms(names, objs);
    EXPECT_FALSE(names.contains("FormNumerot"));
    EXPECT_TRUE(names.contains("FormB"));
}

TEST_F(Security, AnOwnComponentWithExplicitItemsAndNoAutomaticOnes) {
    MakeControl();
    auto* f = MakeForm("FormUsersLike");
    // Made before the control is applied, as a form's constructor would.
    auto* own = platform::NewComponent<TSecurityForForm>(f, "SecurityForForm1");
    // With every name excluded and nothing added automatically, the explicit entry for Button1 is
    // the only one. EditA therefore stays enabled.
    own->SetNames({"-*"});
    own->SetAddFromSecurity(false);
    own->Items().Add(f->Button1, 4);
    control->ApplyToForms();
    EXPECT_EQ(own->AutoCount(), 0);
    EXPECT_FALSE(f->Button1->isEnabled());
    EXPECT_TRUE(f->EditA->isEnabled());
}

TEST_F(Security, LowerParentsBringsContainersDownAndSavesThem) {
    WriteSec("[Security-FormA]\r\nPanel1=5;0\r\nButtonX=5;0\r\n");
    MakeControl();
    TTestForm* f = MakeForm("FormA");
    control->ApplyToForms();
    TvSecurity* button = Item(f, f->ButtonX);
    TvSecurity* panel = Item(f, f->Panel1);
    ASSERT_TRUE(button && panel);
    // The panel needs 5. A button at 6 is already stricter than its container, so nothing changes;
    // at 2 it would be unreachable, so the panel comes down to 2 and its new text is saved.
    button->SetLevel(6);
    EXPECT_FALSE(button->LowerParents(control->SecurityFile())) << "a higher level needs no container change";
    button->SetLevel(2);
    EXPECT_TRUE(button->LowerParents(control->SecurityFile()));
    EXPECT_EQ(panel->Level(), 2);
    EXPECT_EQ(control->SecurityFile()->ReadString("Security-FormA", "Panel1", ""), "2;0");
    // Qt keeps the children of a disabled widget disabled. With the panel still at 5, a level 2
    // user could not use ButtonX although its own requirement is met.
    control->SetUserSecurityLevel(2);
    EXPECT_TRUE(f->Panel1->isEnabled());
    EXPECT_TRUE(f->ButtonX->isEnabled());
}

TEST_F(Security, QuickKeysAndAFreedComponent) {
    MakeControl();
    TTestForm* f = MakeForm("FormA");
    control->ApplyToForms();
    TvSecurity* s = Item(f, f->Button1);
    // The second argument selects the parts to set: 1 is the level, 2 the visibility, 3 both. From
    // 7;0, '-' with 3 gives -1;-1, then a blank with 2 resets just the visibility, giving -1;0.
    EXPECT_TRUE(s->SetFromKey('7', 1));
    EXPECT_EQ(s->GetText(), "7;0");
    EXPECT_TRUE(s->SetFromKey('-', 3));
    EXPECT_EQ(s->GetText(), "-1;-1");
    EXPECT_TRUE(s->SetFromKey(' ', 2));
    EXPECT_EQ(s->GetText(), "-1;0");
    EXPECT_FALSE(s->SetFromKey('x', 3));
    // Destroying a component must remove its entry. The old address then finds nothing, and the
    // next level change has no widget to touch.
    delete f->Button1;
    EXPECT_EQ(Item(f, f->Button1), nullptr);
    control->SetUserSecurityLevel(5);  // nothing left pointing at the freed button
}

}  // namespace

namespace {

// The stop button is deliberately left unmarked, so its exemption has to come from the names of
// form and button rather than from MarkAsStopControl.
class TFormV3700 : public platform::TForm {
public:
    TFormV3700() {
        platform::SetName(this, "FormV3700");
        ButtonStop = platform::NewComponent<QPushButton>(this, "ButtonStop", this);  // not marked
        ButtonStart = platform::NewComponent<QPushButton>(this, "ButtonStart", this);
    }
    QPushButton *ButtonStop, *ButtonStart;
};

TEST_F(Security, TheMainFormsStopButtonTakesNoPartWhateverTheFileSays) {
    WriteSec(
        "[Security-FormV3700]\r\nButtonStop=9;9\r\nButtonStart=9;9\r\n[FormV3700-SecurityNames]\r\nButtonStop=9;9\r\n");
    MakeControl();
    // Held locally, so this form is destroyed at the end of the test, while the control still
    // exists.
    std::unique_ptr<TFormV3700> main(platform::NewForm<TFormV3700>(qApp));
    control->ApplyToForms();
    EXPECT_TRUE(main->ButtonStop->isEnabled());
    EXPECT_FALSE(main->ButtonStop->isHidden());
    // ButtonStart carries the same 9;9 and serves as the counterexample: it is both disabled and
    // hidden, which proves that the file was read.
    EXPECT_FALSE(main->ButtonStart->isEnabled());
    EXPECT_TRUE(main->ButtonStart->isHidden());
}

}  // namespace
