// The dialog button that runs its window's checks and saves or restores all
// of its ini-bound controls.
//
// | ButtonType | name          | caption    | click (after OnClick)             |
// |------------|---------------|------------|-----------------------------------|
// | obOK       | ButtonOK      | "OK"       | checks pass: save all, close OK   |
// | obCancel   | ButtonCancel  | "Cancel"   | restore all, close Cancel         |
// | obSave     | ButtonSave    | "&Save"    | checks pass: save all, stay open  |
// | obRestore  | ButtonRestore | "&Restore" | restore all, stay open            |
// The caption is set only while it still contains "Button". OK is the
// window's default button (Enter), Cancel its cancel button (Escape). A
// failing check keeps the window open and focuses its control; with
// ShowReason the reasons are shown. The checks stop at the first failure
// unless CheckAll.
#pragma once

#include "platform/ui/component.h"

#include <QPushButton>

#include <functional>

class QShortcut;

class TOptionButton : public QPushButton, public platform::Component {
    Q_OBJECT

public:
    enum TOptionButtonType { obNone, obOK, obCancel, obSave, obRestore };
    Q_ENUM(TOptionButtonType)

private:
    Q_PROPERTY(TOptionButtonType ButtonType READ ButtonType WRITE SetButtonType)
    Q_PROPERTY(bool ShowReason READ ShowReason WRITE SetShowReason)
    Q_PROPERTY(bool CheckAll READ CheckAll WRITE SetCheckAll)
    Q_PROPERTY(QString Caption READ text WRITE setText)

public:
    explicit TOptionButton(QWidget* Parent = nullptr);
    ~TOptionButton() override;

    TOptionButtonType ButtonType() const { return FButtonType; }
    void SetButtonType(TOptionButtonType Value);
    bool ShowReason() const { return FShowReason; }
    void SetShowReason(bool Value) { FShowReason = Value; }
    bool CheckAll() const { return FCheckAll; }
    void SetCheckAll(bool Value) { FCheckAll = Value; }

    platform::TNotifyEvent OnClick;
    // Runs the click as the mouse would.
    void Click();

    // Shows the reasons of failing checks; replaceable for tests. The
    // default is a message box.
    static std::function<void(QWidget* Form, const QString& Reasons)> ShowReasons;

private:
    bool ChecksPass();
    QWidget* Form() const;

    TOptionButtonType FButtonType = obNone;
    bool FShowReason = false;
    bool FCheckAll = false;
    QShortcut* FKey = nullptr;
};
