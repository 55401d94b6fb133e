// Window handles and posted messages.
//
// Every form has a handle that stays the same for the form's whole life and
// is never given to another form during the process. PostMessage may be
// called from any thread; the message is delivered on the user-interface
// thread, in the order of posting, to the handler the receiving form has
// registered for that message number (the same number means different things
// to different forms). Posted work (uithread.h) travels in the same queue.
#pragma once

#include <QObject>

#include <any>
#include <cstdint>
#include <functional>

namespace platform {

using WindowHandle = std::intptr_t;  // 0: no window

inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_USER = 1024;

struct TMessage {
    unsigned Msg = 0;
    std::intptr_t WParam = 0;
    std::intptr_t LParam = 0;
    // An owned copy of what the sender would have passed by pointer (a text,
    // an object); empty for plain messages.
    std::any Payload;
};

using TMessageHandler = std::function<void(const TMessage&)>;

// A receiver may take the messages it has no handler for.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual void DefaultHandler(const TMessage& m) { (void)m; }
};

// Gives receiver a new handle. Called on the user-interface thread. The handle
// goes with the receiver at the latest.
WindowHandle AllocateHandle(QObject* receiver);
// The handle is gone: later posts answer false, queued messages are dropped.
void ReleaseHandle(WindowHandle h);
// True while the handle belongs to a living receiver. Any thread.
bool IsWindowHandle(WindowHandle h);
// The receiver of a handle; use it on the user-interface thread only.
QObject* HandleReceiver(WindowHandle h);
// The handler for message msg of that receiver; an empty handler removes it.
void SetMessageHandler(WindowHandle h, unsigned msg, TMessageHandler handler);

// Queues the message; false when the handle is gone (or there is no
// application to deliver it), and then nothing else happens.
bool PostMessage(WindowHandle h, unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
bool PostMessage(WindowHandle h, unsigned msg, std::intptr_t wParam, std::intptr_t lParam, std::any payload);

}  // namespace platform
