// Forms shown modally: ShowModal runs a nested event loop until a modal
// result is set (a button with a modal result, or code) or the form is
// closed (mrCancel). Buttons given a modal result set it when clicked.
#pragma once

#include "platform/ui/form.h"

#include <QPointer>

class QAbstractButton;
#include <QEventLoop>

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TModalForm : public platform::TForm {
    Q_OBJECT

public:
    explicit TModalForm(QWidget* Parent = nullptr);

    // Shows the form application-modal and answers its modal result; the form
    // is hidden again afterwards.
    virtual int ShowModal();
    int ModalResult() const { return FModalResult; }
    // A result other than mrNone ends a running ShowModal.
    void SetModalResult(int Result);
    bool Modal() const { return FLoop != nullptr; }

    // Clicking Button sets Result.
    void SetButtonResult(QAbstractButton* Button, int Result);

protected:
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    int FModalResult = mrNone;
    QPointer<QEventLoop> FLoop;
};
