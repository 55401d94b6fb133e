// Errors caught at a boundary: an exception out of an event handler, a timer,
// a posted message, queued work or a worker's run ends that one piece of work,
// is reported here with where it happened, and the program goes on.
//
// The reporter is replaceable: stderr by default; the program adds its log
// file, and the error window's channel takes over once it exists. Reporting
// is safe from any thread and never throws.
#pragma once

#include <functional>
#include <string>

namespace platform {

// context names the piece of work ("timer Timer1 of FormIO", "message 1124
// to FormV3700"); text is what went wrong.
using ErrorReporter = std::function<void(const std::string& context, const std::string& text)>;

// Installs a reporter and answers the one it replaces; an empty one restores
// the default.
ErrorReporter SetErrorReporter(ErrorReporter reporter);
void ReportError(const std::string& context, const std::string& text);
// Call inside a catch block: reports the exception in flight, its what() text
// where it has one.
void ReportCurrentException(const std::string& context);

}  // namespace platform
