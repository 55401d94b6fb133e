/*
 * Takes forms and data modules from construction to freeing and runs the application's message
 * loop. A constructor only turns the loading state on; FinishCreation ends it, after the loaded
 * steps and before the create handler, and calls the created hooks last. The main form is shared
 * state: TForm::event quits the loop when it closes, and RunApplication shows it before entering
 * the loop.
 */
#include "platform/ui/form.h"

#include "platform/ui/endsignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace platform {

namespace {
// Becomes null by itself when the form is destroyed, so readers get null instead of a dangling
// pointer.
QPointer<TForm> g_mainForm;
QString g_title;

struct CreatedHook {
    int id;
    std::function<void(QObject*)> hook;
};
// Built on first use, so a hook can be added even while other static objects are still being
// constructed.
std::vector<CreatedHook>& CreatedHooks() {
    static std::vector<CreatedHook> hooks;
    return hooks;
}
int g_nextHook = 1;

void RunCreatedHooks(QObject* root) {
    // A hook may add or remove hooks, or free the form.
    QPointer<QObject> guard(root);
    // Walks a copy, because a change to the vector would invalidate the loop. A hook added during
    // the run is first called for the next root; one removed during it may still be called for
    // this root.
    const std::vector<CreatedHook> hooks = CreatedHooks();
    for (const CreatedHook& h : hooks) {
        if (!guard) return;
        h.hook(root);
    }
}
}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    MarkAsForm(this);
    SetLoading(this, true);
    handle_ = AllocateHandle(this);
}

TForm::~TForm() {
    // The handle goes first: nothing posted from now on reaches a half-freed
    // form. Then what the form owns goes, newest first, while the form's
    // widgets still stand.
    ReleaseHandle(handle_);
    FreeComponents(this);
}

void TForm::OnMessage(unsigned msg, TMessageHandler handler) { SetMessageHandler(handle_, msg, std::move(handler)); }

void TForm::DefaultHandler(const TMessage& m) {
    if (m.Msg == WM_CLOSE) close();
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

bool TForm::event(QEvent* e) {
    // The base class goes first: it runs the close handler, which decides whether the event stays
    // accepted. A refused close therefore leaves the loop running.
    bool r = QWidget::event(e);
    if (e->type() == QEvent::Close && e->isAccepted() && g_mainForm == this) QCoreApplication::quit();
    return r;
}

TDataModule::TDataModule(QObject* parent) : QObject(parent) {
    MarkAsForm(this);
    SetLoading(this, true);
}

TDataModule::~TDataModule() { FreeComponents(this); }

void TDataModule::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void FinishCreation(QObject* root) {
    if (!root) return;
    auto* form = qobject_cast<TForm*>(root);
    auto* module = qobject_cast<TDataModule*>(root);
    // The flag is set before DoCreate runs, so a second call, even one made from inside the create
    // handler, ends here.
    if ((form && form->created_) || (module && module->created_)) return;
    RunLoadedStep(root);
    RunOwnLoadedStep(root);
    SetLoading(root, false);
    if (form) {
        form->created_ = true;
        form->DoCreate();
    } else if (module) {
        module->created_ = true;
        module->DoCreate();
    }
    if (form || module) RunCreatedHooks(root);
}

int AddFormCreatedHook(std::function<void(QObject* Form)> hook) {
    const int id = g_nextHook++;
    CreatedHooks().push_back({id, std::move(hook)});
    return id;
}

void RemoveFormCreatedHook(int id) {
    auto& v = CreatedHooks();
    v.erase(std::remove_if(v.begin(), v.end(), [id](const CreatedHook& h) { return h.id == id; }), v.end());
}

void SetApplicationMainForm(TForm* form) {
    g_mainForm = form;
    // Qt would otherwise quit when the last visible window closes, even if that is not the main
    // form. This takes effect only when the application object already exists.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->setQuitOnLastWindowClosed(false);
}

TForm* ApplicationMainForm() { return g_mainForm.data(); }

int RunApplication() {
    if (!QCoreApplication::instance()) return 1;
    // A signal to end that came while a nested loop ran (a dialog of the
    // start-up) ended that loop; it ends this one before it starts.
    if (EndSignals::Received()) return 0;
    if (TForm* f = g_mainForm.data(); f && !f->isVisible()) f->show();
    return QCoreApplication::exec();
}

void SetApplicationTitle(const QString& title) {
    g_title = title;
    if (QCoreApplication::instance()) QCoreApplication::setApplicationName(title);
}

QString ApplicationTitle() { return g_title; }

QList<TForm*> FindForms(const QString& className) {
    QList<TForm*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* f = qobject_cast<TForm*>(w);
        if (f && ClassName(f).compare(className, Qt::CaseInsensitive) == 0) out.append(f);
    }
    return out;
}

void ActivateForm(TForm* form) {
    if (!form || !form->isVisible()) return;
    // Clears the minimised bit alone, so a window that was maximised before comes back maximised.
    if (form->isMinimized()) form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->raise();
    form->activateWindow();
}

}  // namespace platform
