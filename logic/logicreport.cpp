/*
 * Keeps three replaceable callbacks behind one mutex and hands each text to the matching one, or
 * to a fallback while that one is empty. Setters and callers meet in Put and Get alone. Get
 * returns a copy made under the lock, and the callback runs after the lock is released, so a
 * handler may install handlers or report again without deadlocking.
 */
#include "logic/logicreport.h"

#include "platform/kernel/report.h"
#include "vcomp/errors/vCommError.h"
#include "vcomp/errors/vErrors.h"

#include <mutex>

namespace {

struct Handlers {
    std::mutex m;
    TLogicMessage message;
    TLogicQuestion question;
    TLogicMessage debug;
};

Handlers& H() {
    // Built on first use, so a handler can be installed during another file's static
    // initialisation.
    static Handlers h;
    return h;
}

template <class F>
F Get(F Handlers::*member) {
    std::lock_guard<std::mutex> lk(H().m);
    return H().*member;
}

template <class F>
void Put(F Handlers::*member, F f) {
    // Storing an empty function brings the fallback back.
    std::lock_guard<std::mutex> lk(H().m);
    H().*member = std::move(f);
}

}  // namespace

void SetLogicMessageHandler(TLogicMessage Handler) { Put(&Handlers::message, std::move(Handler)); }
void SetLogicQuestionHandler(TLogicQuestion Handler) { Put(&Handlers::question, std::move(Handler)); }
void SetProgramDebugLog(TLogicMessage Handler) { Put(&Handlers::debug, std::move(Handler)); }

void ShowLogicMessage(const QString& Text) {
    if (auto f = Get(&Handlers::message))
        f(Text);
    else
        platform::ReportError("logic programs", Text.toStdString());
}

bool AskLogicQuestion(const QString& Text) {
    auto f = Get(&Handlers::question);
    return f ? f(Text) : false;
}

TCommError* ErrorKindPd = nullptr;

void RegisterLogicChannels() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterErrorKind(ErrorKindPd, QStringLiteral("pd"), QStringLiteral("Program debug"), false, false, false);
    });
}

void LogProgramDebug(const QString& Text) {
    if (auto f = Get(&Handlers::debug)) {
        f(Text);
        return;
    }
    RegisterLogicChannels();
    if (ErrorKindPd && ErrorKindPd->Active()) ErrorKindPd->Report(Text);
}
