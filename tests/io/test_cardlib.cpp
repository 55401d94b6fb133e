/*
 * Checks how the driver table is filled from a card library, using fakes that are complete or lack
 * an entry. The fixture loads and resets a fake, then starts an installation that points at the
 * same directory, so the test's handle and the program share one library state. Inputs are set
 * through that handle and read back through IoDriver. For an entry the library lacks, the
 * simulated provider's function stays in the table.
 */
#include "fakelibs.h"

#include "platform/kernel/worker.h"

#include <future>
#include <thread>

using fakelibs::Fake;
using fakelibs::FakeDir;
using fakelibs::Installation;
using platform::Event;
using platform::INFINITE;

namespace {

class CardLibrary : public ::testing::Test {
protected:
    // The reset comes before the driver starts, so no state from an earlier test carries over.
    void Start(const char* set) {
        fake_ = std::make_unique<Fake>(set, "v6cdrv");
        fake_->Hook<decltype(&FakeV6c_Reset)>("FakeV6c_Reset")();
        install_ = std::make_unique<Installation>(FakeDir(set));
        install_->Start();
    }
    void TearDown() override { FinalizeIoDriver(); }
    void SetField(int32_t bit, bool on) {
        fake_->Hook<decltype(&FakeV6c_SetField)>("FakeV6c_SetField")(bit, on ? 1 : 0);
    }
    std::unique_ptr<Fake> fake_;
    std::unique_ptr<Installation> install_;
};

}  // namespace

// Answers that differ from the simulated ones, such as 96 bits against 48 and 8 counters against
// 4, show that the calls reach the library.
TEST_F(CardLibrary, AnswersTheTableWithItsNamesAndItsCounts) {
    Start("full");
    EXPECT_NE(&*IoDriver, &SimulatedIoDriver);
    QString name;
    IoDriver->GetBitName(17, name);
    EXPECT_EQ(name, QStringLiteral("Vilo i/o 17"));
    EXPECT_EQ(IoDriver->GetCountOfBits(), 96);
    EXPECT_EQ(IoDriver->GetCountOfCards(), 2);
    EXPECT_EQ(IoDriver->GetCountOfBitsOnCard(1), 48);
    EXPECT_EQ(IoDriver->GetCountOfFysCounters(), 8);
    EXPECT_EQ(IoDriver->GetCountOfFysCountersOnCard(), 4);
    EXPECT_EQ(IoDriver->GetBitInputDFilter(0), 3) << "the library's answer, not the simulated 1";
    // Bit 70 is 8 * 8 + 6, so it shows as 0x40 in gate 8.
    SetField(70, true);
    EXPECT_EQ(IoDriver->GetBit(70), IoTrue);
    EXPECT_EQ(IoDriver->GetGate(8), 0x40);
    IoDriver->SetCounter(5, 12.5);
    EXPECT_EQ(IoDriver->ReadCounter(5), 12.5);
}

// One missing entry turns the whole group of counts back to the simulated ones, so bits, cards and
// counters still agree with each other.
TEST_F(CardLibrary, WithoutGetCountOfBitsTheCountsStaySimulated) {
    Start("v6cnocounts");
    EXPECT_NE(&*IoDriver, &SimulatedIoDriver);
    EXPECT_EQ(IoDriver->GetCountOfBits(), 48);
    EXPECT_EQ(IoDriver->GetCountOfBitsOnCard(0), 48);
    EXPECT_EQ(IoDriver->GetCountOfCards(), 1);
    EXPECT_EQ(IoDriver->GetCountOfFysCounters(), 4);
    EXPECT_EQ(IoDriver->GetCountOfFysCountersOnCard(), 4);
    EXPECT_EQ(IoDriver->GetBitInputDFilter(0), 3) << "every other entry is the library's";
}

// SetBit writes to the simulated provider while GetBit asks the card, so a bit set here does not
// read back.
TEST_F(CardLibrary, AnEntryTheLibraryLacksKeepsTheSimulatedOne) {
    Start("v6cnosetbit");
    EXPECT_NE(&*IoDriver, &SimulatedIoDriver);
    EXPECT_EQ(IoDriver->SetBit, SimulatedIoDriver.SetBit);
    EXPECT_NE(IoDriver->GetBit, SimulatedIoDriver.GetBit);
    IoDriver->SetBit(4, IoTrue);  // no crash: answered by the simulated provider
    EXPECT_EQ(IoDriver->GetBit(4), IoFalse) << "the card's bit is untouched";
}

TEST_F(CardLibrary, WaitsAreTheLibrarysAndWatchTheCallersAbortEvent) {
    Start("full");
    // Manual reset keeps the abort standing, so a wait ends even if Set comes before it blocks.
    auto abort = Event::Create(Event::ResetMode::Manual);
    auto on = std::async(std::launch::async, [&] { return IoDriver->WaitBitConditionOn(9, INFINITE, abort.get()); });
    // The wait answers only once the card's input is on, whenever it
    // blocks; no sleep decides the outcome.
    SetField(9, true);
    EXPECT_EQ(on.get(), IoWaitDone);

    // Bit 9 is still on, so this wait for off has to end through the abort.
    auto aborted =
        std::async(std::launch::async, [&] { return IoDriver->WaitBitConditionOff(9, INFINITE, abort.get()); });
    abort->Set();
    EXPECT_EQ(aborted.get(), IoWaitAborted);
    // Left set, the event would abort the next wait before its 20 ms ran out.
    abort->Reset();

    EXPECT_EQ(IoDriver->WaitBitConditionOn(10, 20, abort.get()), IoWaitTimedOut);
    EXPECT_EQ(IoDriver->WaitBitConditionOn(10, 20, nullptr), IoWaitTimedOut) << "no abort event off a worker";

    std::atomic<int32_t> result{-1};
    platform::Worker worker(
        "waiter", [&](platform::WorkerContext&) { result = IoDriver->WaitBitConditionOn(11, INFINITE, nullptr); });
    worker.Start();
    // Requested without waiting for the worker to block, so a stop that comes early must end the
    // wait too.
    worker.RequestStop();
    worker.Join();
    EXPECT_EQ(result.load(), IoWaitAborted) << "a worker's wait given no abort event ends on its stop";
}

TEST_F(CardLibrary, SendStopEventReleasesAWaitWithTen) {
    Start("full");
    auto abort = Event::Create(Event::ResetMode::Manual);
    std::atomic<bool> entered{false};
    auto stopped = std::async(std::launch::async, [&] {
        entered = true;
        return IoDriver->WaitBitConditionOn(12, INFINITE, abort.get());
    });
    while (!entered) std::this_thread::yield();
    // The stop may come before the wait blocks; keep pulsing until it answers.
    while (stopped.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) IoDriver->SendStopEvent();
    EXPECT_EQ(stopped.get(), IoWaitStopped);
}
