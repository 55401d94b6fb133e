// Answers on the bus come from drives and from noise: whatever bytes come
// back, the master must answer with a verdict, and a value only from a sound
// answer that belongs to its request. The first bytes choose the operation;
// the rest is what the line gives back.
#include "vcomp/bus/vBusReport.h"
#include "vcomp/bus/vModbus.h"
#include "vcomp/bus/vModbusFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class BytePort : public TCom485 {
public:
    BytePort() : TCom485(QStringLiteral("Fuzz")) {}
    bool Opened() const override { return true; }
    bool Send(const QByteArray&, const QByteArray&) override { return true; }
    QByteArray Read(int n) override {
        QByteArray t = line.left(n);
        line.remove(0, t.size());
        return t;
    }
    QByteArray ReadUntil(const QByteArray& p) override {
        QByteArray seen;
        while (!line.isEmpty()) {
            seen += Read(1);
            if (seen.endsWith(p)) return p;
        }
        return seen.left(10);
    }
    QByteArray line;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetBusReportSink({[](const char*) { return true; }, [](const char*, const QString&) {}});
        return true;
    }();
    (void)quiet;
    if (size < 3) return 0;
    const int slave = data[0];
    const int op = data[1] & 3;
    const int reg = data[2];
    auto port = std::make_unique<BytePort>();
    BytePort* p = port.get();
    p->line = QByteArray(reinterpret_cast<const char*>(data + 3), int(size - 3));
    const QByteArray answer = p->line;
    TModbus bus(std::move(port), nullptr, {});
    QString err;
    int a = -1, b = -1;
    bool ok = false;
    int fn = kFnRead, count = 1;
    switch (op) {
    case 0:
        ok = bus.ReadReg(slave, reg, err, a);
        break;
    case 1:
        ok = bus.ReadReg2(slave, reg, err, a, b);
        count = 2;
        break;
    case 2:
        ok = bus.SetReg(slave, reg, 1234, err);
        fn = kFnWrite;
        break;
    default:
        ok = bus.SetReg2(slave, reg, 1, 2, err);
        fn = kFnWrite;
        count = 2;
        break;
    }
    if (ok != err.isEmpty()) std::abort();
    if (!ok && fn == kFnRead && (a != 0 || (count == 2 && b != 0))) std::abort();
    if (ok) {
        // A sound answer is exactly the request's answer, found in what came.
        const QByteArray got = bus.LastAnswer();
        if (!CrcSound(got) || uint8_t(got.at(0)) != uint8_t(slave) || !answer.contains(got)) std::abort();
        if (!CheckAnswer(got, slave, fn, reg, count, 0, 0).Ok) std::abort();
    }
    return 0;
}
