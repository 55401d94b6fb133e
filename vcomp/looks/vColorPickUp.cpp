/*
 * Shows a row of sixteen colour panels whose colours the user drags onto the owner form's
 * controls. A panel reports press and release through its callbacks; the press notes the panel and
 * whether to define or drag, and the release then asks FChanger to open the colour dialog for the
 * panel or to colour the control under the pointer. Closing informs the changer, brings the owner
 * form back and schedules the window's deletion.
 */
#include "vcomp/looks/vColorPickUp.h"

#include "vcomp/looks/vColorChange.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace {

// The form library's sixteen standard colours (BGR).
constexpr platform::TColor kStandard[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                            0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                            0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr int kSide = 20;

}  // namespace

// TPickUpPanel -------------------------------------------------------------------------

TPickUpPanel::TPickUpPanel(QWidget* Parent) : QFrame(Parent) { setFrameStyle(QFrame::Panel | QFrame::Raised); }

void TPickUpPanel::SetColor(platform::TColor Value) {
    FColor = Value;
    update();
}

void TPickUpPanel::paintEvent(QPaintEvent* Event) {
    {
        // This painter's scope ends before QFrame paints, because two painters must not be active
        // on one widget; the frame then lies over the fill.
        QPainter p(this);
        p.fillRect(rect(), platform::ToQColor(FColor));
    }
    QFrame::paintEvent(Event);
}

void TPickUpPanel::mousePressEvent(QMouseEvent* Event) {
    if (OnPress) OnPress(this, Event->button());
}

void TPickUpPanel::mouseReleaseEvent(QMouseEvent* Event) {
    // The pressed widget holds the mouse until release, so this arrives even with the pointer over
    // another window; hence the global position.
    if (OnRelease) OnRelease(this, Event->button(), Event->globalPosition().toPoint());
}

// TColorPickUpForm ---------------------------------------------------------------------

TColorPickUpForm::TColorPickUpForm(TColorChange* Changer, QObject* OwnerForm)
    : TModalForm(nullptr), FChanger(Changer), FOwnerForm(OwnerForm) {
    // This name and the panel names below become the section and keys in the ini file, so changing
    // them would orphan stored colours.
    platform::SetName(this, QStringLiteral("ColorPickUpForm"));
    SetCaption(QStringLiteral("Drag color over component"));
    setWindowFlag(Qt::Tool);
    for (int i = 0; i < 16; ++i) {
        auto* panel = platform::NewComponent<TPickUpPanel>(this, QStringLiteral("Panel%1").arg(i + 1), this);
        panel->setGeometry(i * kSide, 0, kSide, kSide);
        panel->SetColor(kStandard[i]);
        panel->OnPress = [this](TPickUpPanel* p, Qt::MouseButton b) { PanelPressed(p, b); };
        panel->OnRelease = [this](TPickUpPanel* p, Qt::MouseButton b, QPoint g) { PanelReleased(p, b, g); };
        FPanels << panel;
    }
    FDefine = platform::NewComponent<QCheckBox>(this, QStringLiteral("CheckBoxDefine"), QStringLiteral("Define"), this);
    FDefine->setToolTip(QStringLiteral("Check to define colors to use or right click colors"));
    FDefine->setGeometry(16 * kSide + 4, 0, 70, kSide);
    // Sixteen panels of 20 pixels make 320; a gap of 4, the box of 70 and a margin of 4 bring the
    // width to 398.
    setFixedSize(16 * kSide + 78, kSide);
}

TColorPickUpForm::~TColorPickUpForm() = default;

void TColorPickUpForm::PanelPressed(TPickUpPanel* Panel, Qt::MouseButton Button) {
    FPressed = Panel;
    // Fixed at the press, so that the release follows the same path even if the check box changes
    // in between.
    FPressDefines = Button == Qt::RightButton || FDefine->isChecked();
    if (!FPressDefines && Button == Qt::LeftButton) {
        // The drag marker: the panel's colour under the pointer.
        QPixmap marker(16, 16);
        marker.fill(platform::ToQColor(Panel->Color()));
        QApplication::setOverrideCursor(QCursor(marker, 0, 0));
    }
}

void TColorPickUpForm::PanelReleased(TPickUpPanel* Panel, Qt::MouseButton Button, const QPoint& Global) {
    if (Panel != FPressed) return;
    FPressed = nullptr;
    if (FPressDefines) {
        if (FChanger) FChanger->PickColor(Panel);
        return;
    }
    if (Button != Qt::LeftButton) return;
    QApplication::restoreOverrideCursor();
    if (QWidget* target = DropTarget(Global)) {
        if (FChanger) FChanger->SetColorRemember(target, Panel->Color());
    }
    activateWindow();
}

QWidget* TColorPickUpForm::DropTarget(const QPoint& Global) const {
    auto* form = qobject_cast<QWidget*>(FOwnerForm.data());
    if (!form || !form->isVisible()) return nullptr;
    QWidget* found = nullptr;
    for (QObject* c : platform::Components(form)) {
        auto* w = qobject_cast<QWidget*>(c);
        // Visible here means shown and every parent shown.
        if (!w || !w->isVisible() || w->window() != form) continue;
        // The loop goes on after a match, so of overlapping components the one later in the list
        // is taken.
        if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(Global)) found = w;
    }
    if (!found && QRect(form->mapToGlobal(QPoint(0, 0)), form->size()).contains(Global)) found = form;
    return found;
}

void TColorPickUpForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape || Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    TModalForm::keyPressEvent(Event);
}

void TColorPickUpForm::closeEvent(QCloseEvent* Event) {
    TModalForm::closeEvent(Event);
    // A refused close leaves the window in use, and FClosed keeps a second close event from saving
    // and deleting again.
    if (!Event->isAccepted() || FClosed) return;
    FClosed = true;
    if (FChanger) FChanger->PickUpClosed();
    if (auto* form = qobject_cast<QWidget*>(FOwnerForm.data())) {
        form->show();
        form->activateWindow();
    }
    // Deletion waits for the event loop, since Qt still uses the window after closeEvent returns.
    deleteLater();
}
