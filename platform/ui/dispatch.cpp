// One queue to the user-interface thread carries both posted messages and
// posted work, so that everything one thread posts arrives in the order it
// was posted.
#include "platform/ui/messages.h"
#include "platform/ui/uithread.h"

#include "platform/kernel/report.h"
#include "platform/kernel/threadcontext.h"
#include "platform/ui/component.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

const QEvent::Type MessageEventType = QEvent::Type(QEvent::registerEventType());
const QEvent::Type WorkEventType = QEvent::Type(QEvent::registerEventType());

struct HandleEntry {
    QPointer<QObject> receiver;
    std::unordered_map<unsigned, std::shared_ptr<TMessageHandler>> handlers;
};

class Dispatcher;

// The handle table and the dispatcher pointer share one lock: a post checks
// the handle and queues while holding it (shared), so the dispatcher cannot go
// away under a post.
// Posts and deliveries only read the table and may run together; making and
// dropping handles and handlers writes it.
std::shared_mutex& TableLock() {
    static std::shared_mutex m;
    return m;
}
std::unordered_map<WindowHandle, HandleEntry>& Handles() {
    static std::unordered_map<WindowHandle, HandleEntry> h;
    return h;
}
Dispatcher* g_dispatcher = nullptr;
std::atomic<WindowHandle> g_lastHandle{0};

// Qt's event queue orders a post before its delivery, but through locks that
// the thread checkers cannot see when Qt is not built for them. Every post
// also bumps this counter (release) and every delivery reads it (acquire),
// which states the same order in the language's own terms.
std::atomic<std::uint64_t> g_posts{0};

class MessageEvent : public QEvent {
public:
    MessageEvent(WindowHandle h, TMessage m) : QEvent(MessageEventType), handle(h), msg(std::move(m)) {}
    WindowHandle handle;
    TMessage msg;
};

enum WorkState { Pending, Running, Done, Dropped, Cancelled };

struct Work {
    std::function<void()> fn;
    std::atomic<int> state{Pending};
    EventPtr done;  // null for work nobody waits for
    std::exception_ptr error;
};

class WorkEvent : public QEvent {
public:
    explicit WorkEvent(std::shared_ptr<Work> w) : QEvent(WorkEventType), work(std::move(w)) {}
    // An event deleted undelivered (the application ended) releases its waiter.
    ~WorkEvent() override {
        int expected = Pending;
        if (work->state.compare_exchange_strong(expected, Dropped) && work->done) work->done->Set();
    }
    std::shared_ptr<Work> work;
};

class Dispatcher : public QObject {
public:
    explicit Dispatcher(QObject* parent) : QObject(parent) {}
    ~Dispatcher() override {
        SetMainThreadQueue({});
        std::unique_lock g(TableLock());
        if (g_dispatcher == this) g_dispatcher = nullptr;
    }

protected:
    void customEvent(QEvent* e) override {
        (void)g_posts.load(std::memory_order_acquire);
        if (e->type() == MessageEventType)
            Deliver(*static_cast<MessageEvent*>(e));
        else if (e->type() == WorkEventType)
            Run(*static_cast<WorkEvent*>(e)->work);
    }

private:
    static void Deliver(const MessageEvent& e) {
        std::shared_ptr<TMessageHandler> handler;
        QPointer<QObject> receiver;
        {
            std::shared_lock g(TableLock());
            auto it = Handles().find(e.handle);
            if (it == Handles().end()) return;
            receiver = it->second.receiver;
            auto h = it->second.handlers.find(e.msg.Msg);
            if (h != it->second.handlers.end()) handler = h->second;
        }
        if (!receiver) return;
        // Taken before the handler runs: it may free its receiver.
        const QString receiverName = receiver->objectName();
        const QMetaObject* receiverClass = receiver->metaObject();
        try {
            if (handler) {
                (*handler)(e.msg);
            } else if (auto* r = dynamic_cast<MessageReceiver*>(receiver.data())) {
                r->DefaultHandler(e.msg);
            }
        } catch (...) {
            // A receiver without a name is told by its class.
            const QString to = receiverName.isEmpty() ? ClassNameOf(receiverClass) : receiverName;
            ReportCurrentException("message " + std::to_string(e.msg.Msg) + " to " + to.toStdString());
        }
    }

    static void Run(Work& w) {
        int expected = Pending;
        if (!w.state.compare_exchange_strong(expected, Running)) return;  // cancelled
        try {
            w.fn();
        } catch (...) {
            // A waiting caller gets the exception; work nobody waits for is
            // reported here.
            if (w.done)
                w.error = std::current_exception();
            else
                ReportCurrentException("work queued to the user-interface thread");
        }
        w.fn = nullptr;
        w.state.store(Done);
        if (w.done) w.done->Set();
    }
};

}  // namespace

// Made with every application object, on its thread, and freed with it.
void MakeDispatcher() {
    auto* d = new Dispatcher(QCoreApplication::instance());
    {
        std::unique_lock g(TableLock());
        g_dispatcher = d;
    }
    // Headless code (a worker that releases itself) reaches this thread
    // through the kernel's queue.
    SetMainThreadQueue([](std::function<void()> work) { return QueueOnUiThread(std::move(work)); });
}

namespace {

// Queues posted work, or a message while its receiver's handle lives.
bool Queue(QEvent* e) {
    std::shared_lock g(TableLock());
    bool refused = !g_dispatcher;
    if (!refused && e->type() == MessageEventType)
        refused = Handles().count(static_cast<MessageEvent*>(e)->handle) == 0;
    if (refused) {
        g.unlock();
        delete e;
        return false;
    }
    g_posts.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(g_dispatcher, e);
    return true;
}

}  // namespace

}  // namespace platform

static void ViloMakeDispatcher() { platform::MakeDispatcher(); }
Q_COREAPP_STARTUP_FUNCTION(ViloMakeDispatcher)

namespace platform {

WindowHandle AllocateHandle(QObject* receiver) {
    WindowHandle h = ++g_lastHandle;
    {
        std::unique_lock g(TableLock());
        Handles()[h].receiver = receiver;
    }
    // A receiver that is freed without giving its handle back takes it along,
    // so that posts to it answer false.
    if (receiver) QObject::connect(receiver, &QObject::destroyed, [h] { ReleaseHandle(h); });
    return h;
}

void ReleaseHandle(WindowHandle h) {
    // The handlers are freed outside the lock.
    std::unordered_map<unsigned, std::shared_ptr<TMessageHandler>> handlers;
    {
        std::unique_lock g(TableLock());
        auto it = Handles().find(h);
        if (it == Handles().end()) return;
        handlers = std::move(it->second.handlers);
        Handles().erase(it);
    }
}

bool IsWindowHandle(WindowHandle h) {
    std::shared_lock g(TableLock());
    return Handles().count(h) != 0;
}

QObject* HandleReceiver(WindowHandle h) {
    std::shared_lock g(TableLock());
    auto it = Handles().find(h);
    return it == Handles().end() ? nullptr : it->second.receiver.data();
}

void SetMessageHandler(WindowHandle h, unsigned msg, TMessageHandler handler) {
    std::shared_ptr<TMessageHandler> old;
    std::unique_lock g(TableLock());
    auto it = Handles().find(h);
    if (it == Handles().end()) return;
    auto& hs = it->second.handlers;
    auto cur = hs.find(msg);
    if (cur != hs.end()) old = std::move(cur->second);
    if (handler)
        hs[msg] = std::make_shared<TMessageHandler>(std::move(handler));
    else if (cur != hs.end())
        hs.erase(cur);
}

bool PostMessage(WindowHandle h, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
    return PostMessage(h, msg, wParam, lParam, std::any());
}

bool PostMessage(WindowHandle h, unsigned msg, std::intptr_t wParam, std::intptr_t lParam, std::any payload) {
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    m.Payload = std::move(payload);
    return Queue(new MessageEvent(h, std::move(m)));
}

bool IsUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

bool RunOnUiThread(std::function<void()> work, Event* stop) {
    if (!work) return false;
    if (!stop) stop = CurrentStopEvent();
    if (!QCoreApplication::instance()) return false;
    if (IsUiThread()) {
        work();
        return true;
    }
    if (stop && stop->IsSet()) return false;
    auto w = std::make_shared<Work>();
    w->fn = std::move(work);
    w->done = Event::Create(Event::ResetMode::Manual);
    if (!Queue(new WorkEvent(w))) return false;

    Event* events[2] = {w->done.get(), stop};
    WaitResult r = WaitForAny(std::span<Event* const>(events, stop ? 2 : 1), INFINITE);
    if (!r.signalled() || r.index != 0) {
        // Stopped (or the wait failed): take the work back unless it has started.
        int expected = Pending;
        if (w->state.compare_exchange_strong(expected, Cancelled)) return false;
        if (expected != Done) return false;
    }
    if (w->state.load() != Done) return false;
    // The caller takes the exception over: the user-interface thread, which
    // may drop the last share of the work later, never touches it again.
    if (w->error) std::rethrow_exception(std::exchange(w->error, nullptr));
    return true;
}

bool QueueOnUiThread(std::function<void()> work) {
    if (!work) return false;
    auto w = std::make_shared<Work>();
    w->fn = std::move(work);
    return Queue(new WorkEvent(std::move(w)));
}

}  // namespace platform
