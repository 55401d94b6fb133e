// Forms shown modally, with the result their buttons set.
//
// Setting a result other than mrNone on a form that is shown modally closes
// it, and ShowModal answers that result; closing it any other way answers
// mrCancel. A form shown without ShowModal keeps the result until it is read.
#pragma once

class QWidget;

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

int ModalResult(const QWidget* Form);
void SetModalResult(QWidget* Form, int Result);
// Shows the form application-modal and runs the events until it closes.
int ShowModal(QWidget* Form);
