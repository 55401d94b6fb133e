/*
 * Collects changed ini documents and has one background thread save them once a delay has passed,
 * so callers do not wait for the disk. Schedule puts a document into pending_ with a due time; Run
 * takes it out when that time comes and calls FlushBehind with lock_ released. FlushAll empties
 * the same map at once, on the calling thread, together with the failed documents kept in
 * unsaved_. lock_ guards the lists and flags, and busy_ marks work that has left a list but is not
 * finished.
 */
#include "platform/ini/writebehind.h"

#include "platform/ini/inidocument.h"
#include "platform/ini/inifile.h"
#include "platform/text/atomicfile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace detail {

namespace {

using Clock = std::chrono::steady_clock;

class Flusher {
public:
    // Setting stop_ under lock_ means Run either sees it in its loop test or is already waiting
    // and gets the notify. The join comes before FlushAll, so what Run left in pending_ is flushed
    // here with no background write beside it.
    ~Flusher() {
        {
            std::lock_guard g(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        // What is still unsaved at the end of the process gets its last try.
        (void)FlushAll();
    }

    void Schedule(std::shared_ptr<IniDocument> doc) {
        std::lock_guard g(lock_);
        Pending& p = pending_[doc.get()];
        // Only the first call sets the due time. With a delay of 500 ms, calls at 0 and 400 ms
        // give one flush at about 500 ms, so steady changes cannot put the write off for ever.
        if (!p.doc) {
            p.doc = std::move(doc);
            p.due = Clock::now() + std::chrono::milliseconds(delayMs_);
        }
        if (stop_) return;  // the destructor's FlushAll takes it
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        wake_.notify_one();
    }

    void RemoveStale(const QString& path) {
        std::lock_guard g(lock_);
        // FlushAll does not look at stale_, so a path added after the stop would never be handled.
        if (stop_) return;
        stale_.push_back(path);
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        wake_.notify_one();
    }

    void KeepUnsaved(std::shared_ptr<IniDocument> doc) {
        std::lock_guard g(lock_);
        unsaved_[doc.get()] = std::move(doc);
    }

    void Saved(const std::shared_ptr<IniDocument>& doc) {
        std::lock_guard g(lock_);
        unsaved_.erase(doc.get());
    }

    QStringList FlushAll() {
        std::vector<std::shared_ptr<IniDocument>> docs;
        {
            std::unique_lock lk(lock_);
            // A background write in progress ends first, so that afterwards
            // every change made before this call is on the disk or failed.
            idle_.wait(lk, [&] { return busy_ == 0; });
            for (auto& [key, p] : pending_) docs.push_back(std::move(p.doc));
            pending_.clear();
            // A document can be in both maps; the search keeps it from being flushed twice.
            for (auto& [key, d] : unsaved_)
                if (std::find(docs.begin(), docs.end(), d) == docs.end()) docs.push_back(d);
            unsaved_.clear();
        }
        QStringList errors;
        // The flushes run without lock_, which is not recursive, so Schedule, KeepUnsaved and
        // Saved can be entered meanwhile.
        for (const auto& d : docs) {
            QString error;
            if (!d->Flush(&error)) errors << error;
        }
        return errors;
    }

    // False means the time ran out first. Documents in unsaved_ are not counted, so true does not
    // say that every write succeeded.
    bool WaitIdle(int timeoutMs) {
        std::unique_lock lk(lock_);
        return idle_.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                              [&] { return pending_.empty() && stale_.empty() && busy_ == 0; });
    }

    void SetDelay(int ms) {
        {
            std::lock_guard g(lock_);
            delayMs_ = ms < 0 ? 0 : ms;
            // A shorter delay holds back nothing longer than itself.
            const Clock::time_point latest = Clock::now() + std::chrono::milliseconds(delayMs_);
            // A due time only ever moves closer: with 800 ms left, a new delay of 200 cuts it to
            // 200, while 2000 leaves it at 800.
            for (auto& [key, p] : pending_) p.due = std::min(p.due, latest);
        }
        // Run may be sleeping until the old due time and has to work out the new one.
        wake_.notify_all();
    }

private:
    struct Pending {
        std::shared_ptr<IniDocument> doc;
        Clock::time_point due;
    };

    void Run() {
        std::unique_lock lk(lock_);
        while (!stop_) {
            if (!stale_.empty()) {
                const std::vector<QString> paths = std::exchange(stale_, {});
                ++busy_;
                lk.unlock();
                for (const QString& p : paths) RemoveStaleTemporaries(p);
                lk.lock();
                --busy_;
                idle_.notify_all();
                continue;
            }
            if (pending_.empty()) {
                // No predicate is needed: after any wake, a spurious one too, the loop tests stop_
                // and both lists again under lock_.
                wake_.wait(lk);
                continue;
            }
            Clock::time_point first = Clock::time_point::max();
            for (const auto& [key, p] : pending_) first = std::min(first, p.due);
            if (Clock::now() < first) {
                wake_.wait_until(lk, first);
                continue;
            }
            std::vector<std::shared_ptr<IniDocument>> due;
            const Clock::time_point now = Clock::now();
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (it->second.due <= now) {
                    due.push_back(std::move(it->second.doc));
                    it = pending_.erase(it);
                } else {
                    ++it;
                }
            }
            // Raised before unlocking, so a waiter on idle_ does not take the emptied pending_ for
            // finished work.
            ++busy_;
            lk.unlock();
            for (const auto& d : due) d->FlushBehind();
            // Drops these references before lock_ is taken again, so a document whose last owner
            // this is gets destroyed outside the lock.
            due.clear();
            lk.lock();
            --busy_;
            idle_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // The raw pointer is only a key; the shared_ptr in the entry keeps the document alive, so its
    // address cannot be reused by another one meanwhile.
    std::map<IniDocument*, Pending> pending_;
    std::map<IniDocument*, std::shared_ptr<IniDocument>> unsaved_;
    std::vector<QString> stale_;  // files whose leftover temporary files are to go
    int busy_ = 0;
    int delayMs_ = kIniWriteBehindDelayMs;
    bool stop_ = false;
    std::thread thread_;
};

// Built at the first call and destroyed at normal process exit, which is what triggers the last
// flush.
Flusher& TheFlusher() {
    static Flusher f;
    return f;
}

}  // namespace

void ScheduleWriteBehind(std::shared_ptr<IniDocument> doc) { TheFlusher().Schedule(std::move(doc)); }

void RemoveStaleInBackground(const QString& path) { TheFlusher().RemoveStale(path); }

void WriteBehindKeepUnsaved(std::shared_ptr<IniDocument> doc) { TheFlusher().KeepUnsaved(std::move(doc)); }

void WriteBehindSaved(const std::shared_ptr<IniDocument>& doc) { TheFlusher().Saved(doc); }

}  // namespace detail

QStringList FlushIniFiles() { return detail::TheFlusher().FlushAll(); }

bool WaitForIniWriteBehind(int timeoutMs) { return detail::TheFlusher().WaitIdle(timeoutMs); }

void SetIniWriteBehindDelay(int ms) { detail::TheFlusher().SetDelay(ms); }

}  // namespace platform
