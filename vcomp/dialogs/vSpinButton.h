// The up and down arrows beside a number or a date.
#pragma once

#include "platform/ui/component.h"

#include <QWidget>

class QToolButton;

class TSpinButton : public QWidget {
    Q_OBJECT

public:
    explicit TSpinButton(QWidget* Parent = nullptr);

    platform::TNotifyEvent OnUpClick;
    platform::TNotifyEvent OnDownClick;
    // Presses the arrow as a click does.
    void ClickUp();
    void ClickDown();
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

private:
    QToolButton* FUp;
    QToolButton* FDown;
};
