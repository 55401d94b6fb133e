// Forms and data modules: the roots that own a form's components.
//
// A form is built in code. Making one runs, in order: its constructor, which
// makes and configures its components; the loaded step of every component it
// owns, in creation order; the form's own loaded step; then its create
// handler. NewForm and CreateForm do those steps, so every form is made
// through one of them.
#pragma once

#include "platform/ui/component.h"
#include "platform/ui/messages.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace platform {

class TForm : public QWidget, public Component, public MessageReceiver {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Stays the same for the form's whole life.
    WindowHandle Handle() const { return handle_; }
    // This form's handler for message number msg (empty: none).
    void OnMessage(unsigned msg, TMessageHandler handler);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // The create handler; runs once, after the loaded step.
    TNotifyEvent OnCreate;
    bool Created() const { return created_; }

    // A posted WM_CLOSE closes the form.
    void DefaultHandler(const TMessage& m) override;

protected:
    // Runs OnCreate. A form class may do its own creation work here instead.
    virtual void DoCreate();
    bool event(QEvent* e) override;

private:
    friend void FinishCreation(QObject* root);

    // Called with every form and data module whose creation steps end from now
    // on, after its create handler (for whoever follows every form made, also
    // dialogs made on demand). Answers an id for RemoveFormCreatedHook.
    int AddFormCreatedHook(std::function<void(QObject* Form)> hook);
    void RemoveFormCreatedHook(int id);
    WindowHandle handle_ = 0;
    bool created_ = false;
};

// A non-visual root: owns components like a form, has no window.
class TDataModule : public QObject, public Component {
    Q_OBJECT

public:
    explicit TDataModule(QObject* parent = nullptr);
    ~TDataModule() override;

    TNotifyEvent OnCreate;
    bool Created() const { return created_; }

protected:
    virtual void DoCreate();

private:
    friend void FinishCreation(QObject* root);

    // Called with every form and data module whose creation steps end from now
    // on, after its create handler (for whoever follows every form made, also
    // dialogs made on demand). Answers an id for RemoveFormCreatedHook.
    int AddFormCreatedHook(std::function<void(QObject* Form)> hook);
    void RemoveFormCreatedHook(int id);
    bool created_ = false;
};

// The steps after a root's constructor: the loaded step of everything it owns,
// its own loaded step, then its create handler. Runs once per root.
void FinishCreation(QObject* root);

// Called with every form and data module whose creation steps end from now
// on, after its create handler (for whoever follows every form made, also
// dialogs made on demand). Answers an id for RemoveFormCreatedHook.
int AddFormCreatedHook(std::function<void(QObject* Form)> hook);
void RemoveFormCreatedHook(int id);

// Makes a form (or data module) owned by owner and runs its creation steps.
template <class T, class... Args>
T* NewForm(QObject* owner, Args&&... args) {
    T* f = new T(std::forward<Args>(args)...);
    SetOwner(f, owner);
    FinishCreation(f);
    return f;
}

// Makes a standing form once into its global: the global is set before the
// creation steps run (so they can reach the form through it) and cleared as
// soon as the form starts being freed. When the global is already set, that
// form is returned and nothing is made.
template <class T, class... Args>
T* CreateForm(T*& global, QObject* owner, Args&&... args) {
    if (global) return global;
    T* f = new T(std::forward<Args>(args)...);
    global = f;
    SetOnFree(f, [&global, f] {
        if (global == f) global = nullptr;
    });
    SetOwner(f, owner);
    FinishCreation(f);
    return f;
}

// The application's main form: closing it ends the message loop.
void SetApplicationMainForm(TForm* form);
TForm* ApplicationMainForm();

// Runs the message loop until the main form closes (or a signal to end comes,
// endsignals.h); the main form is shown first when it is not visible yet, as
// the form library does. Answers the loop's exit code.
int RunApplication();

// The application title (the program's name towards the desktop).
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// The top-level forms whose class name is className (ignoring case).
QList<TForm*> FindForms(const QString& className);
// Makes a form the active window: restored when minimised, raised, focused.
void ActivateForm(TForm* form);

}  // namespace platform
