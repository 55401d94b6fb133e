// Reports from many threads at once reach the error log whole, once each and
// in each thread's order.
#include "vcomp/errors/vErrors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

void FixedHeader(QString& S) { S = QStringLiteral("H"); }

}  // namespace

TEST(ErrorThreads, EveryLineOfEightThreadsIsInTheLogOnceWholeAndInOrder) {
    constexpr int Threads = 8;
    constexpr int PerThread = 10000;
    QTemporaryDir tmp;
    const QString log = tmp.path() + "/errorlog.txt";
    {
        // Room for every line: this test is about lines torn, lost or doubled
        // by the threads, not about the bound, which has a test of its own.
        TErrorChannels errors(log, Threads * PerThread);
        errors.ReadStoredSwitch = {};
        errors.SetHeader(FixedHeader);
        TCommError* kind = nullptr;
        errors.AddKind(kind, "th", "Threads", true, false, true);

        // The drain runs on a thread of its own, woken as the window would be.
        std::mutex m;
        std::condition_variable cv;
        bool due = false, done = false;
        errors.SetWake([&] {
            std::lock_guard g(m);
            due = true;
            cv.notify_one();
        });
        std::thread drainer([&] {
            std::unique_lock g(m);
            while (!done) {
                cv.wait(g, [&] { return due || done; });
                due = false;
                g.unlock();
                errors.Drain();
                g.lock();
            }
        });
        std::atomic<int> ready{0};
        std::vector<std::thread> reporters;
        for (int t = 0; t < Threads; ++t) {
            reporters.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < Threads) std::this_thread::yield();
                for (int i = 0; i < PerThread; ++i) kind->Report(QStringLiteral("%1 %2").arg(t).arg(i));
            });
        }
        for (auto& r : reporters) r.join();
        {
            std::lock_guard g(m);
            done = true;
            cv.notify_one();
        }
        drainer.join();
        errors.Drain();
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    std::vector<int> next(Threads, 0);
    int count = 0;
    for (const QByteArray& raw : lines) {
        if (raw.isEmpty()) continue;
        ASSERT_TRUE(raw.endsWith('\r')) << raw.toStdString();
        const QList<QByteArray> parts = raw.chopped(1).split('\t');
        ASSERT_EQ(parts.size(), 3) << raw.toStdString();
        ASSERT_EQ(parts[0], "H");
        ASSERT_EQ(parts[1], "th");
        const QList<QByteArray> words = parts[2].split(' ');
        ASSERT_EQ(words.size(), 2) << raw.toStdString();
        const int t = words[0].toInt(), i = words[1].toInt();
        ASSERT_TRUE(t >= 0 && t < Threads) << raw.toStdString();
        ASSERT_EQ(i, next[t]) << "thread " << t << ": a line lost, doubled or out of order";
        ++next[t];
        ++count;
    }
    EXPECT_EQ(count, Threads * PerThread);
}
