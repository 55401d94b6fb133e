/*
 * Checks how TIniSave moves a component's text property to and from an ini store, how
 * RestoreAllIni and SaveAllIni do it for a whole form, and how TSavePos does it for a window's
 * geometry. The plain property helpers are tested first, without a store. The other tests install
 * a recording store in GlobalReadOrder, build small component trees, run the loaded step that
 * reads stored values, then change values and compare the recorded writes. Order matters
 * throughout: names and options are set before the loaded step, and components are freed before
 * the store is.
 */
#include "vcomp/persist/vIniSave.h"

#include "vcomp/settings/vIniReadOrder.h"
#include "vcomp/persist/vPropFunc.h"

#include "platform/ini/registry.h"
#include "platform/text/paths.h"
#include "platform/ui/component.h"
#include "platform/ui/form.h"

#include "tests/vcomp/widgetapp.h"
#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using platform::NewComponent;

namespace {

using vcomptest::EnsureWidgetApp;

// A persistent component as the library's controls are: a text value, an
// "Ini" that loads in the loaded step and saves on every change.
class TTestEdit : public QObject, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)
    Q_PROPERTY(QString Other READ Other WRITE SetOther)
    Q_PROPERTY(TIniSave* Ini READ Ini)

public:
    // The TIniSave is built while this constructor still runs, so the object's meta class is
    // TTestEdit at that moment even for a derived class. DefaultGenNameIsTheFinishedOwnersClass
    // depends on this.
    explicit TTestEdit(QObject* owner = nullptr) : FIni(new TIniSave(this)) {
        FIni->SetAutoSave(true);
        if (owner) platform::SetOwner(this, owner);
    }
    TIniSave* Ini() const { return FIni; }
    QString AsString() const { return FValue; }
    // The value is stored before the save is asked for, because TIniSave reads it back through the
    // AsString property. With AutoSave off the same call writes nothing, which is how the tests
    // change a value unnoticed.
    void SetAsString(const QString& v) {
        FValue = v;
        FIni->SaveIfChanged();
    }
    QString Other() const { return FOther; }
    // Unlike SetAsString this asks for no save, so a test that uses Other has to call Save itself.
    void SetOther(const QString& v) { FOther = v; }
    void Loaded() override { FIni->Loaded(); }

private:
    TIniSave* FIni;
    QString FValue;
    QString FOther;
};

// Adds nothing but a class name of its own, which the default generic name must pick up.
class TTestEditPlus : public TTestEdit {
    Q_OBJECT
};

// A frame: a container without an Ini of its own.
class TTestFrame : public QObject {
    Q_OBJECT
};

// One property for each kind the helpers must tell apart: writable text, read-only text, bool,
// int, a one-byte number, an enum and an object pointer. MEMBER properties are read and written
// directly, so a test can check the field after a call.
class TTestProps : public QObject {
    Q_OBJECT
public:
    enum TMode { mdOff, mdSlow, mdFast };
    Q_ENUM(TMode)

private:
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(QString Fixed READ Fixed)
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(uchar Small MEMBER Small)
    Q_PROPERTY(TMode Mode MEMBER Mode)
    Q_PROPERTY(QObject* Link MEMBER Link)

public:
    QString Fixed() const { return "fixed"; }
    QString Text = "text";
    bool Flag = false;
    int Count = 0;
    uchar Small = 0;
    TMode Mode = mdOff;
    QObject* Link = nullptr;
};

// The real store over a temporary program directory, with every write it is
// asked for recorded as "order|section|key=value".
class SpyStore : public TIniReadOrder {
public:
    // Records the request before passing it on. The default order is an empty string, so such an
    // entry starts with a bar: section Pos, key FormCarry and value 1 give "|Pos|FormCarry=1".
    // Writes made directly by a test are recorded too, hence the Writes.clear() calls after
    // preparing stored values.
    void WriteString(const QString& Order, const QString& Section, const QString& Key, const QString& Value) override {
        Writes << Order + "|" + Section + "|" + Key + "=" + Value;
        TIniReadOrder::WriteString(Order, Section, Key, Value);
    }
    QStringList Writes;
};

// Puts a fresh SpyStore over a temporary installation behind GlobalReadOrder for each test. The
// global holds a plain pointer, so the fixture keeps the store alive as long as the pointer is in
// place and puts the former one back afterwards.
class IniSave : public ::testing::Test {
protected:
    void SetUp() override {
        savedStore = GlobalReadOrder;
        inst = std::make_unique<testfiles::TempInstallation>("prog", "prog");
        // Answers any question about a failed write with true, so that no test waits for a user.
        SetWriteErrorQuestion([](const QString&) { return true; });
        store = std::make_unique<SpyStore>();
        UseProgramIniAsDefaultOrder(*store);
        GlobalReadOrder = store.get();
    }
    void TearDown() override {
        // The trees go first, while GlobalReadOrder still points to the living spy, since freeing
        // a component may write. The global is put back before the store is destroyed, or it would
        // dangle, and the temporary installation goes last.
        roots.clear();
        GlobalReadOrder = savedStore;
        store.reset();
        SetWriteErrorQuestion({});
        inst.reset();
    }
    QString Stored(const QString& section, const QString& key, const QString& order = {}) {
        return store->ReadString(order, section, key, "<none>");
    }
    // A form-like root: what owns a form's components.
    QObject* NewRoot(const QString& name) {
        // The fixture owns the root until TearDown, so a test may use the returned pointer freely
        // but must not delete it. Several roots with the same name can live side by side, as in
        // the table tests.
        auto* root = new QObject;
        roots.emplace_back(root);
        platform::MarkAsForm(root);
        platform::SetName(root, name);
        return root;
    }

    std::unique_ptr<testfiles::TempInstallation> inst;
    TIniReadOrder* savedStore = nullptr;
    std::unique_ptr<SpyStore> store;
    std::vector<std::unique_ptr<QObject>> roots;
};

}  // namespace

// Property access by name ---------------------------------------------------

TEST(PropFunc, StringPropertiesByExactName) {
    // Names match by exact case, and a property that is not text gives the default rather than a
    // converted number. "Name" works although TTestProps declares no such property: it returns
    // what platform::SetName stored.
    TTestProps p;
    platform::SetName(&p, "Props1");
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Text", "text"},   {"text", "<def>"},  {"TEXT", "<def>"},  {"Missing", "<def>"},
        {"Count", "<def>"}, {"Fixed", "fixed"}, {"Name", "Props1"}, {"", "<def>"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetStrPropByName(&p, c.name, "<def>"), c.expected) << c.name;
    EXPECT_EQ(GetStrPropByName(nullptr, "Text", "<def>"), "<def>");

    EXPECT_TRUE(SetStrPropByName(&p, "Text", "new"));
    EXPECT_EQ(p.Text, "new");
    EXPECT_FALSE(SetStrPropByName(&p, "text", "lower"));
    EXPECT_FALSE(SetStrPropByName(&p, "Fixed", "x"));  // read-only
    EXPECT_FALSE(SetStrPropByName(&p, "Count", "5"));  // not a text
    EXPECT_FALSE(SetStrPropByName(&p, "Missing", "x"));
    EXPECT_FALSE(SetStrPropByName(nullptr, "Text", "x"));
    // The refused calls above must leave both the text and the number as they were.
    EXPECT_EQ(p.Text, "new");
    EXPECT_EQ(p.Count, 0);
}

TEST(PropFunc, OrdinalProperties) {
    TTestProps p;
    EXPECT_TRUE(SetOrdPropByName(&p, "Flag", 1));
    EXPECT_TRUE(p.Flag);
    EXPECT_TRUE(SetOrdPropByName(&p, "Flag", 0));
    EXPECT_FALSE(p.Flag);
    EXPECT_TRUE(SetOrdPropByName(&p, "Count", -42));
    EXPECT_EQ(p.Count, -42);
    EXPECT_TRUE(SetOrdPropByName(&p, "Mode", TTestProps::mdFast));
    EXPECT_EQ(p.Mode, TTestProps::mdFast);
    EXPECT_TRUE(SetOrdPropByName(&p, "Small", 255));
    EXPECT_EQ(p.Small, 255);
    // Tag is not declared by TTestProps either; the value is checked through platform::Tag.
    EXPECT_TRUE(SetOrdPropByName(&p, "Tag", 7));
    EXPECT_EQ(platform::Tag(&p), 7);

    // Refused, and nothing changes.
    EXPECT_FALSE(SetOrdPropByName(&p, "Small", 256));
    // Both numbers would become 0 if simply cut to the property's size: 256 in one byte, and 2 to
    // the 40th in 32 bits. The checks below for 255 and -42 would catch such a silent cut.
    EXPECT_FALSE(SetOrdPropByName(&p, "Count", qint64(1) << 40));
    EXPECT_FALSE(SetOrdPropByName(&p, "count", 5));
    EXPECT_FALSE(SetOrdPropByName(&p, "Text", 5));
    EXPECT_FALSE(SetOrdPropByName(&p, "Missing", 5));
    EXPECT_FALSE(SetOrdPropByName(nullptr, "Count", 5));
    EXPECT_EQ(p.Small, 255);
    EXPECT_EQ(p.Count, -42);
    EXPECT_EQ(p.Text, "text");
}

TEST(PropFunc, ObjectProperties) {
    TTestProps p;
    QObject target;
    // A null link and a failed lookup both give nullptr, so only the next check, with a target
    // set, proves that the property is found.
    EXPECT_EQ(::GetObjectPropByName(&p, "Link"), nullptr);
    p.Link = &target;
    EXPECT_EQ(::GetObjectPropByName(&p, "Link"), &target);
    EXPECT_EQ(::GetObjectPropByName(&p, "link"), nullptr);
    EXPECT_EQ(::GetObjectPropByName(&p, "Text"), nullptr);
    EXPECT_EQ(::GetObjectPropByName(&p, "Missing"), nullptr);
    EXPECT_EQ(::GetObjectPropByName(nullptr, "Link"), nullptr);

    TTestEdit edit;
    // The property's type is TIniSave*, not QObject*, so pointers to derived classes must be
    // accepted as well.
    EXPECT_EQ(::GetObjectPropByName(&edit, "Ini"), edit.Ini());
}

// Both bounds belong to the range: 0 and 10 come back unchanged, while -1 becomes 0 and 11 becomes
// 10.
TEST(PropFunc, Clamp) {
    struct Case {
        int value, low, high, expected;
    } cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0}, {10, 0, 10, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(Clamp(c.value, c.low, c.high), c.expected) << c.value << " in " << c.low << ".." << c.high;
}

// Sections and keys ------------------------------------------------------------

TEST_F(IniSave, SectionAndKeyFromFormAndComponentNames) {
    // The key is what follows the generic name, so "myParamSpeed" with "Param" gives "Speed". The
    // name stays whole if the generic name is missing, differs in case, or is followed by nothing,
    // by "1" or by "-x". Owners below the form are put in front, as in "Frame1.MaxHz". An empty
    // generic name keeps the whole name without that prefix, while "-" keeps both. A save name
    // replaces the entire key, prefix included. Without a form the section starts with an empty
    // name: "-Params".
    enum Place { OnForm, OnFrame, OnTwoFrames, OnPlainOwner, NoOwner };
    struct Case {
        const char* name;
        const char* genName;  // nullptr: the class's default ("TestEdit")
        const char* saveName;
        const char* iniSection;
        Place place;
        const char* section;
        const char* key;
    } cases[] = {
        {"TestEditSpeed", nullptr, "", "", OnForm, "FormCarry-Params", "Speed"},
        {"ParamMaxHz", "Param", "", "", OnForm, "FormCarry-Params", "MaxHz"},
        {"Param1", "Param", "", "", OnForm, "FormCarry-Params", "Param1"},
        {"Param", "Param", "", "", OnForm, "FormCarry-Params", "Param"},
        {"Param-x", "Param", "", "", OnForm, "FormCarry-Params", "Param-x"},
        {"MaxHz", "Param", "", "", OnForm, "FormCarry-Params", "MaxHz"},
        {"myParamSpeed", "Param", "", "", OnForm, "FormCarry-Params", "Speed"},
        {"paramSpeed", "Param", "", "", OnForm, "FormCarry-Params", "paramSpeed"},
        {"ParamMaxHz", "Param", "", "", OnFrame, "FormCarry-Params", "Frame1.MaxHz"},
        {"ParamMaxHz", "Param", "", "", OnTwoFrames, "FormCarry-Params", "Outer.Inner.MaxHz"},
        {"ParamMaxHz", "", "", "", OnFrame, "FormCarry-Params", "ParamMaxHz"},
        {"ParamMaxHz", "-", "", "", OnFrame, "FormCarry-Params", "Frame1.ParamMaxHz"},
        {"ParamMaxHz", "Param", "Speed", "", OnFrame, "FormCarry-Params", "Speed"},
        {"ParamMaxHz", "Param", "", "Line", OnFrame, "Line", "Frame1.MaxHz"},
        {"ParamMaxHz", "Param", "", "", OnPlainOwner, "-Params", "Holder.MaxHz"},
        {"ParamMaxHz", "Param", "", "", NoOwner, "-Params", "MaxHz"},
    };
    for (const Case& c : cases) {
        QObject* form = NewRoot("FormCarry");
        QObject* owner = form;
        if (c.place == OnFrame) {
            owner = NewComponent<TTestFrame>(form, "Frame1");
        } else if (c.place == OnTwoFrames) {
            // The inner call runs first and makes Outer on the form; Inner is then made on Outer.
            // The key lists them from the outside in: "Outer.Inner.MaxHz".
            owner = NewComponent<TTestFrame>(NewComponent<TTestFrame>(form, "Outer"), "Inner");
        } else if (c.place == OnPlainOwner) {
            owner = new QObject;
            roots.emplace_back(owner);
            platform::SetName(owner, "Holder");
        } else if (c.place == NoOwner) {
            owner = nullptr;
        }
        auto* edit = NewComponent<TTestEdit>(owner, c.name);
        // An edit without an owner has nothing to free it, so this pointer takes it. For the other
        // places it stays null.
        std::unique_ptr<TTestEdit> unowned(c.place == NoOwner ? edit : nullptr);
        // Leaving the setter uncalled is a case of its own: nullptr tests the class default,
        // whereas "" is a real value that switches the shortening off.
        if (c.genName) edit->Ini()->SetGenName(c.genName);
        edit->Ini()->SetSaveName(c.saveName);
        edit->Ini()->SetIniSection(c.iniSection);

        store->Writes.clear();
        // No loaded step has run here, yet the setter saves, because the form is not marked as
        // loading. Comparing the whole list also proves that one change makes exactly one write.
        edit->SetAsString("12.5");
        EXPECT_EQ(store->Writes, QStringList(QString("|%1|%2=12.5").arg(c.section, c.key)))
            << c.name << " gen " << (c.genName ? c.genName : "<default>") << " place " << c.place;
        EXPECT_EQ(Stored(c.section, c.key), "12.5") << c.name;
    }
}

TEST_F(IniSave, DefaultGenNameIsTheFinishedOwnersClass) {
    TTestEdit edit;
    EXPECT_EQ(edit.Ini()->GenName(), "TestEdit");
    // The expected name is the class name without its leading T. It must be worked out after
    // construction: taken inside the TTestEdit constructor, it would be "TestEdit" here too. An
    // empty name set on purpose is kept and does not fall back to the default.
    TTestEditPlus plus;
    EXPECT_EQ(plus.Ini()->GenName(), "TestEditPlus");
    plus.Ini()->SetGenName("");
    EXPECT_EQ(plus.Ini()->GenName(), "");
}

TEST_F(IniSave, DashMeansNoStorage) {
    // A value is stored under the very key the edit would use, so a read that should not happen
    // would show up as "50".
    store->WriteString("", "FormCarry-Params", "MaxHz", "50");
    struct Case {
        const char* iniName;
        const char* iniSection;
    } cases[] = {{"-", ""}, {"", "-"}, {"-", "-"}};
    for (const Case& c : cases) {
        QObject* form = NewRoot("FormCarry");
        auto* edit = NewComponent<TTestEdit>(form, "ParamMaxHz");
        edit->Ini()->SetGenName("Param");
        edit->Ini()->SetIniName(c.iniName);
        edit->Ini()->SetIniSection(c.iniSection);
        // A dash in either place is enough: with IniName empty and IniSection "-", GetIniName
        // still answers "-".
        EXPECT_EQ(edit->Ini()->GetIniName(), "-");
        platform::RunOwnLoadedStep(edit);
        EXPECT_EQ(edit->AsString(), "") << "read with IniName '" << c.iniName << "' IniSection '" << c.iniSection
                                        << "'";
        store->Writes.clear();
        edit->SetAsString("60");
        // The setter has already asked for a save; the explicit Save must be refused as well.
        edit->Ini()->Save();
        EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
    }
    EXPECT_EQ(Stored("FormCarry-Params", "MaxHz"), "50");
}

// Loading and saving -------------------------------------------------------------

TEST_F(IniSave, LoadsOnceAndSavesNothingWhileLoading) {
    store->WriteString("", "FormCarry-Params", "MaxHz", "50");
    store->Writes.clear();
    QObject* form = NewRoot("FormCarry");
    auto* edit = NewComponent<TTestEdit>(form, "ParamMaxHz");
    edit->Ini()->SetGenName("Param");

    // The owner's setter asks to save while the stored value is put in: no write.
    platform::RunOwnLoadedStep(edit);
    EXPECT_EQ(edit->AsString(), "50");
    EXPECT_TRUE(edit->Ini()->IsLoaded());
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();

    // A second loaded step does not read again.
    store->WriteString("", "FormCarry-Params", "MaxHz", "70");
    store->Writes.clear();
    // The store now holds 70, but the edit keeps 50 because IsLoaded is already true.
    edit->Ini()->Loaded();
    EXPECT_EQ(edit->AsString(), "50");

    edit->SetAsString("55");
    EXPECT_EQ(store->Writes, QStringList("|FormCarry-Params|MaxHz=55"));
}

TEST_F(IniSave, MissingOrAbsentKeyKeepsTheValue) {
    // A key holding IniAbsentValue must count as missing, although the store does have an entry
    // for it.
    store->WriteString("", "FormCarry-Params", "Absent", IniAbsentValue);
    for (const char* name : {"ParamMissing", "ParamAbsent"}) {
        QObject* form = NewRoot("FormCarry");
        auto* edit = NewComponent<TTestEdit>(form, name);
        edit->Ini()->SetGenName("Param");
        // With AutoSave on, setting "default" would write the key, and the load below would then
        // find a value instead of nothing.
        edit->Ini()->SetAutoSave(false);
        edit->SetAsString("default");
        edit->Ini()->Loaded();
        EXPECT_EQ(edit->AsString(), "default") << name;
    }
}

TEST_F(IniSave, ChangesOfAComponentOnAFormBeingBuiltAreNotSaved) {
    // The form's constructor configures its components; only changes after the
    // loaded step are saved.
    QObject* form = NewRoot("FormCarry");
    // While the owning form is loading, the edit's saves are held back. The 10 set below is
    // neither written nor lost: nothing is stored, so the loaded step leaves it in place. Only the
    // later 11 reaches the store.
    platform::SetLoading(form, true);
    auto* edit = NewComponent<TTestEdit>(form, "ParamMaxHz");
    edit->Ini()->SetGenName("Param");
    edit->SetAsString("10");
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
    platform::RunLoadedStep(form);
    platform::SetLoading(form, false);
    EXPECT_EQ(edit->AsString(), "10");
    edit->SetAsString("11");
    EXPECT_EQ(store->Writes, QStringList("|FormCarry-Params|MaxHz=11"));
}

TEST_F(IniSave, SaveIfChangedWritesOnlyAChangedValue) {
    QObject* form = NewRoot("FormCarry");
    auto* edit = NewComponent<TTestEdit>(form, "ParamMaxHz");
    TIniSave* ini = edit->Ini();
    ini->SetGenName("Param");
    ini->SetAutoSave(false);
    edit->SetAsString("10");
    // Nothing is stored, so loading keeps 10 and remembers it as the last known value. That makes
    // the first SaveIfChanged below a case without a change.
    ini->Loaded();
    ini->SetAutoSave(true);

    ini->SaveIfChanged();  // the remembered value
    EXPECT_TRUE(store->Writes.isEmpty());
    edit->SetAsString("20");  // the setter saves
    edit->SetAsString("20");  // no change
    ini->SaveIfChanged();
    EXPECT_EQ(store->Writes, QStringList("|FormCarry-Params|MaxHz=20"));

    store->Writes.clear();
    ini->SetAutoSave(false);
    // AutoSave also governs SaveIfChanged: the value differs from the remembered 20, but neither
    // the setter nor the direct call writes it.
    edit->SetAsString("30");
    ini->SaveIfChanged();
    EXPECT_TRUE(store->Writes.isEmpty());
    EXPECT_EQ(Stored("FormCarry-Params", "MaxHz"), "20");
}

TEST_F(IniSave, SaveOnceUntilReset) {
    QObject* form = NewRoot("FormCarry");
    auto* edit = NewComponent<TTestEdit>(form, "ParamMaxHz");
    TIniSave* ini = edit->Ini();
    ini->SetGenName("Param");
    ini->Loaded();
    // AutoSave is off around each SetAsString so that the setter does not write by itself. The
    // recorded writes can then come only from SaveOnce: the first stores 1, the second is ignored
    // although the value is 2, and after the reset 2 is stored.
    ini->SetAutoSave(false);
    edit->SetAsString("1");
    ini->SetAutoSave(true);

    ini->SaveOnce();
    ini->SetAutoSave(false);
    edit->SetAsString("2");
    ini->SetAutoSave(true);
    ini->SaveOnce();
    EXPECT_EQ(store->Writes, QStringList("|FormCarry-Params|MaxHz=1"));
    ini->ResetSaveOnce();
    ini->SaveOnce();
    EXPECT_EQ(store->Writes, QStringList({"|FormCarry-Params|MaxHz=1", "|FormCarry-Params|MaxHz=2"}));
}

TEST_F(IniSave, OtherPropertyAndOtherReadOrder) {
    QObject* form = NewRoot("FormCarry");
    auto* edit = NewComponent<TTestEdit>(form, "TestEditMode");
    edit->Ini()->SetPropName("Other");
    // IniName becomes the order passed to the store, the first field of the record. The same
    // section and key in the default order stay empty, as the last Stored check shows. The key
    // "Mode" comes from the default generic name "TestEdit".
    edit->Ini()->SetIniName("Options");
    edit->SetOther("fast");
    edit->Ini()->Save();
    EXPECT_EQ(store->Writes, QStringList("Options|FormCarry-Params|Mode=fast"));
    EXPECT_EQ(Stored("FormCarry-Params", "Mode", "Options"), "fast");
    EXPECT_EQ(Stored("FormCarry-Params", "Mode"), "<none>");

    // The property name is exact: a wrong case reads and writes nothing.
    edit->Ini()->SetPropName("other");
    EXPECT_EQ(edit->Ini()->GetAsString(), "");
    edit->Ini()->SetAsString("slow");
    EXPECT_EQ(edit->Other(), "fast");
}

TEST_F(IniSave, RestoreAndSaveAllOfAForm) {
    QObject* form = NewRoot("FormCarry");
    auto* a = NewComponent<TTestEdit>(form, "TestEditA");
    auto* frame = NewComponent<TTestFrame>(form, "Frame1");
    auto* b = NewComponent<TTestEdit>(frame, "TestEditB");
    auto* c = NewComponent<TTestEdit>(form, "TestEditC");
    c->Ini()->SetIniName("Options");
    // Inside a component that has an Ini: not searched.
    auto* inner = NewComponent<TTestEdit>(c, "TestEditInner");
    for (TTestEdit* e : {a, b, c, inner}) {
        // Loading with nothing stored makes "old" the remembered value of each edit, and "new" is
        // then set without a save. Restoring must therefore bring back "old", while an edit that
        // was passed over still shows "new".
        e->Ini()->SetAutoSave(false);
        e->SetAsString("old");
        e->Ini()->Loaded();
        e->SetAsString("new");
    }

    // A given name picks only the edits with that IniName, here c. The empty name used next takes
    // in every order, yet inner stays "new" because the search stops at c.
    RestoreAllIni(form, "Options");
    EXPECT_EQ(QStringList({a->AsString(), b->AsString(), c->AsString(), inner->AsString()}),
              QStringList({"new", "new", "old", "new"}));
    RestoreAllIni(form, "");
    EXPECT_EQ(QStringList({a->AsString(), b->AsString(), c->AsString(), inner->AsString()}),
              QStringList({"old", "old", "old", "new"}));

    for (TTestEdit* e : {a, b, c}) e->SetAsString("saved");
    // AutoSave is still off for these edits, so SaveAllIni writes regardless of it. The expected
    // list also fixes the order of the walk: a, then b inside the frame, then c.
    SaveAllIni(form, "");
    EXPECT_EQ(store->Writes, QStringList({"|FormCarry-Params|A=saved", "|FormCarry-Params|Frame1.B=saved",
                                          "Options|FormCarry-Params|C=saved"}));
    // What was saved is what a later Restore goes back to.
    a->SetAsString("changed");
    RestoreAllIni(form, "");
    EXPECT_EQ(a->AsString(), "saved");

    store->Writes.clear();
    // The value of c has not changed since the last save and is written again, so SaveAllIni does
    // not skip unchanged values.
    SaveAllIni(form, "Options");
    EXPECT_EQ(store->Writes, QStringList("Options|FormCarry-Params|C=saved"));
}

// Window positions ------------------------------------------------------------------

namespace {

// Adds a fixed screen of 1024x768 to the store fixture, so the expected positions do not depend on
// the machine. ScreenSize is static and must be emptied again, or it would reach later tests.
class SavePos : public IniSave {
protected:
    void SetUp() override {
        if (!EnsureWidgetApp()) GTEST_SKIP() << "the test program runs without a widget application";
        IniSave::SetUp();
        TSavePos::ScreenSize = [] { return QSize(1024, 768); };
    }
    void TearDown() override {
        TSavePos::ScreenSize = {};
        IniSave::TearDown();
    }
    // A form named FormCarry at 10,20 sized 400x300 with a TSavePos, built.
    std::unique_ptr<platform::TForm> MakeForm(TSavePos** pos, bool noPos = false, bool noSize = false) {
        // The form gets its name and geometry first, since the loaded step looks up the position
        // under that name and falls back to the geometry. NoPos and NoSize are set before
        // FinishCreation for the same reason: that call applies a stored position. The caller owns
        // the form, and freeing it frees the TSavePos, which may write.
        auto form = std::make_unique<platform::TForm>();
        platform::SetName(form.get(), "FormCarry");
        form->move(10, 20);
        form->resize(400, 300);
        *pos = NewComponent<TSavePos>(form.get(), "SavePos1", form.get());
        (*pos)->SetNoPos(noPos);
        (*pos)->SetNoSize(noSize);
        platform::FinishCreation(form.get());
        return form;
    }
};

// Uses the same "x,y,width,height" layout as the stored text, so expected values can be compared
// directly.
std::string Geometry(const QWidget& w) {
    return QString("%1,%2,%3,%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height()).toStdString();
}

}  // namespace

TEST_F(SavePos, StoredPositionKeepsTheFormOnTheScreen) {
    // Each axis is judged alone. A coordinate becomes 0 when it is at or past the screen's size,
    // or when the window would end at or before 0. With width 300, x = -300 ends at 0 and is
    // reset, while -299 leaves one pixel and is kept. With NoSize the form's own width of 400
    // counts, so -350 ends at 50 and stays.
    struct Case {
        const char* stored;
        bool noPos, noSize;
        const char* expected;
    } cases[] = {
        {"100,50,300,200", false, false, "100,50,300,200"},
        {"2000,50,300,200", false, false, "0,50,300,200"},  // beyond the screen's width
        {"1024,50,300,200", false, false, "0,50,300,200"},
        {"1023,767,300,200", false, false, "1023,767,300,200"},
        {"100,900,300,200", false, false, "100,0,300,200"},  // beyond its height
        {"-500,50,300,200", false, false, "0,50,300,200"},   // off the left edge
        {"-300,50,300,200", false, false, "0,50,300,200"},
        {"-299,-199,300,200", false, false, "-299,-199,300,200"},
        {"100,-250,300,200", false, false, "100,0,300,200"},
        {"x,50,,200", false, false, "10,50,400,200"},  // bad or empty fields keep the form's
        {"100", false, false, "100,20,400,300"},
        {"", false, false, "10,20,400,300"},
        {"100,50,300,200", true, false, "10,20,300,200"},
        {"100,50,300,200", false, true, "100,50,400,300"},
        {"-350,50,300,200", false, true, "-350,50,400,300"},  // the form's own width counts
        {"-500,50,300,200", false, true, "0,50,400,300"},
    };
    for (const Case& c : cases) {
        TSavePos* pos = nullptr;
        auto form = MakeForm(&pos, c.noPos, c.noSize);
        pos->SetAsString(c.stored);
        EXPECT_EQ(Geometry(*form), c.expected)
            << "stored '" << c.stored << "' NoPos " << c.noPos << " NoSize " << c.noSize;
        // Freeing an enabled TSavePos writes the position. The next case's form has the same name
        // and would load it, and so would not start from 10,20,400,300.
        pos->SetEnabled(false);
    }
}

TEST_F(SavePos, WithoutAGivenSizeThePrimaryScreenCounts) {
    TSavePos::ScreenSize = {};
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    TSavePos* pos = nullptr;
    auto form = MakeForm(&pos);
    // Disabling stops the write on freeing but not SetAsString, which still moves the form below.
    pos->SetEnabled(false);
    // The limit is the first column outside the screen: x equal to the width is reset to 0, and
    // one less is kept.
    const int width = screen->geometry().width();
    pos->SetAsString(QString("%1,50,300,200").arg(width));
    EXPECT_EQ(form->x(), 0);
    pos->SetAsString(QString("%1,50,300,200").arg(width - 1));
    EXPECT_EQ(form->x(), width - 1);
}

TEST_F(SavePos, PositionIsReadWhenLoadedAndWrittenWhenFreed) {
    store->WriteString("", "Pos", "FormCarry", "100,50,300,200");
    store->Writes.clear();
    TSavePos* pos = nullptr;
    auto form = MakeForm(&pos);
    EXPECT_EQ(pos->Form(), form.get());
    // No save name was given, so loading filled in the form's name, which is the key used in
    // section Pos.
    EXPECT_EQ(pos->Ini()->SaveName(), "FormCarry");
    EXPECT_EQ(::GetObjectPropByName(pos, "Ini"), pos->Ini());
    EXPECT_EQ(Geometry(*form), "100,50,300,200");
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();

    form->move(120, 60);
    form->resize(500, 350);
    EXPECT_EQ(pos->GetAsString(), "120,60,500,350");
    // Freeing the form frees its TSavePos, which writes the geometry of that moment. From here on
    // pos must not be used.
    form.reset();
    EXPECT_EQ(store->Writes, QStringList("|Pos|FormCarry=120,60,500,350"));
}

TEST_F(SavePos, WithNoSizeTheStoredTextKeepsAllFourNumbers) {
    store->WriteString("", "Pos", "FormCarry", "100,50,300,200");
    TSavePos* pos = nullptr;
    auto form = MakeForm(&pos, false, true);
    // Only the position is taken from the store; the size stays the form's own 400x300. On
    // freeing, that size is written in place of the stored 300x200.
    EXPECT_EQ(Geometry(*form), "100,50,400,300");
    form.reset();
    EXPECT_EQ(Stored("Pos", "FormCarry"), "100,50,400,300");
}

TEST_F(SavePos, DisabledOrNeverOnAFormWritesNothing) {
    {
        TSavePos* pos = nullptr;
        auto form = MakeForm(&pos);
        // The inner blocks end before the check at the bottom, so both components have been freed
        // by then and a write on freeing would be recorded.
        pos->SetEnabled(false);
    }
    {
        // Owned by something that is not a form: no form to keep.
        QObject holder;
        auto* pos = NewComponent<TSavePos>(&holder, "SavePos1", &holder);
        // The owner is a plain QObject, so Form() stays null. Reading the text then gives an empty
        // string, and freeing the component has nothing to store.
        platform::RunOwnLoadedStep(pos);
        EXPECT_EQ(pos->Form(), nullptr);
        EXPECT_EQ(pos->GetAsString(), "");
    }
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
}

TEST_F(SavePos, SaveNameGivenBeforeLoadingIsKept) {
    store->WriteString("", "Pos", "Carry2", "100,50,300,200");
    auto form = std::make_unique<platform::TForm>();
    platform::SetName(form.get(), "FormCarry");
    auto* pos = NewComponent<TSavePos>(form.get(), "SavePos1", form.get());
    // MakeForm cannot be used here, because the save name has to be in place before FinishCreation
    // loads the position. The stored 100,50 is found only under "Carry2", which proves that
    // loading did not replace the name with "FormCarry".
    pos->Ini()->SetSaveName("Carry2");
    platform::FinishCreation(form.get());
    // Compares the first seven characters, "100,50,", so only the position counts here and not the
    // size.
    EXPECT_EQ(Geometry(*form).substr(0, 7), "100,50,");
}

#include "test_inisave.moc"
