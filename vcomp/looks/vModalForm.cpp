/*
 * Runs a form as a nested event loop. The result and the "shown modally" mark are dynamic
 * properties on the widget itself, so a plain QWidget serves. SetModalResult stores the result and
 * closes a marked form, the watch ends the loop, and ShowModal reads the result back.
 */
#include "vcomp/looks/vModalForm.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kResult = "vModalResult";
const char* const kModal = "vShownModal";

// Ends the loop when the form hides or goes.
class ModalWatch : public QObject {
public:
    ModalWatch(QWidget* form, QEventLoop* loop) : loop_(loop) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close) loop_->quit();
        // False lets the form still handle the event it was watched for.
        return false;
    }

private:
    QEventLoop* loop_;
};

}  // namespace

int ModalResult(const QWidget* Form) { return Form ? Form->property(kResult).toInt() : mrNone; }

void SetModalResult(QWidget* Form, int Result) {
    if (!Form) return;
    Form->setProperty(kResult, Result);
    if (Result != mrNone && Form->property(kModal).toBool()) Form->close();
}

int ShowModal(QWidget* Form) {
    if (!Form) return mrCancel;
    QPointer<QWidget> form(Form);
    // Clears a result left from an earlier showing, which would otherwise be answered if the form
    // is closed without a button.
    Form->setProperty(kResult, int(mrNone));
    Form->setProperty(kModal, true);
    const Qt::WindowModality modality = Form->windowModality();
    Form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    ModalWatch watch(Form, &loop);
    Form->show();
    if (Form->isVisible()) loop.exec(QEventLoop::DialogExec);
    // The form may be deleted while the loop runs; the guarded pointer is then null and nothing
    // more of it is touched.
    if (!form) return mrCancel;
    form->removeEventFilter(&watch);
    form->setProperty(kModal, false);
    form->hide();
    form->setWindowModality(modality);
    const int result = ModalResult(form);
    return result == mrNone ? int(mrCancel) : result;
}
