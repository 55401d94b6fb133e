/*
 * Checks that messages posted to a window handle reach the handler set for that number on that
 * receiver, in posting order, and that they stop once the receiver is gone. A test sets handlers,
 * posts, and then runs the event loop through ProcessUntil or processEvents, since nothing is
 * delivered until events are processed. Handlers note what they got in local variables, which the
 * test reads after the loop has run.
 */
#include "platform/ui/form.h"
#include "platform/ui/messages.h"
#include "uitest.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

using namespace platform;

namespace {

TEST(Messages, PostsFromSeveralThreadsArriveInOrderPerSender) {
    TForm* f = NewForm<TForm>(nullptr);
    constexpr int Senders = 4, PerSender = 2000;
    std::map<std::intptr_t, std::vector<std::intptr_t>> got;
    int count = 0;
    // WParam carries the sender and LParam its running number. The handler runs on the test's
    // thread, so the map and the counter need no lock.
    f->OnMessage(WM_USER + 100, [&](const TMessage& m) {
        got[m.WParam].push_back(m.LParam);
        ++count;
    });
    std::vector<std::thread> threads;
    // Failures are counted in an atomic because four threads may add to it at once; the check
    // itself waits until they have joined.
    std::atomic<int> refused{0};
    for (int s = 0; s < Senders; ++s)
        threads.emplace_back([&, s] {
            for (int i = 0; i < PerSender; ++i)
                if (!PostMessage(f->Handle(), WM_USER + 100, s, i)) ++refused;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused.load(), 0);
    // All 4 * 2000 = 8000 messages are already queued, as posting does not wait for delivery.
    ASSERT_TRUE(ProcessUntil([&] { return count == Senders * PerSender; }));
    // Order is promised only within one sender. Messages of different senders may interleave
    // freely, so each sequence is checked by itself.
    for (int s = 0; s < Senders; ++s) {
        const auto& seq = got[s];
        ASSERT_EQ(seq.size(), size_t(PerSender));
        for (int i = 0; i < PerSender; ++i) ASSERT_EQ(seq[i], i) << "sender " << s;
    }
    delete f;
}

TEST(Messages, APostToADestroyedFormAnswersFalseAndQueuedOnesAreDropped) {
    TForm* f = NewForm<TForm>(nullptr);
    WindowHandle h = f->Handle();
    int calls = 0;
    f->OnMessage(WM_USER + 1, [&](const TMessage&) { ++calls; });
    ASSERT_TRUE(PostMessage(h, WM_USER + 1));
    // One accepted message is still in the queue here. Processing events below would run the
    // handler if deleting the form had not dropped it.
    delete f;
    EXPECT_FALSE(IsWindowHandle(h));
    EXPECT_FALSE(PostMessage(h, WM_USER + 1));
    // From another thread as well.
    bool fromThread = true;
    std::thread([&] { fromThread = PostMessage(h, WM_USER + 1, 1, 2); }).join();
    EXPECT_FALSE(fromThread);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(PostMessage(0, WM_USER + 1));
}

TEST(Messages, AHandleGoesWithItsReceiver) {
    // A receiver that is not a form and never gives its handle back.
    auto* receiver = new QObject;
    WindowHandle h = AllocateHandle(receiver);
    int calls = 0;
    SetMessageHandler(h, WM_USER + 2, [&](const TMessage&) { ++calls; });
    // One delivery first proves that the handle worked, so the later refusal comes from deleting
    // the receiver.
    ASSERT_TRUE(PostMessage(h, WM_USER + 2));
    ASSERT_TRUE(ProcessUntil([&] { return calls == 1; }));
    delete receiver;
    EXPECT_FALSE(IsWindowHandle(h));
    EXPECT_FALSE(PostMessage(h, WM_USER + 2));
}

TEST(Messages, TheSameNumberReachesOnlyTheHandlerOfTheReceiver) {
    TForm* a = NewForm<TForm>(nullptr);
    TForm* b = NewForm<TForm>(nullptr);
    std::vector<std::string> got;
    a->OnMessage(1124, [&](const TMessage& m) { got.push_back("a" + std::to_string(m.WParam)); });
    b->OnMessage(1124, [&](const TMessage& m) { got.push_back("b" + std::to_string(m.WParam)); });
    b->OnMessage(1125, [&](const TMessage&) { got.push_back("b1125"); });
    PostMessage(b->Handle(), 1124, 1);
    PostMessage(a->Handle(), 1124, 2);
    // Four messages are posted but only three recorded. The extra processEvents() after the wait
    // gives a wrongly delivered one the chance to show up.
    PostMessage(a->Handle(), 1125, 3);  // a has no handler for it
    PostMessage(b->Handle(), 1125, 4);
    ASSERT_TRUE(ProcessUntil([&] { return got.size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(got, (std::vector<std::string>{"b1", "a2", "b1125"}));
    // A removed handler no longer receives.
    b->OnMessage(1124, {});
    // An empty function removes the handler, so the post is processed without effect and the list
    // stays at three entries.
    PostMessage(b->Handle(), 1124, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(got.size(), 3u);
    delete a;
    delete b;
}

TEST(Messages, APostedCloseClosesTheForm) {
    TForm* f = NewForm<TForm>(nullptr);
    // The form has to be visible first, or the wait for it to be hidden would succeed at once
    // without any close.
    f->show();
    ASSERT_TRUE(PostMessage(f->Handle(), WM_CLOSE));
    ASSERT_TRUE(ProcessUntil([&] { return !f->isVisible(); }));
    delete f;
}

TEST(Messages, APayloadIsAnOwnedCopy) {
    TForm* f = NewForm<TForm>(nullptr);
    QString got;
    f->OnMessage(1126, [&](const TMessage& m) { got = std::any_cast<QString>(m.Payload); });
    {
        QString text = "Cut not done";
        PostMessage(f->Handle(), 1126, 0, 0, text);
        // The text is changed after posting and before delivery, so the handler sees "Cut not
        // done" only if the payload was copied at the post.
        text = "changed";
    }
    ASSERT_TRUE(ProcessUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, "Cut not done");
    delete f;
}

TEST(Messages, HandlesAreNeverGivenTwice) {
    std::vector<WindowHandle> seen;
    for (int i = 0; i < 5; ++i) {
        TForm* f = NewForm<TForm>(nullptr);
        seen.push_back(f->Handle());
        EXPECT_EQ(HandleReceiver(f->Handle()), f);
        // With the form freed, the next one may get the same memory address. Its handle must
        // differ all the same, so that an old handle never reaches a new form.
        delete f;
    }
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]);
}

TEST(Messages, AHandlerMayFreeItsOwnForm) {
    TForm* f = NewForm<TForm>(nullptr);
    QPointer<TForm> p = f;
    int calls = 0;
    f->OnMessage(2000, [&](const TMessage&) {
        ++calls;
        delete f;
    });
    // Both posts are queued while the form lives. The first deletes it from inside the handler,
    // and the second must then be dropped, which leaves calls at 1.
    PostMessage(f->Handle(), 2000);
    PostMessage(f->Handle(), 2000);
    ASSERT_TRUE(ProcessUntil([&] { return p.isNull(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

}  // namespace
