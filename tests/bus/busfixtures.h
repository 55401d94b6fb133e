// Peers for the bus tests and the benchmark: pseudo-terminal pairs, a
// libmodbus RTU slave on one of them, and a relay between two pairs that
// passes requests to the slave and can spoil its answers.
#pragma once

#include "tests/common/ptypair.h"

#include <modbus/modbus.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace busfixtures {

using testfiles::PtyPair;

// A libmodbus RTU slave answering holding registers 0..99 of one address.
class LibmodbusSlave {
public:
    // Each failed step returns early with connected_ still false, so ok() turns false and no
    // thread is started. The destructor copes with each of these half-made states.
    LibmodbusSlave(const QString& device, int address) {
        ctx_ = modbus_new_rtu(device.toLocal8Bit().constData(), 9600, 'N', 8, 1);
        if (!ctx_) return;
        modbus_set_slave(ctx_, address);
        // After 50 ms without a request modbus_receive gives up and Run looks at stop_ again; on a
        // quiet line it would otherwise block and the join in the destructor would hang.
        modbus_set_indication_timeout(ctx_, 0, 50000);  // to look at the stop
        map_ = modbus_mapping_new(0, 0, 100, 0);
        if (modbus_connect(ctx_) != 0) return;
        connected_ = true;
        thread_ = std::thread([this] { Run(); });
    }
    // The thread must have ended before anything is freed, because Run uses ctx_ and map_ until
    // its last pass.
    ~LibmodbusSlave() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
        if (map_) modbus_mapping_free(map_);
    }
    bool ok() const { return connected_ && map_; }
    // The index is not checked; callers keep to 0..99. The lock keeps the read apart from a reply
    // that is just changing the registers.
    uint16_t reg(int i) {
        std::lock_guard g(lock_);
        return map_->tab_registers[i];
    }
    void setReg(int i, uint16_t v) {
        std::lock_guard g(lock_);
        map_->tab_registers[i] = v;
    }

private:
    // Waits for a request without the lock, so reg and setReg are not held up on a quiet line;
    // only the reply, which reads or writes the registers, is made under it. A timeout, an error
    // or a frame for another address gives rc <= 0 and is passed over.
    void Run() {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop_) {
            const int rc = modbus_receive(ctx_, query);
            if (rc <= 0) continue;
            std::lock_guard g(lock_);
            modbus_reply(ctx_, query, rc, map_);
        }
    }
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::thread thread_;
};

// The Modbus CRC-16, bit by bit with the reflected polynomial. For 01 03 00 00 00 01 it gives
// 0x0a84, which WithCrc appends low byte first as 84 0a.
inline uint16_t Crc(const QByteArray& b) {
    uint16_t crc = 0xffff;
    for (char c : b) {
        crc ^= uint8_t(c);
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}
inline QByteArray WithCrc(QByteArray b) {
    const uint16_t c = Crc(b);
    b.append(char(c & 0xff));
    b.append(char(c >> 8));
    return b;
}

// Requests from the master's pair go to the slave's pair; the answers come
// back as the fault says.
enum class Fault { None, NoiseBefore, FlipCrc, Drop, CutShort, Exception, OtherSlave, WrongEcho };

class Relay {
public:
    Relay(int masterSide, int slaveSide) : a_(masterSide), b_(slaveSide), thread_([this] { Run(); }) {}
    ~Relay() {
        stop_ = true;
        thread_.join();
    }
    // Spoil reads the fault when an answer is complete, so a change applies from the next
    // completed answer on.
    void setFault(Fault f) { fault_ = f; }
    int requests() const { return requests_.load(); }

private:
    // Answers 0 while the length cannot be told yet. A write (function 16) has seven bytes up to
    // its byte count, then the data and two CRC bytes: one register gives 9 + 2 = 11. Other
    // requests are taken as 8 bytes.
    static int RequestLength(const QByteArray& r) {
        if (r.size() < 2) return 0;
        if (uint8_t(r[1]) == 16) return r.size() < 7 ? 0 : 9 + uint8_t(r[6]);
        return 8;
    }
    // An exception is 5 bytes whatever was asked, so its high bit is tested before the request's
    // function. A read of one register has byte count 2 and so 5 + 2 = 7 bytes.
    static int AnswerLength(const QByteArray& req, const QByteArray& ans) {
        if (ans.size() < 2) return 0;
        if (uint8_t(ans[1]) & 0x80) return 5;
        if (uint8_t(req[1]) == 16) return 8;
        return ans.size() < 3 ? 0 : 5 + uint8_t(ans[2]);
    }
    // A write may take only part of the bytes or none; the loop goes on from done after waiting up
    // to 10 ms for room.
    static void Put(int fd, const QByteArray& b) {
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n = ::write(fd, b.constData() + done, size_t(b.size() - done));
            if (n > 0)
                done += n;
            else {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
    }
    // Takes a whole answer with its CRC. The faults that change content compute the CRC anew, so
    // the master must notice the content itself and not a broken checksum.
    QByteArray Spoil(const QByteArray& req, QByteArray ans) const {
        switch (fault_.load()) {
        case Fault::None:
            return ans;
        case Fault::NoiseBefore:
            return QByteArray(1, char(0xff)) + ans;
        case Fault::FlipCrc:
            ans[ans.size() - 1] = char(ans[ans.size() - 1] ^ 0x01);
            return ans;
        case Fault::Drop:
            return {};
        case Fault::CutShort:
            return ans.left(ans.size() - 2);
        case Fault::Exception:
            return WithCrc(QByteArray() + req[0] + char(uint8_t(req[1]) | 0x80) + char(34));
        case Fault::OtherSlave:
            ans[0] = char(uint8_t(ans[0]) + 1);
            return WithCrc(ans.left(ans.size() - 2));
        case Fault::WrongEcho:  // a write's register, a read's byte count
            // Register 1 comes back as 2, or byte count 2 as 4; the frame keeps its length.
            if (uint8_t(req[1]) == 16)
                ans[3] = char(ans[3] + 1);
            else
                ans[2] = char(ans[2] + 2);
            return WithCrc(ans.left(ans.size() - 2));
        }
        return ans;
    }
    // One thread serves both directions and wakes at least every 20 ms to look at stop_. Bytes are
    // gathered until the length functions call the frame complete, since a read can return any
    // part of it.
    void Run() {
        QByteArray req, ans, pending;
        while (!stop_) {
            pollfd p[2] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            char buf[512];
            if (p[0].revents & POLLIN) {
                const ssize_t n = ::read(a_, buf, sizeof buf);
                if (n > 0) req.append(buf, int(n));
                const int len = RequestLength(req);
                if (len && req.size() >= len) {
                    pending = req.left(len);
                    req.remove(0, len);
                    // Remains of an earlier answer must not become the start of the answer to this
                    // request.
                    ans.clear();
                    ++requests_;
                    Put(b_, pending);
                }
            }
            if (p[1].revents & POLLIN) {
                const ssize_t n = ::read(b_, buf, sizeof buf);
                if (n > 0) ans.append(buf, int(n));
                const int len = AnswerLength(pending, ans);
                if (len && ans.size() >= len) {
                    const QByteArray out = Spoil(pending, ans.left(len));
                    ans.clear();
                    if (!out.isEmpty()) Put(a_, out);
                }
            }
        }
    }
    int a_, b_;
    std::atomic<bool> stop_{false};
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<int> requests_{0};
    // Declared last because the thread starts in the initializer list and uses the members above
    // at once.
    std::thread thread_;
};

}  // namespace busfixtures
