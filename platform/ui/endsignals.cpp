#include "platform/ui/endsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe lives as long as the process: a handler that runs while a watcher
// goes must never write to a descriptor that was closed and given to another
// file.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_writeFd{-1};
int g_readFd = -1;
std::atomic<int> g_received{0};

extern "C" void OnEndSignal(int signal) {
    const int savedErrno = errno;
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char b = static_cast<unsigned char>(signal);
        // A full pipe already holds a request to end.
        [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
    }
    errno = savedErrno;
}

bool MakePipe() {
    if (g_readFd >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_readFd = fds[0];
    g_writeFd.store(fds[1]);
    return true;
}

// The numbers waiting in the pipe; the last one, or 0 when none.
int Drain() {
    int last = 0;
    unsigned char buf[64];
    for (;;) {
        const ssize_t n = ::read(g_readFd, buf, sizeof buf);
        if (n > 0) {
            last = buf[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return last;
    }
}

}  // namespace

struct EndSignals::Impl {
    std::function<void(int)> onSignal;
    struct sigaction former[std::size(Watched)] = {};
    bool installed = false;
    QSocketNotifier* notifier = nullptr;
};

EndSignals::EndSignals(std::function<void(int signal)> onSignal) : d(std::make_unique<Impl>()) {
    d->onSignal = std::move(onSignal);
    g_received.store(0);
    if (!MakePipe()) {
        std::fprintf(stderr, "signals: no pipe for the end signals: %s\n", std::strerror(errno));
        return;
    }
    Drain();  // left from a watcher before this one
    d->notifier = new QSocketNotifier(qintptr(g_readFd), QSocketNotifier::Read);
    QObject::connect(d->notifier, &QSocketNotifier::activated, [this] {
        const int signal = Drain();
        if (!signal) return;
        g_received.store(signal);
        if (d->onSignal) d->onSignal(signal);
        // Not quit(): that asks every window to close and does nothing
        // outside the main loop; an end that was asked for ends every loop
        // of the thread, nested ones included.
        QCoreApplication::exit(0);
    });
    struct sigaction sa = {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    // Calls interrupted on other threads go on.
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Watched); ++i) sigaction(Watched[i], &sa, &d->former[i]);
    d->installed = true;
}

EndSignals::~EndSignals() {
    if (d->installed)
        for (size_t i = 0; i < std::size(Watched); ++i) sigaction(Watched[i], &d->former[i], nullptr);
    delete d->notifier;
    g_received.store(0);
}

int EndSignals::Received() { return g_received.load(); }

}  // namespace platform
