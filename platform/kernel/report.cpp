/*
 * Passes error texts to one replaceable, process-wide reporter, and to stderr when none is
 * installed or the installed one throws.
 */
#include "platform/kernel/report.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace platform {

namespace {

std::mutex g_lock;
ErrorReporter g_reporter;

void ToStderr(const std::string& context, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", context.c_str(), text.c_str());
}

}  // namespace

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    std::lock_guard g(g_lock);
    ErrorReporter old = std::move(g_reporter);
    g_reporter = std::move(reporter);
    return old;
}

void ReportError(const std::string& context, const std::string& text) {
    ErrorReporter reporter;
    {
        // The copy is called after g_lock is released, so a reporter may itself report or install
        // another one without deadlock.
        std::lock_guard g(g_lock);
        reporter = g_reporter;
    }
    try {
        if (reporter)
            reporter(context, text);
        else
            ToStderr(context, text);
    } catch (...) {
        // A reporter that fails must not take the program down with it.
        ToStderr(context, text);
    }
}

void ReportCurrentException(const std::string& context) {
    std::string text = "unknown exception";
    try {
        // Rethrows the exception being handled to learn its type; with none in flight this would
        // call std::terminate.
        throw;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {}
    ReportError(context, text);
}

}  // namespace platform
