/*
 * Builds the zoom window of one drawing surface and turns its button clicks into calls on that
 * surface. The window holds the surface weakly, and each action tests the pointer at the moment of
 * the click. ShowZoom looks among the open windows for one bound to the surface before it makes
 * another.
 */
#include "linemodel/forms/vScaleZoom.h"

#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/persist/vIniSave.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>

using platform::NewComponent;

TFormScaleZoom::TFormScaleZoom(TScale* Scale) : FScale(Scale) {
    platform::SetName(this, QStringLiteral("FormScaleZoom"));
    // Stays in force until ShowZoom has finished the creation of the window.
    platform::SetLoading(this, true);
    SetCaption(QStringLiteral("SimuZoom"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    // The object name is Latin-1 text; row and column place the button in the grid.
    const auto button = [&](const char* name, const QString& caption, int row, int col) {
        auto* b = NewComponent<QPushButton>(this, QString::fromLatin1(name), caption, this);
        grid->addWidget(b, row, col);
        return b;
    };
    // Arrows of the text font: up, down, right, left; in and out.
    Button1 = button("Button1", QStringLiteral("\u2191"), 0, 1);
    Button2 = button("Button2", QStringLiteral("\u2193"), 2, 1);
    Button3 = button("Button3", QStringLiteral("\u2192"), 1, 2);
    Button4 = button("Button4", QStringLiteral("\u2190"), 1, 0);
    ButtonSwap = button("ButtonSwap", QStringLiteral("Swap"), 1, 1);
    Button5 = button("Button5", QStringLiteral("\u2191"), 0, 3);
    Button6 = button("Button6", QStringLiteral("\u2193"), 2, 3);
    Button7 = button("Button7", QStringLiteral("\u2192\u2190"), 1, 3);
    Button8 = button("Button8", QStringLiteral("\u2190\u2192"), 1, 4);
    CheckBoxXY1 = NewComponent<TvCheckBox>(this, QStringLiteral("CheckBoxXY1"), this);
    CheckBoxXY1->SetCaption(QStringLiteral("x/y = 1"));
    grid->addWidget(CheckBoxXY1, 3, 0, 1, 3);
    ButtonOK = button("ButtonOK", QStringLiteral("O&K"), 3, 3);
    SavePos = NewComponent<TSavePos>(this, QStringLiteral("SavePos"), this);

    // Wires one button to one action on the surface. The action is copied into the handler, since
    // the parameter is gone by the time of a click; after the surface has gone, a click does
    // nothing.
    const auto act = [this](QPushButton* b, auto f) {
        connect(b, &QPushButton::clicked, this, [this, f] {
            if (FScale) f(*FScale);
        });
    };
    act(Button1, [](TScale& s) { s.MoveOrigo(0, -10); });
    act(Button2, [](TScale& s) { s.MoveOrigo(0, 10); });
    act(Button3, [](TScale& s) { s.MoveOrigo(10, 0); });
    act(Button4, [](TScale& s) { s.MoveOrigo(-10, 0); });
    act(ButtonSwap, [](TScale& s) { s.Swap(); });
    // The zoom actions capture the window to read "x/y = 1" at each click, so a change of the box
    // counts from the next click on.
    act(Button5, [this](TScale& s) { s.ZoomY(true, XY1()); });
    act(Button6, [this](TScale& s) { s.ZoomY(false, XY1()); });
    act(Button7, [this](TScale& s) { s.ZoomX(true, XY1()); });
    act(Button8, [this](TScale& s) { s.ZoomX(false, XY1()); });
    // Checking the box evens out the axes at once; unchecking it leaves the present scales alone.
    CheckBoxXY1->OnClick = [this](QObject*) {
        if (FScale && XY1()) FScale->MakeXY1();
    };
    connect(ButtonOK, &QPushButton::clicked, this, &QWidget::close);
    // Closing also frees the window, through WA_DeleteOnClose.
    if (Scale) connect(Scale, &QObject::destroyed, this, &QWidget::close);
}

bool TFormScaleZoom::XY1() const { return CheckBoxXY1->Checked(); }

TFormScaleZoom* ShowZoom(TScale* Scale) {
    // Without this test a null surface would match a window whose own surface has already gone.
    if (!Scale) return nullptr;
    TFormScaleZoom* form = nullptr;
    // The window is made without a parent, which makes it a top-level widget that this search can
    // find.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* z = qobject_cast<TFormScaleZoom*>(w); z && z->Scale() == Scale) form = z;
    if (!form) {
        // Creation and the end of loading belong to a new window only; one already open is just
        // shown and raised.
        form = new TFormScaleZoom(Scale);
        platform::FinishCreation(form);
        platform::SetLoading(form, false);
    }
    form->show();
    form->raise();
    return form;
}
