// What the tests of the ini-bound controls share: a widget application, the
// real settings store over a temporary installation with every write it is
// asked for recorded, and forms that are built as the program builds them.
#pragma once

#include "vcomp/settings/vIniReadOrder.h"

#include "platform/ui/component.h"
#include "platform/ui/form.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <memory>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace controlstest {

// Widgets need a QApplication; tests of this program that come first may
// already have made one.
inline bool EnsureWidgetApp() {
    static int argc = 1;
    static char arg0[] = "test_vcomp";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Records every write as "section|key=value" (the default read order only).
class SpyStore : public TIniReadOrder {
public:
    void WriteString(const QString& Order, const QString& Section, const QString& Key, const QString& Value) override {
        Writes << (Order.isEmpty() ? QString() : Order + "|") + Section + "|" + Key + "=" + Value;
        TIniReadOrder::WriteString(Order, Section, Key, Value);
    }
    QStringList Writes;
};

// A form whose native window can go and be made again, as when the form
// library rebuilds a form.
class TTestForm : public platform::TForm {
public:
    void DestroyWindow() { destroy(); }
    void CreateWindow() { create(); }
};

class ControlsTest : public ::testing::Test {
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
    void Put(const QString& section, const QString& key, const QString& value) {
        store->WriteString("", section, key, value);
        store->Writes.clear();
    }
    QString Stored(const QString& section, const QString& key) { return store->ReadString("", section, key, "<none>"); }
    // A form named FormTest under construction: what is made on it is built
    // by Finish, as the program's forms are.
    std::unique_ptr<TTestForm> NewForm(const QString& name = "FormTest") {
        auto form = std::make_unique<TTestForm>();
        platform::SetName(form.get(), name);
        platform::SetLoading(form.get(), true);
        return form;
    }
    static void Finish(platform::TForm* form) {
        platform::FinishCreation(form);
        platform::SetLoading(form, false);
    }

    std::unique_ptr<testfiles::TempInstallation> inst;
    TIniReadOrder* savedStore = nullptr;
    std::unique_ptr<SpyStore> store;
};

}  // namespace controlstest
