// An exception out of a handler ends that piece of work only: it is reported
// with where it happened and the program goes on.
#include "platform/kernel/report.h"
#include "platform/ui/application.h"
#include "platform/ui/component.h"
#include "platform/ui/form.h"
#include "platform/ui/messages.h"
#include "platform/ui/timer.h"
#include "platform/ui/uithread.h"
#include "uitest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Takes the reports while it lives; the reporter before it comes back after.
class CapturedReports {
public:
    // The reporter captures this, so the object has to stay in place until the destructor puts
    // former_ back.
    CapturedReports() {
        former_ = SetErrorReporter([this](const std::string& context, const std::string& text) {
            // Reports are read on the test's thread, and this lock lets the reporter be called
            // from another one meanwhile.
            std::lock_guard g(lock_);
            reports_.push_back(context + ": " + text);
        });
    }
    ~CapturedReports() { SetErrorReporter(former_); }
    // The list is copied under the lock, so a caller can compare or index its result while new
    // reports come in.
    std::vector<std::string> Reports() const {
        std::lock_guard g(lock_);
        return reports_;
    }
    size_t Count() const { return Reports().size(); }

private:
    mutable std::mutex lock_;
    std::vector<std::string> reports_;
    ErrorReporter former_;
};

// An object whose own event handler throws.
class Thrower : public QObject {
    Q_OBJECT

protected:
    // Only QEvent::User throws; other events take the normal QObject path, so one posted User
    // event makes exactly one exception.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("no paper");
        return QObject::event(e);
    }
};

// One that frees itself before it throws.
class SelfFreeingThrower : public QObject {
    Q_OBJECT

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        // Nothing of the object is touched after this. The throw uses only a literal, so the
        // exception leaves a handler whose receiver no longer exists.
        delete this;
        throw std::runtime_error("freed itself");
    }
};

TEST(Boundary, AThrowingHandlerIsReportedWithItsContextAndTheLoopGoesOn) {
    CapturedReports captured;
    TForm* form = NewForm<TForm>(QCoreApplication::instance());
    SetName(form, "FormIO");
    auto* timer = NewComponent<TTimer>(form, "Timer1");
    Thrower thrower;
    SetName(&thrower, "thrower1");

    struct Case {
        const char* what;
        std::function<void()> arrange;  // makes the handler throw once
        std::string report;
    };
    // The rows differ in the route by which the throwing code is reached, and the context part of
    // the expected report differs with it. The work queued by the second thread is already in the
    // queue when the row's arrange returns, because the thread is joined there.
    const std::vector<Case> cases = {
        {"timer",
         [&] {
             timer->SetInterval(1);
             // The timer is stopped before the throw. With an interval of 1 ms it would otherwise
             // fire again during later rows, add reports of its own and break the final count.
             timer->SetOnTimer([timer](QObject*) {
                 timer->SetEnabled(false);
                 throw std::runtime_error("sheet jam");
             });
         },
         "timer Timer1 of FormIO: sheet jam"},
        {"posted message",
         [&] {
             form->OnMessage(1124, [](const TMessage&) { throw std::out_of_range("row 7"); });
             PostMessage(form->Handle(), 1124);
         },
         "message 1124 to FormIO: row 7"},
        {"queued work from another thread",
         [] { std::thread([] { QueueOnUiThread([] { throw std::runtime_error("no such table"); }); }).join(); },
         "work queued to the user-interface thread: no such table"},
        {"event handler", [&] { QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User)); },
         "event User to Thrower/thrower1: no paper"},
        {"Qt's own queued call",
         [] {
             // The queued call reaches the application object as a MetaCall event. The thrown int
             // is not a std::exception and has no what(), hence the text "unknown exception".
             QMetaObject::invokeMethod(
                 QCoreApplication::instance(), [] { throw 42; }, Qt::QueuedConnection);
         },
         "event MetaCall to TApplication: unknown exception"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Waiting for the count to grow past this value ties the last report to this row; the
        // ASSERT below also keeps back() from being called on an empty list.
        const size_t before = captured.Count();
        c.arrange();
        ASSERT_TRUE(ProcessUntil([&] { return captured.Count() > before; }));
        EXPECT_EQ(captured.Reports().back(), c.report);
        // The loop goes on: a later message still arrives.
        bool arrived = false;
        form->OnMessage(1200, [&](const TMessage&) { arrived = true; });
        ASSERT_TRUE(PostMessage(form->Handle(), 1200));
        ASSERT_TRUE(ProcessUntil([&] { return arrived; }));
    }
    // Five rows give five reports: no throw is reported twice, and the ordinary 1200 messages add
    // none.
    EXPECT_EQ(captured.Count(), cases.size());
    Free(form);
}

TEST(Boundary, TheMessageLoopItselfGoesOnAfterEveryThrow) {
    CapturedReports captured;
    TForm* form = NewForm<TForm>(nullptr);
    SetName(form, "FormV3700");
    form->OnMessage(1300, [](const TMessage&) { throw std::runtime_error("first"); });
    form->OnMessage(1301, [](const TMessage&) { QCoreApplication::exit(7); });
    // Reports come in the order of queuing, not of the texts: this work is queued before message
    // 1300, so "second" is expected ahead of "first".
    QueueOnUiThread([] { throw std::runtime_error("second"); });
    PostMessage(form->Handle(), 1300);
    // Message 1301 is posted last, so exec() can return 7 only if the same loop survived both
    // throws before it.
    PostMessage(form->Handle(), 1301);
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_EQ(captured.Reports(), (std::vector<std::string>{"work queued to the user-interface thread: second",
                                                            "message 1300 to FormV3700: first"}));
    delete form;
}

// The three blocks share one capture, so they wait for totals of 1, 2 and 3 reports.
TEST(Boundary, AHandlerThatFreesItsReceiverAndThrowsIsStillNamed) {
    CapturedReports captured;
    {
        TForm* form = NewForm<TForm>(nullptr);
        SetName(form, "FormProg");
        QPointer<TForm> alive = form;
        // The form is gone when the exception leaves the handler, so the name in the report cannot
        // be read from it at that point.
        form->OnMessage(1400, [form](const TMessage&) {
            delete form;
            throw std::runtime_error("gone");
        });
        PostMessage(form->Handle(), 1400);
        ASSERT_TRUE(ProcessUntil([&] { return captured.Count() == 1; }));
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(captured.Reports().back(), "message 1400 to FormProg: gone");
    }
    {
        auto* owner = NewForm<TForm>(nullptr);
        SetName(owner, "FormIO");
        auto* timer = NewComponent<TTimer>(owner, "Timer2");
        timer->SetInterval(1);
        timer->SetOnTimer([timer](QObject*) {
            Free(timer);
            throw std::runtime_error("freed");
        });
        ASSERT_TRUE(ProcessUntil([&] { return captured.Count() == 2; }));
        EXPECT_EQ(captured.Reports().back(), "timer Timer2 of FormIO: freed");
        // The timer left its owner when its handler freed it, so deleting the owner does not free
        // it again.
        delete owner;
    }
    {
        auto* thrower = new SelfFreeingThrower;
        SetName(thrower, "thrower2");
        QCoreApplication::postEvent(thrower, new QEvent(QEvent::User));
        ASSERT_TRUE(ProcessUntil([&] { return captured.Count() == 3; }));
        // For a plain event, the class name is still reported after the receiver is freed, but
        // "(freed)" stands in place of the object name "thrower2".
        EXPECT_EQ(captured.Reports().back(), "event User to SelfFreeingThrower/(freed): freed itself");
    }
}

TEST(Boundary, AWaitingCallerGetsTheExceptionAndNothingIsReported) {
    CapturedReports captured;
    std::atomic<bool> finished{false};
    // A plain string is enough: the worker writes it before it ends, and the test reads it only
    // after join().
    std::string caught;
    std::thread worker([&] {
        try {
            RunOnUiThread([] { throw std::runtime_error("no such program"); });
        } catch (const std::exception& e) {
            caught = e.what();
        }
        finished = true;
    });
    // Events must be processed before the join. The worker waits in RunOnUiThread for this thread
    // to run its work, so joining first would leave both waiting for each other.
    ASSERT_TRUE(ProcessUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(caught, "no such program");
    EXPECT_EQ(captured.Count(), 0u);
}

}  // namespace

#include "boundary_test.moc"
