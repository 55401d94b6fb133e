/*
 * Lets QSlider finish the release before calling OnMouseUp, so the handler reads the settled
 * value.
 */
#include "vcomp/controls/vTrackBar.h"

#include <QMouseEvent>

void TvTrackBar::mouseReleaseEvent(QMouseEvent* Event) {
    QSlider::mouseReleaseEvent(Event);
    if (OnMouseUp) {
        const QPoint at = Event->position().toPoint();
        OnMouseUp(this, Event->button(), Event->modifiers(), at.x(), at.y());
    }
}
