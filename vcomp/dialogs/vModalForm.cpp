/*
 * Runs a form as a blocking call: ShowModal waits in a local event loop, and a button, a close or
 * a hide stores the result that makes it return.
 */
#include "vcomp/dialogs/vModalForm.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>

TModalForm::TModalForm(QWidget* Parent) : platform::TForm(Parent) {}

int TModalForm::ShowModal() {
    FModalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // A result set or a hide during show comes before FLoop exists, so nothing would later end the
    // loop.
    if (FModalResult == mrNone && isVisible()) {
        QEventLoop loop;
        FLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        FLoop = nullptr;
    }
    // The loop can also end without a result, as when the application quits.
    if (FModalResult == mrNone) FModalResult = mrCancel;
    hide();
    setWindowModality(Qt::NonModal);
    return FModalResult;
}

void TModalForm::SetModalResult(int Result) {
    FModalResult = Result;
    if (Result != mrNone && FLoop) FLoop->quit();
}

void TModalForm::SetButtonResult(QAbstractButton* Button, int Result) {
    connect(Button, &QAbstractButton::clicked, this, [this, Result] { SetModalResult(Result); });
}

void TModalForm::closeEvent(QCloseEvent* e) {
    platform::TForm::closeEvent(e);
    if (FLoop && FModalResult == mrNone) SetModalResult(mrCancel);
}

void TModalForm::hideEvent(QHideEvent* e) {
    platform::TForm::hideEvent(e);
    if (FLoop && FModalResult == mrNone) SetModalResult(mrCancel);
}
