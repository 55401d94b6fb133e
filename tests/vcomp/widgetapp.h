// The widget application and the settings store that the component tests
// share.
#pragma once

#include "vcomp/settings/vIniReadOrder.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace vcomptest {

// Widgets need a QApplication; tests of this program that come first may
// already have made one.
inline bool EnsureWidgetApp() {
    static int argc = 1;
    static char arg0[] = "test_vcomp";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The Fusion style paints progress bars through Qt's thread pool, whose locks
// ThreadSanitizer cannot see in the uninstrumented Qt libraries; the Windows
// style paints on the calling thread.
inline void UsePaintingOnTheCallingThread() {
    static bool styled = false;
    if (!styled) QApplication::setStyle(QStringLiteral("Windows"));
    styled = true;
}

// Runs the event loop until done() or a generous time-out; false on the
// time-out.
template <class F>
bool ProcessUntil(F done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The real store over a temporary installation, with every write it is asked
// for recorded as "section|key=value" ("order|section|key=value" for another
// order than the default).
class SpyStore : public TIniReadOrder {
public:
    void WriteString(const QString& Order, const QString& Section, const QString& Key, const QString& Value) override {
        Writes << (Order.isEmpty() ? QString() : Order + "|") + Section + "|" + Key + "=" + Value;
        TIniReadOrder::WriteString(Order, Section, Key, Value);
    }
    QStringList Writes;
};

// A widget application and the spying store as the program's store, over a
// temporary installation; both are put back afterwards.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!EnsureWidgetApp()) GTEST_SKIP() << "the test program runs without a widget application";
        savedStore = GlobalReadOrder;
        inst = std::make_unique<testfiles::TempInstallation>("prog", "prog");
        SetWriteErrorQuestion([](const QString&) { return true; });
        store = std::make_unique<SpyStore>();
        UseProgramIniAsDefaultOrder(*store);
        GlobalReadOrder = store.get();
    }
    void TearDown() override {
        if (!inst) return;
        GlobalReadOrder = savedStore;
        store.reset();
        SetWriteErrorQuestion({});
        inst.reset();
    }
    QString Stored(const QString& section, const QString& key) {
        return store->ReadString(QString(), section, key, "<none>");
    }

    std::unique_ptr<testfiles::TempInstallation> inst;
    TIniReadOrder* savedStore = nullptr;
    std::unique_ptr<SpyStore> store;
};

class ComponentTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped()) return;
        UsePaintingOnTheCallingThread();
        // A test that fails inside a modal dialog would leave it waiting:
        // after a generous time every window is closed, which ends it.
        watchdog = std::make_unique<QTimer>();
        watchdog->setSingleShot(true);
        QObject::connect(watchdog.get(), &QTimer::timeout, [] {
            ADD_FAILURE() << "a dialog was still open; closed by the watchdog";
            for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        });
        watchdog->start(60000);
    }
    void TearDown() override {
        watchdog.reset();
        StoreTest::TearDown();
    }

    std::unique_ptr<QTimer> watchdog;
};

}  // namespace vcomptest
