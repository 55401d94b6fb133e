// The widget application of the dialog and form tests.
#pragma once

#include <QApplication>

namespace formstest {

inline void EnsureApp() {
    static int argc = 1;
    static char arg0[] = "test_logic_forms";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        // Painted on the calling thread, which ThreadSanitizer can follow.
        QApplication::setStyle(QStringLiteral("Windows"));
    }
}

}  // namespace formstest
