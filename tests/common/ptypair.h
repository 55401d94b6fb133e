// A pseudo-terminal pair for the tests of serial lines: the port under test
// opens the slave side by its path; the test plays the far end on the master
// side (fd), which does not block.
#pragma once

#include "platform/kernel/kernel.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace testfiles {

class PtyPair {
public:
    PtyPair() {
        char name[256] = {};
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) return;
        path_ = QString::fromLocal8Bit(name);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    bool ok() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    int fd() const { return master_; }

    // Bytes to the port, all at once; false when they could not be written.
    bool Send(const QByteArray& bytes) const {
        return ::write(master_, bytes.constData(), bytes.size()) == bytes.size();
    }
    // What the port sent, waiting up to a generous limit for count bytes.
    QByteArray Receive(int count) const {
        QByteArray got;
        for (platform::Stopwatch sw; got.size() < count && sw.Seconds() < 10;) {
            char buf[256];
            const ssize_t n = ::read(master_, buf, std::min<size_t>(sizeof buf, size_t(count - got.size())));
            if (n > 0)
                got.append(buf, int(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the line stays up while the port closes and reopens
    QString path_;
};

}  // namespace testfiles
