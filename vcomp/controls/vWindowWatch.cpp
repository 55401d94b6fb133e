/*
 * Reports the loss and creation of the native surface under a control's top-level window. One
 * filter sits on the control and a second on its window when that is another widget; Attach moves
 * the second when a ParentChange arrives.
 */
#include "vcomp/controls/vWindowWatch.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>

TWindowWatch::TWindowWatch(QWidget* Control, std::function<void()> Destroyed, std::function<void()> Created)
    : QObject(Control), FControl(Control), FDestroyed(std::move(Destroyed)), FCreated(std::move(Created)) {
    Control->installEventFilter(this);
    Attach();
}

TWindowWatch::~TWindowWatch() {
    if (FWindow && FWindow != FControl) FWindow->removeEventFilter(this);
}

void TWindowWatch::Attach() {
    QWidget* window = FControl ? FControl->window() : nullptr;
    if (window == FWindow) return;
    // A filter on the control itself must stay, as it is what reports the control's next change of
    // parent.
    if (FWindow && FWindow != FControl) FWindow->removeEventFilter(this);
    FWindow = window;
    if (FWindow && FWindow != FControl) FWindow->installEventFilter(this);
}

bool TWindowWatch::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::ParentChange) {
        // The control or its window moved: the window may be another one now.
        Attach();
    } else if (Watched == FWindow && Event->type() == QEvent::PlatformSurface) {
        switch (static_cast<QPlatformSurfaceEvent*>(Event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            if (FDestroyed) FDestroyed();
            break;
        case QPlatformSurfaceEvent::SurfaceCreated:
            if (FCreated) FCreated();
            break;
        }
    }
    // The watch only observes; false lets the event go on to its receiver.
    return false;
}
