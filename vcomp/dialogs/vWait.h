// The wait form "Waiting...": a progress bar and a Cancel button while orders
// are imported or exported. Shown without being modal; the work steps the
// bar, and the pending window messages run at every step so that the form
// repaints and Cancel can be pressed.
#pragma once

#include "platform/ui/form.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TFormWait : public platform::TForm {
    Q_OBJECT
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Value READ Value WRITE SetValue)

public:
    explicit TFormWait(QWidget* Parent = nullptr);

    // The bar moves on by 1 and pending messages run; false once the
    // operator pressed Cancel (which closes the form).
    bool Step();
    int MaxValue() const;
    void SetMaxValue(int Max);
    int Value() const;
    // The bar's position; pending messages run.
    void SetValue(int Value);
    void SetText(const QString& Text);

    QLabel* PanelButtons;
    QPushButton* Cancel;
    QProgressBar* ProgressBar;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// Makes the form owned by Owner, shows Text with the bar at 0 of Max, shows
// the form and lets pending messages run. The caller frees it.
TFormWait* ShowWaitForm(QObject* Owner, const QString& Text, int Max);
