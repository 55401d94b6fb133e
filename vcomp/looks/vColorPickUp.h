// The palette window of the colour schemes ("Drag color over component").
//
// Sixteen colour panels, "Panel1" to "Panel16", and the check box "Define".
// Dragging a panel with the left button onto the owning form recolours the
// control under the release point (remembered by the colour changer); a right
// press, or any press while "Define" is ticked, asks the colour dialog for
// the panel instead. The panels' colours are kept like any form's (section
// "ColorPickUpForm-Colors"), so the palette itself can be changed. Escape or
// Enter closes the window; closing saves the changes and frees it.
#pragma once

#include "platform/ui/color.h"
#include "vcomp/dialogs/vModalForm.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class QCheckBox;
class TColorChange;

// One colour of the palette.
class TPickUpPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)

public:
    explicit TPickUpPanel(QWidget* Parent = nullptr);
    platform::TColor Color() const { return FColor; }
    void SetColor(platform::TColor Value);

    std::function<void(TPickUpPanel*, Qt::MouseButton)> OnPress;
    std::function<void(TPickUpPanel*, Qt::MouseButton, QPoint Global)> OnRelease;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    platform::TColor FColor = 0;
};

class TColorPickUpForm : public TModalForm {
    Q_OBJECT

public:
    TColorPickUpForm(TColorChange* Changer, QObject* OwnerForm);
    ~TColorPickUpForm() override;

    const QList<TPickUpPanel*>& Panels() const { return FPanels; }
    QCheckBox* Define() const { return FDefine; }
    QObject* OwnerForm() const { return FOwnerForm; }

    void PanelPressed(TPickUpPanel* Panel, Qt::MouseButton Button);
    // Global is the release point on the screen.
    void PanelReleased(TPickUpPanel* Panel, Qt::MouseButton Button, const QPoint& Global);
    // The control of the owning form that a drop at Global recolours: the
    // last, in the form's component order, that is a visible control and lies
    // under the point; the form itself when none does and the point is on it.
    QWidget* DropTarget(const QPoint& Global) const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    QPointer<TColorChange> FChanger;
    QPointer<QObject> FOwnerForm;
    QList<TPickUpPanel*> FPanels;
    QCheckBox* FDefine;
    QPointer<TPickUpPanel> FPressed;
    bool FPressDefines = false;
    bool FClosed = false;
};
