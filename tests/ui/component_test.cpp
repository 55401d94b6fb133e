/*
 * Checks how components are owned, found, freed and reached by property name, and in which order a
 * form is built and torn down. The test classes write their steps to the shared list g_events:
 * TFormTest builds a small tree of TTestComp and TTestFrame objects, and their Loaded() overrides,
 * its create handler and its destructor each add a line. Tests then compare that list, or a local
 * list filled from destroyed signals, with the expected order. Because g_events outlives a test,
 * those that make a TFormTest clear it before comparing or when they are done.
 */
#include "platform/ui/component.h"
#include "platform/ui/form.h"
#include "platform/ui/timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace platform;

namespace {

std::vector<QString> g_events;

// Offers one property of each kind that the by-name functions must handle: text, integer, floating
// point, boolean, enumeration, read-only and object.
class TTestComp : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(TShape Shape READ Shape WRITE SetShape)
    Q_PROPERTY(int ReadOnly READ ReadOnly)
    Q_PROPERTY(QObject* Ini READ Ini)

public:
    enum TShape { stRectangle, stCircle };
    // Q_ENUM registers the value names with the meta-object, which lets the text "stCircle" be
    // turned into 1 while "stTriangle" matches nothing.
    Q_ENUM(TShape)

    QString Text() const { return text_; }
    void SetText(const QString& t) { text_ = t; }
    int Count() const { return count_; }
    void SetCount(int c) { count_ = c; }
    double Value() const { return value_; }
    void SetValue(double v) { value_ = v; }
    bool Checked() const { return checked_; }
    void SetChecked(bool c) { checked_ = c; }
    TShape Shape() const { return shape_; }
    void SetShape(TShape s) { shape_ = s; }
    // There is no WRITE function for this property, so a write by name has to be refused and the
    // value stays 7.
    int ReadOnly() const { return 7; }
    QObject* Ini() const { return ini_; }
    QObject* ini_ = nullptr;

    // Records this component's loading state and that of its sibling B, looked up through the
    // owner. For A this gives "A:not loading, B loading". C is owned by Frame1, which owns no B,
    // so its line ends after its own state.
    void Loaded() override {
        QObject* b = FindComponent(Owner(this), "B");
        QString next = !b ? QString() : IsLoading(b) ? ", B loading" : ", B loaded";
        g_events.push_back(objectName() + (IsLoading(this) ? ":loading" : ":not loading") + next);
    }

private:
    QString text_;
    int count_ = 0;
    double value_ = 0;
    bool checked_ = false;
    TShape shape_ = stRectangle;
};

// A visual component that owns components of its own.
class TTestFrame : public QWidget, public Component {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void Loaded() override { g_events.push_back(objectName() + ":frame"); }
};

// The form owns A, B and Frame1, while C is owned by the frame. That nesting shows whether the
// loaded step and the form lookup go deeper than the form's own list.
class TFormTest : public TForm {
    Q_OBJECT
public:
    TFormTest() {
        setObjectName("FormTest");
        NewComponent<TTestComp>(this, "A");
        NewComponent<TTestComp>(this, "B");
        auto* frame = NewComponent<TTestFrame>(this, "Frame1", this);
        NewComponent<TTestComp>(frame, "C");
        // Still inside the constructor, A must count as loading, since the loaded steps run only
        // once the whole form has been constructed.
        g_events.push_back(QString("constructor:") + (IsLoading(FindComponent(this, "A")) ? "loading" : "loaded"));
        OnCreate = [this](QObject*) {
            g_events.push_back("create");
            // A component made at run time is not loading and gets no loaded step of its own.
            auto* late = NewComponent<TTestComp>(this, "Late");
            g_events.push_back(QString("late:") + (IsLoading(late) ? "loading" : "not loading"));
        };
    }
    // Shows whether Global was already null when destruction of the form began.
    ~TFormTest() override { g_events.push_back(QString("destructor:global ") + (Global ? "set" : "clear")); }
    void Loaded() override { g_events.push_back("form"); }
    static TFormTest* Global;
};
TFormTest* TFormTest::Global = nullptr;

// The panel is on the list of the owner only, though Qt's parent is the other widget. At the end,
// parent is destroyed first and frees the panel, which leaves the owner's list before owner itself
// goes.
TEST(Component, OwnerIsSeparateFromTheVisualParent) {
    QWidget owner, parent;
    auto* w = NewComponent<QWidget>(&owner, "Panel1", &parent);
    EXPECT_EQ(Owner(w), &owner);
    EXPECT_EQ(w->parent(), &parent);
    EXPECT_EQ(Components(&owner), QList<QObject*>{w});
    EXPECT_TRUE(Components(&parent).isEmpty());
}

// Names match whole and without regard to case: "BUTTON1" finds the button but the prefix "Button"
// does not. Inner belongs to Button1, so a search from the outer owner misses it. An empty name or
// a null owner answers null.
TEST(Component, FindComponentIgnoresCaseAndSearchesOnlyWhatTheOwnerOwns) {
    QObject owner;
    auto* b = NewComponent<QObject>(&owner, "Button1");
    auto* inner = NewComponent<QObject>(b, "Inner");
    struct Case {
        const char* name;
        QObject* found;
    } cases[] = {
        {"Button1", b}, {"BUTTON1", b}, {"button1", b}, {"", nullptr}, {"Button", nullptr}, {"Inner", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(FindComponent(&owner, c.name), c.found) << c.name;
    EXPECT_EQ(FindComponent(b, "inner"), inner);
    EXPECT_EQ(FindComponent(nullptr, "Button1"), nullptr);
}

TEST(Component, TheOwnerFreesWhatItOwnsNewestFirst) {
    std::vector<QString> freed;
    auto* owner = new QObject;
    for (const char* n : {"c1", "c2", "c3"}) {
        auto* c = NewComponent<QObject>(owner, n);
        // The literal's pointer is captured by value because n changes with the loop, while freed
        // is taken by reference and outlives the owner.
        QObject::connect(c, &QObject::destroyed, [&freed, n] { freed.push_back(n); });
    }
    delete owner;
    EXPECT_EQ(freed, (std::vector<QString>{"c3", "c2", "c1"}));
}

TEST(Component, FreeingEitherFirstIsSafe) {
    // The owned component first: it leaves its owner's list.
    auto* owner = new QObject;
    QPointer<QObject> a = NewComponent<QObject>(owner, "a");
    QPointer<QObject> b = NewComponent<QObject>(owner, "b");
    delete a.data();
    EXPECT_EQ(Components(owner), QList<QObject*>{b.data()});
    delete owner;
    EXPECT_TRUE(b.isNull());

    // The visual parent frees an owned widget before the owner does.
    auto* form = new QWidget;
    auto* panel = NewComponent<QWidget>(form, "Panel", form);
    // The button is owned by the form but has the panel as its Qt parent. Deleting the panel
    // therefore frees the button too, and both must leave the form's list or the form would free
    // them a second time.
    QPointer<QWidget> button = NewComponent<QWidget>(form, "Button", panel);
    delete panel;
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(ComponentCount(form), 0);
    delete form;
}

TEST(Component, OwnershipCannotFormACycle) {
    QObject a, b;
    ASSERT_TRUE(SetOwner(&b, &a));
    // a already owns b, so letting b own a would close a ring in which each frees the other. The
    // refusal leaves a without an owner.
    EXPECT_FALSE(SetOwner(&a, &b));
    EXPECT_FALSE(SetOwner(&a, &a));
    EXPECT_EQ(Owner(&a), nullptr);
    // Moving to another owner takes it out of the first list.
    QObject c;
    ASSERT_TRUE(SetOwner(&b, &c));
    EXPECT_EQ(ComponentCount(&a), 0);
    EXPECT_EQ(Owner(&b), &c);
    // c is declared last and so destroyed first. Were it still the owner, it would free b, which
    // lives on the stack and is destroyed by its own scope.
    SetOwner(&b, nullptr);
}

TEST(Component, ClassNameIsTheClassNameWithoutItsNamespace) {
    TTimer timer;
    EXPECT_EQ(ClassName(&timer), "TTimer");
    TTestComp comp;
    EXPECT_EQ(ClassName(&comp), "TTestComp");
    EXPECT_EQ(ClassName(nullptr), "");
    TFormTest* form = NewForm<TFormTest>(nullptr);
    // The class name is compared without regard to case, and the search goes up through base
    // classes as far as Qt's own QWidget.
    EXPECT_TRUE(InheritsClassName(form, "tform"));
    EXPECT_TRUE(InheritsClassName(form, "QWidget"));
    EXPECT_FALSE(InheritsClassName(form, "TTimer"));
    delete form;
    g_events.clear();
}

TEST(Component, TagIsKeptPerComponent) {
    QObject a, b;
    SetTag(&a, 1127);
    EXPECT_EQ(Tag(&a), 1127);
    EXPECT_EQ(Tag(&b), 0);
    // The tag answers as a property by name although QObject declares none, in either case, and
    // the text "-3" is converted to a number when written.
    EXPECT_EQ(GetPropByName(&a, "tag").toLongLong(), 1127);
    EXPECT_TRUE(SetPropByName(&b, "Tag", "-3"));
    EXPECT_EQ(Tag(&b), -3);
}

// The rows run in order on one object, so they depend on each other: Count goes to 42, then to 17
// from the text "17", and "seven" is refused and leaves 17.
TEST(Component, PropertiesAreReadAndWrittenByName) {
    TTestComp c;
    struct Case {
        const char* name;
        QVariant value;
        bool ok;
        // An invalid QVariant here means that the property does not exist, so reading it must give
        // an invalid value as well.
        QVariant after;
    } cases[] = {
        {"Text", "abc", true, "abc"},
        {"TEXT", "x", true, "x"},
        {"Count", 42, true, 42},
        {"count", "17", true, 17},
        {"Count", "seven", false, 17},  // not a number: refused, value kept
        {"Value", 2.5, true, 2.5},
        {"Value", "1.25", true, 1.25},
        {"Checked", true, true, true},
        {"Shape", "stCircle", true, int(TTestComp::stCircle)},
        {"Shape", "stTriangle", false, int(TTestComp::stCircle)},
        {"Shape", 0, true, int(TTestComp::stRectangle)},
        {"ReadOnly", 3, false, 7},
        {"Missing", 1, false, QVariant()},
        {"Name", "Comp1", true, "Comp1"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(SetPropByName(&c, k.name, k.value), k.ok) << k.name << " " << k.value.toString().toStdString();
        QVariant now = GetPropByName(&c, k.name);
        // Shape is compared as a number, because the property's value holds the enumeration type
        // while the table holds a plain int.
        if (k.after.isValid()) {
            if (QString(k.name).compare("Shape", Qt::CaseInsensitive) == 0)
                EXPECT_EQ(now.toInt(), k.after.toInt()) << k.name;
            else
                EXPECT_EQ(now, k.after) << k.name;
        } else {
            EXPECT_FALSE(now.isValid()) << k.name;
        }
    }
    // The default is answered both for an unknown property and for a null object.
    EXPECT_EQ(GetPropByName(&c, "Missing", "dflt"), QVariant("dflt"));
    EXPECT_EQ(GetPropByName(nullptr, "Text", "dflt"), QVariant("dflt"));
    // Exact case when asked for.
    EXPECT_FALSE(HasProperty(&c, "text", Qt::CaseSensitive));
    EXPECT_TRUE(HasProperty(&c, "Text", Qt::CaseSensitive));
    EXPECT_TRUE(PropertyNames(&c).contains("Checked"));
}

TEST(Component, ObjectPropertiesAnswerTheObject) {
    TTestComp c;
    QObject ini;
    c.ini_ = &ini;
    // Only a property that holds an object gives a pointer. Text exists but is not an object, so
    // it answers null just as a missing name does.
    EXPECT_EQ(GetObjectPropByName(&c, "ini"), &ini);
    EXPECT_EQ(GetObjectPropByName(&c, "Text"), nullptr);
    EXPECT_EQ(GetObjectPropByName(&c, "Missing"), nullptr);
}

// Loaded() runs down the tree: A, B, Frame1 and then C inside the frame, with the form itself
// after them and the create handler last. Late is made in that handler, so it appears only in the
// handler's own line and never as a loaded step.
TEST(Component, MakingAFormRunsTheLoadedStepInCreationOrderThenTheCreateHandler) {
    g_events.clear();
    // The global is passed by reference and filled by the call. While it is set, another call
    // returns the same form and builds nothing.
    TFormTest* f = CreateForm(TFormTest::Global, nullptr);
    ASSERT_EQ(f, TFormTest::Global);
    // Each component is loading until its own step; the ones after it still are.
    EXPECT_EQ(g_events,
              (std::vector<QString>{"constructor:loading", "A:not loading, B loading", "B:not loading, B loaded",
                                    "Frame1:frame", "C:not loading", "form", "create", "late:not loading"}));
    EXPECT_FALSE(IsLoading(f));
    EXPECT_TRUE(f->Created());
    // Made once: a second call answers the standing form.
    EXPECT_EQ(CreateForm(TFormTest::Global, nullptr), f);
    g_events.clear();
    Free(f);
    // The global is clear before the form's destructor runs.
    EXPECT_EQ(g_events, std::vector<QString>{"destructor:global clear"});
    EXPECT_EQ(TFormTest::Global, nullptr);
}

// Here delete is used in place of Free(), and the form has an owner: both the global pointer and
// the owner's list must let go of it.
TEST(Component, AStandingFormClearsItsGlobalAlsoWhenDeletedDirectly) {
    QObject app;
    TFormTest* f = CreateForm(TFormTest::Global, &app);
    EXPECT_EQ(Owner(f), &app);
    delete f;
    EXPECT_EQ(TFormTest::Global, nullptr);
    EXPECT_EQ(ComponentCount(&app), 0);
    g_events.clear();
}

TEST(Component, TheFormOnTheOwnerChainIsFoundThroughFrames) {
    TFormTest* f = NewForm<TFormTest>(nullptr);
    QObject* frame = FindComponent(f, "Frame1");
    QObject* c = FindComponent(frame, "C");
    // The search follows owners: from C to Frame1 to the form. It starts above the object given,
    // so the form itself, which has no owner, answers null.
    EXPECT_EQ(OwnerForm(c), f);
    EXPECT_EQ(OwnerForm(frame), f);
    EXPECT_EQ(OwnerForm(f), nullptr);
    EXPECT_TRUE(IsForm(f));
    EXPECT_FALSE(IsForm(frame));
    QObject loose;
    EXPECT_EQ(OwnerForm(&loose), nullptr);
    EXPECT_TRUE(IsApplication(QCoreApplication::instance()));
    EXPECT_FALSE(IsApplication(f));
    delete f;
    g_events.clear();
}

TEST(Component, FreeingTheApplicationsFormsGoesNewestFirst) {
    QObject app;
    std::vector<QString> freed;
    for (const char* n : {"FormV3700Tausta", "FormUsers", "FormStatus"}) {
        auto* f = NewForm<TForm>(&app);
        f->setObjectName(n);
        // The destroyed signal adds to a list declared outside the loop, so the order can be
        // checked after the forms are gone.
        QObject::connect(f, &QObject::destroyed, [&freed, n] { freed.push_back(n); });
    }
    FreeComponents(&app);
    EXPECT_EQ(freed, (std::vector<QString>{"FormStatus", "FormUsers", "FormV3700Tausta"}));
}

}  // namespace

#include "component_test.moc"

// A component's last save names its form through its owners, so while its
// owner frees it, it and what it owns still find their form; only the
// owner's list no longer holds it.
class TFindsItsFormWhenFreed : public QObject {
public:
    explicit TFindsItsFormWhenFreed(QObject** seen) : seen_(seen) {}
    // Looks up the form during destruction and stores it in a variable of the test, since the
    // object cannot be asked afterwards. That variable must outlive the object.
    ~TFindsItsFormWhenFreed() override { *seen_ = OwnerForm(this); }

private:
    QObject** seen_;
};

TEST(Component, AComponentBeingFreedStillFindsItsForm) {
    TFormTest* f = NewForm<TFormTest>(nullptr);
    QObject* direct = nullptr;
    QObject* nested = nullptr;
    NewComponent<TFindsItsFormWhenFreed>(f, "Direct", &direct);
    auto* box = NewComponent<QObject>(f, "Box");
    NewComponent<TFindsItsFormWhenFreed>(box, "Inner", &nested);
    // Freeing Box frees Inner with it. For Inner to see the form, Box must still know its own
    // owner at that moment, although the form's list no longer holds Box.
    Free(box);
    EXPECT_EQ(nested, f) << "freed with its owner";
    EXPECT_EQ(FindComponent(f, "Box"), nullptr) << "no longer on the owner's list";
    delete f;
    // f is compared only as an address here, as the form no longer exists. A match means that the
    // form freed Direct while it could still be recognised as a form.
    EXPECT_EQ(direct, f) << "freed by the form";
    g_events.clear();
}
