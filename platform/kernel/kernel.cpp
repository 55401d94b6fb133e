#include "platform/kernel/kernel.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <thread>
#include <vector>

namespace platform {

// One blocked call of WaitForAny. It is put on the waiter list of every event
// it waits on; the first event that fires it writes its index and wakes it.
// Each node has its own condition variable, so a set wakes only the threads
// that wait on that event.
struct WaitNode {
    std::mutex m;
    std::condition_variable cv;
    int fired = -1;  // index in the caller's list; guarded by m

    // Called with the event's lock held. The node lives until its owner has
    // removed it from every event list, which needs that same lock, so the
    // notify after unlocking m still reaches a live node.
    bool Fire(int index) {
        {
            std::lock_guard<std::mutex> lk(m);
            if (fired >= 0) return false;
            fired = index;
        }
        cv.notify_one();
        return true;
    }
};

struct Event::Impl {
    Impl(ResetMode mode, bool initiallySet, std::string name) : mode(mode), name(std::move(name)), set(initiallySet) {}

    const ResetMode mode;
    const std::string name;
    mutable std::mutex m;
    bool set;                                        // guarded by m
    std::atomic<uint64_t> generation{0};             // written under m
    std::vector<std::pair<WaitNode*, int>> waiters;  // guarded by m, oldest first

    void BumpGeneration() {
        generation.store(generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // Fires every listed waiter (manual) or the oldest one that is still free
    // (automatic). Answers whether an automatic event found a taker.
    bool Release() {
        if (mode == ResetMode::Manual) {
            for (auto& [node, index] : waiters) node->Fire(index);
            return true;
        }
        for (auto& [node, index] : waiters)
            if (node->Fire(index)) return true;
        return false;
    }
};

struct WaitAccess {
    static Event::Impl& Of(Event* e) { return *e->d; }
};

namespace {

struct Registry {
    std::mutex m;
    std::map<std::string, std::weak_ptr<Event>> byName;
};

Registry& NamedEvents() {
    static Registry* registry = new Registry;  // outlives every static event
    return *registry;
}

}  // namespace

Event::Event(ResetMode mode, bool initiallySet, std::string name)
    : d(std::make_unique<Impl>(mode, initiallySet, std::move(name))) {}

Event::~Event() {
    if (d->name.empty()) return;
    Registry& r = NamedEvents();
    std::lock_guard<std::mutex> lk(r.m);
    auto it = r.byName.find(d->name);
    // A new event of the same name may already have replaced this one.
    if (it != r.byName.end() && it->second.expired()) r.byName.erase(it);
}

EventPtr Event::Create(ResetMode mode, bool initiallySet, const std::string& name) {
    if (name.empty()) return EventPtr(new Event(mode, initiallySet, {}));
    Registry& r = NamedEvents();
    std::lock_guard<std::mutex> lk(r.m);
    auto& slot = r.byName[name];
    if (EventPtr existing = slot.lock()) return existing;
    EventPtr e(new Event(mode, initiallySet, name));
    slot = e;
    return e;
}

EventPtr Event::Open(const std::string& name) {
    if (name.empty()) return nullptr;
    Registry& r = NamedEvents();
    std::lock_guard<std::mutex> lk(r.m);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.lock();
}

void Event::Set() {
    std::lock_guard<std::mutex> lk(d->m);
    d->BumpGeneration();
    if (d->mode == ResetMode::Manual) {
        d->set = true;
        d->Release();
    } else if (!d->Release()) {
        d->set = true;  // stays set until one waiter takes it
    }
}

void Event::Reset() {
    std::lock_guard<std::mutex> lk(d->m);
    d->set = false;
}

void Event::Pulse() {
    std::lock_guard<std::mutex> lk(d->m);
    d->BumpGeneration();
    d->Release();
    d->set = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->set;
}

uint64_t Event::Generation() const { return d->generation.load(std::memory_order_acquire); }
Event::ResetMode Event::Mode() const { return d->mode; }
const std::string& Event::Name() const { return d->name; }

int Event::WaiterCount() const {
    std::lock_guard<std::mutex> lk(d->m);
    int n = 0;
    for (const auto& w : d->waiters) {
        std::lock_guard<std::mutex> nl(w.first->m);
        n += w.first->fired < 0;
    }
    return n;
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitForAny(std::span<Event* const>(&self, 1), timeoutMs).signalled();
}

bool Event::WaitSince(uint64_t seenGeneration, uint32_t timeoutMs) {
    Event* self = this;
    return WaitForAny(std::span<Event* const>(&self, 1), timeoutMs, std::span<const uint64_t>(&seenGeneration, 1))
        .signalled();
}

WaitResult WaitForAny(std::span<Event* const> events, uint32_t timeoutMs, std::span<const uint64_t> seenGenerations) {
    WaitResult result;
    if (events.empty()) return result;
    if (!seenGenerations.empty() && seenGenerations.size() != events.size()) return result;
    for (Event* e : events)
        if (!e) return result;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    WaitNode node;
    size_t registered = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        auto& d = WaitAccess::Of(events[i]);
        std::lock_guard<std::mutex> lk(d.m);
        const bool signalled =
            d.set || (!seenGenerations.empty() && d.generation.load(std::memory_order_relaxed) != seenGenerations[i]);
        if (signalled) {
            // An automatic event is consumed only by the wait that answers it.
            if (node.Fire(static_cast<int>(i)) && d.mode == Event::ResetMode::Automatic) d.set = false;
            break;
        }
        d.waiters.emplace_back(&node, static_cast<int>(i));
        registered = i + 1;
    }

    {
        std::unique_lock<std::mutex> lk(node.m);
        if (timeoutMs == INFINITE)
            node.cv.wait(lk, [&] { return node.fired >= 0; });
        else
            node.cv.wait_until(lk, deadline, [&] { return node.fired >= 0; });
    }

    for (size_t i = 0; i < registered; ++i) {
        auto& d = WaitAccess::Of(events[i]);
        std::lock_guard<std::mutex> lk(d.m);
        std::erase_if(d.waiters, [&](const auto& w) { return w.first == &node; });
    }

    // Read after leaving every list: a firing that came between the time-out
    // and the removal is answered, so an automatic event is never swallowed.
    std::lock_guard<std::mutex> lk(node.m);
    if (node.fired >= 0) {
        result.kind = WaitResult::Signalled;
        result.index = node.fired;
    } else {
        result.kind = WaitResult::Timeout;
    }
    return result;
}

double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint64_t TickCountMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
