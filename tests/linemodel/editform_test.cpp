/*
 * Opens the edit windows of simulation objects and checks how values pass between window and
 * object. With auto apply, EditSimuObject returns an open window and each edit reaches the object
 * at once; without it, the call blocks in a modal window, returns null, and the object changes
 * only on OK. The choice is read from the settings store, so a test that wants the modal way
 * writes it there before opening. The fixture puts a temporary store behind the global pointer for
 * each test and takes it away again.
 */
#include "linemodel/forms/vEditSimu.h"
#include "linemodel/model/Motors.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/settings/vIniReadOrder.h"

#include "tests/common/testfiles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The real settings store over a temporary installation.
class EditForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The global pointer is shared by the whole process, so the earlier value is kept and put
        // back in TearDown.
        saved = GlobalReadOrder;
        inst = std::make_unique<testfiles::TempInstallation>("prog", "prog");
        // Answers the question about a write error in code; a message box would wait for a user.
        SetWriteErrorQuestion([](const QString&) { return true; });
        // The temporary installation has to exist before the store is set up from the program's
        // ini, and the store before the global pointer is set to it.
        store = std::make_unique<TIniReadOrder>();
        UseProgramIniAsDefaultOrder(*store);
        GlobalReadOrder = store.get();
        surface.SetWidth(800);
    }
    void TearDown() override {
        // Windows go first, while the store they may still use exists. The global pointer is then
        // restored before the store is freed, so it never points to a dead one, and the
        // installation with its files goes last.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormEditSimuObject*>(w)) delete w;
        GlobalReadOrder = saved;
        store.reset();
        SetWriteErrorQuestion({});
        inst.reset();
    }
    // Finds the modal window from inside a timer callback, where EditSimuObject has not returned
    // yet. Hidden windows are passed over, since a closed one may still await its deletion.
    static TFormEditSimuObject* OpenForm() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFormEditSimuObject*>(w); f && f->isVisible()) return f;
        return nullptr;
    }
    std::unique_ptr<testfiles::TempInstallation> inst;
    TIniReadOrder* saved = nullptr;
    std::unique_ptr<TIniReadOrder> store;
    TScale surface;
};

}  // namespace

TEST_F(EditForm, AutoApplyShowsOneWindowThatAppliesEveryChange) {
    TaSimuObject object;
    object.setObjectName(QStringLiteral("ShapeRoll"));
    object.SetSurface(&surface);
    object.Box()->SetBox(QPointF(100, 200), QPointF(300, 400));
    object.SetColor(0x00FF00);
    int changes = 0;
    object.OnAfterChange = [&](TaSimuObject*) { ++changes; };

    // Held in a QPointer, which turns null when the window is deleted; the test relies on that
    // after OK.
    QPointer<TFormEditSimuObject> form = EditSimuObject(&object);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->AutoApply());
    EXPECT_EQ(form->Caption(), QStringLiteral("Edit ShapeRoll"));
    EXPECT_DOUBLE_EQ(form->ParamPX->Value(), 100);
    EXPECT_DOUBLE_EQ(form->ParamDpY->Value(), 400);
    EXPECT_EQ(form->PanelColor->text(), QStringLiteral("00FF00"));
    EXPECT_EQ(changes, 0);                            // the copy applies nothing back
    EXPECT_EQ(EditSimuObject(&object), form.data());  // a second Edit brings the same window

    form->ParamPX->SetValue(150);
    EXPECT_DOUBLE_EQ(object.GetX(), 150);
    form->rgRefX->button(ldRight)->click();
    EXPECT_EQ(object.Box()->OrigoRefX(), ldRight);
    // One for the new position and one for the new reference; filling the window at the start
    // added none.
    EXPECT_EQ(changes, 2);

    form->ButtonOK->click();
    // A deferred delete waits for an event loop, and none is running here, so it is sent by hand
    // before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    // A fresh window is filled from the object, so the 150 shows that the edit reached the object
    // itself.
    QPointer<TFormEditSimuObject> again = EditSimuObject(&object);
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->ParamPX->Value(), 150);
}

TEST_F(EditForm, MotorsAndLinesGetTheirOwnWindows) {
    TsLine line;
    line.SetRpm(1500);
    line.SetRollCount(7);
    auto* form = qobject_cast<TFormEditVSimLine*>(EditSimuObject(&line));
    ASSERT_TRUE(form);
    // The line has no object name, so nothing follows the prefix.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit "));
    EXPECT_DOUBLE_EQ(form->ParamRpm->Value(), 1500);
    EXPECT_DOUBLE_EQ(form->ParamRollCount->Value(), 7);
    form->ParamRollCount->SetValue(12);
    form->ParamRatio->SetValue(0.25);
    EXPECT_EQ(line.RollCount(), 12);
    EXPECT_DOUBLE_EQ(line.Ratio(), 0.25);

    TsMotorObject motor;
    auto* motorForm = EditSimuObject(&motor);
    EXPECT_TRUE(qobject_cast<TFormEditVSimMot*>(motorForm));
    // The window of a plain motor must not pass for a line's, which has the roll count in addition
    // to speed and ratio.
    EXPECT_FALSE(qobject_cast<TFormEditVSimLine*>(motorForm));
    EXPECT_EQ(motorForm->Caption().left(5), QStringLiteral("Edit "));
}

TEST_F(EditForm, WithoutAutoApplyTheWindowIsModalAndOkApplies) {
    // Has to be written before the window opens, since the window takes its auto apply state from
    // the store.
    store->WriteString("", "FormEditSimuObject-Params", "CBAutoApply", "0");
    TaSimuObject object;
    int changes = 0, edits = 0;
    object.OnAfterChange = [&](TaSimuObject*) { ++changes; };
    object.OnAfterEdit = [&](TaSimuObject*) { ++edits; };
    struct Case {
        bool ok;
        double x;
    } cases[] = {{true, 55}, {false, 55}};
    for (const Case& c : cases) {
        // Queued first because EditSimuObject blocks: the callback runs in the event loop of the
        // modal window and closes it. Capturing by reference works since the call returns only
        // after that.
        QTimer::singleShot(0, [&] {
            TFormEditSimuObject* f = OpenForm();
            ASSERT_TRUE(f);
            EXPECT_FALSE(f->AutoApply());
            f->ParamPX->SetValue(c.ok ? 55 : 99);
            // The second round starts from the 55 applied by the first. It types 99 and cancels,
            // so 55 has to remain.
            EXPECT_DOUBLE_EQ(object.GetX(), c.ok ? 0 : 55);  // nothing applied before OK
            (c.ok ? f->ButtonOK : f->ButtonCancel)->click();
        });
        EXPECT_EQ(EditSimuObject(&object), nullptr);
        EXPECT_DOUBLE_EQ(object.GetX(), c.x);
    }
    EXPECT_EQ(changes, 2);  // told of every change, applied or not
    EXPECT_EQ(edits, 2);    // and of the end whatever the answer
}

TEST_F(EditForm, OkSavesTheTextOfAnObjectBoundToTheSettings) {
    store->WriteString("", "FormEditSimuObject-Params", "CBAutoApply", "0");
    TaSimuObject object;
    object.setObjectName(QStringLiteral("Haspel"));
    auto* ini = new TIniSave(&object);
    ini->SetIniSection(QStringLiteral("FSimu-Params"));
    ini->SetAutoSave(true);
    QTimer::singleShot(0, [&] {
        TFormEditSimuObject* f = OpenForm();
        ASSERT_TRUE(f);
        f->ParamDpX->SetValue(777);
        f->ButtonOK->click();
    });
    EditSimuObject(&object);
    EXPECT_EQ(store->ReadString("", "FSimu-Params", ini->GetKey(), "<none>"), object.GetAsString());
    // Shows that the saved text holds the new width; two equal but old texts would pass the line
    // before.
    EXPECT_TRUE(object.GetAsString().contains(QStringLiteral("777.00")));
}

TEST_F(EditForm, AFreedObjectClosesItsWindow) {
    auto* object = new TaSimuObject;
    QPointer<TFormEditSimuObject> form = EditSimuObject(object);
    ASSERT_TRUE(form);
    delete object;
    // The window is deleted later rather than inside the object's destructor, so the pending
    // delete has to be delivered first.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}
