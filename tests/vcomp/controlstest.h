// What the tests of the ini-bound controls share: a widget application, the
// real settings store over a temporary installation with every write it is
// asked for recorded, and forms that are built as the program builds them.
#pragma once

#include "vcomp/settings/vIniReadOrder.h"

#include "platform/ui/component.h"
#include "platform/ui/form.h"

#include "tests/common/testfiles.h"
#include "tests/vcomp/widgetapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <memory>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace controlstest {

using vcomptest::EnsureWidgetApp;
using vcomptest::SpyStore;

// A form whose native window can go and be made again, as when the form
// library rebuilds a form.
class TTestForm : public platform::TForm {
public:
    void DestroyWindow() { destroy(); }
    void CreateWindow() { create(); }
};

class ControlsTest : public vcomptest::StoreTest {
protected:
    void Put(const QString& section, const QString& key, const QString& value) {
        store->WriteString("", section, key, value);
        store->Writes.clear();
    }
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
};

}  // namespace controlstest
