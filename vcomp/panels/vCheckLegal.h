// A validity check attached to an input control, and the check of a window.
//
// A control offers its check as the published object property "Check". The
// check's handler decides (Legal, Reason); while the value is not legal the
// control shows WarningColor (unless it is 0) and, with ShowHint, its hint
// begins with the reason. Becoming legal again restores the colour and hint
// the control had before.
#pragma once

#include "platform/ui/color.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class TCheckLegal : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Reason READ Reason WRITE SetReason)
    Q_PROPERTY(int WarningColor READ WarningColor WRITE SetWarningColor)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)

public:
    // Freed with its control (a Qt child of it).
    explicit TCheckLegal(QWidget* Control);
    ~TCheckLegal() override;

    QWidget* Control() const { return FControl; }
    QString Reason() const { return FReason; }
    void SetReason(const QString& Value) { FReason = Value; }
    platform::TColor WarningColor() const { return FWarningColor; }
    void SetWarningColor(platform::TColor Value) { FWarningColor = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    bool Legal() const { return FLegal; }
    void SetLegal(bool Value) { FLegal = Value; }

    // Sets the legal flag (and may set Reason).
    std::function<void(TCheckLegal* Check)> OnCheck;

    // Runs the handler and shows the result on the control; answers Legal.
    bool Check();

private:
    QPointer<QWidget> FControl;
    QString FReason;
    platform::TColor FWarningColor = 0;
    bool FShowHint = false;
    bool FLegal = true;
    // What the control had before it became illegal.
    platform::TColor FSavedColor = 0;
    QVariant FSavedParentColor;
    QString FSavedHint;
    QVariant FSavedShowHint;
    QVariant FSavedParentShowHint;
};

// Runs the check of every component Owner owns that has one; answers the
// control of the first that fails (null when all pass). Reasons gets the
// reasons of the failing checks, one a line (only the first when FirstOnly).
QWidget* CheckAllLegal(QObject* Owner, bool FirstOnly, QString& Reasons);
