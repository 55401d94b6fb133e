// A track bar that publishes its mouse-up event, so a form can act when the
// operator lets go of the thumb rather than on every step it passes.
#pragma once

#include "platform/ui/component.h"

#include <QSlider>

#include <functional>

class TvTrackBar : public QSlider, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(int Position READ value WRITE setValue)
    Q_PROPERTY(int Min READ minimum WRITE setMinimum)
    Q_PROPERTY(int Max READ maximum WRITE setMaximum)

public:
    // X and Y in the track bar's own coordinates.
    using TMouseEvent =
        std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit TvTrackBar(QWidget* Parent = nullptr) : QSlider(Qt::Horizontal, Parent) {}

    TMouseEvent OnMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
};
