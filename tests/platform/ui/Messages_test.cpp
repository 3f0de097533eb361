/*
 * Checks how messages cross from worker threads to the GUI thread. A worker's SendMessage blocks
 * until a GUI handler answers, and it is answered only when a message loop turns:
 * ProcessMessagesUntil, or a message box's own loop, but not a plain Sleep. The tests also check
 * that shutdown releases waiting senders with 0 and that posts arrive in order. Copies made by
 * PostMessageCopy are counted in a backlog until they are handled or dropped. The rest covers
 * stale handles, exceptions in handlers and timers shown as an error box, and an injectable 32-bit
 * tick counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Timers.h"

namespace {

// Lies at or above WM_USER, the range Win32 leaves for a window's private messages.
constexpr UINT WM_TEST = WM_USER + 77;

// Answers every message with WParam + LParam and counts what it saw.
class TEchoWindow : public TMessageTarget {
public:
    std::atomic<int> Handled{0};
    std::thread::id HandledOn;
    void WndProc(TMessage& Message) override
    {
        // Other messages go to the base handler so its default handling still runs.
        if (Message.Msg != WM_TEST) return TMessageTarget::WndProc(Message);
        // Recorded so the test can show the handler ran on the GUI thread, not on the sending
        // worker.
        HandledOn = std::this_thread::get_id();
        ++Handled;
        // For example, WParam 40 and LParam 2 give 42, as the message box test expects.
        Message.Result = static_cast<LRESULT>(Message.WParam) + Message.LParam;
    }
};

// Starts SendMessage on a worker thread and returns its future result.
std::future<LRESULT> SendFromWorker(HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    // std::launch::async forces a real thread; a deferred task could run inside get() on the GUI
    // thread and never cross threads.
    return std::async(std::launch::async, [=] { return SendMessage(Wnd, WM_TEST, WParam, LParam); });
}

bool Ready(std::future<LRESULT>& Result)
{
    // Zero-wait poll, so it can serve as a non-blocking condition for ProcessMessagesUntil.
    return Result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
}

}  // namespace

TEST(WindowMessages, WorkerSendGetsTheGuiHandlersResultOnTheGuiThread)
{
    TEchoWindow window;
    // A pointer-wide address must survive the trip whole.
    const WPARAM address = static_cast<WPARAM>(0x7FFF'1234'5678'0000ULL);
    // The address has bits above 32 set, so a narrowing anywhere on the way would change the sum.
    auto result = SendFromWorker(window.Handle(), address, 0x21);
    // Pumps the GUI queue until the future is ready or ConditionWaitMs runs out; the worker's send
    // can complete only while this loop turns.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Ready(result); }, ConditionWaitMs));
    EXPECT_EQ(result.get(), static_cast<LRESULT>(address + 0x21));
    EXPECT_EQ(window.HandledOn, std::this_thread::get_id());
}

TEST(WindowMessages, WorkerSendIsServedWhileAMessageBoxIsOpen)
{
    TEchoWindow window;
    TDialogRecorder boxes;
    std::future<LRESULT> result;
    // Runs while the box is open, so the pump below stands for the modal loop.
    boxes.OnShow = [&](const TDialogRequest&) {
        result = SendFromWorker(window.Handle(), 40, 2);
        // The box's own loop is the only one turning now.
        EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Ready(result); }, ConditionWaitMs));
    };
    EXPECT_EQ(Application->MessageBox("Waiting", "Zelmora Control", MB_OK), IDOK);
    ASSERT_TRUE(Ready(result));
    EXPECT_EQ(result.get(), 42);
}

TEST(WindowMessages, WorkerSendIsNotServedDuringAPlainBlockingWait)
{
    TEchoWindow window;
    auto result = SendFromWorker(window.Handle(), 1, 1);
    // The GUI thread blocks without looking at its messages, as a query's wait does.
    Sleep(200);
    // Nothing handled after 200 ms shows the send waits for a loop turn rather than being served
    // by a background thread.
    EXPECT_EQ(window.Handled.load(), 0);
    EXPECT_FALSE(Ready(result));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Ready(result); }, ConditionWaitMs));
    EXPECT_EQ(result.get(), 2);
}

TEST(WindowMessages, WorkerSendReturnsZeroAtShutdownInsteadOfHanging)
{
    TEchoWindow window;
    auto waiting = SendFromWorker(window.Handle(), 5, 5);
    Sleep(50);  // let the worker start waiting
    // Must release the sender already waiting, with result 0.
    Application->BeginShutdown();
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(ConditionWaitMs)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0);
    auto late = SendFromWorker(window.Handle(), 5, 5);
    EXPECT_EQ(late.wait_for(std::chrono::milliseconds(ConditionWaitMs)), std::future_status::ready);
    EXPECT_EQ(late.get(), 0);
    // Posting is refused while shutting down.
    EXPECT_FALSE(PostMessage(window.Handle(), WM_TEST, 0, 0));
    // After cancelling, sends are answered normally again: 2 + 3 gives 5.
    Application->CancelShutdown();
    // The released request may still be delivered; nobody waits for its answer any more.
    Application->ProcessMessages();
    auto after = SendFromWorker(window.Handle(), 2, 3);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Ready(after); }, ConditionWaitMs));
    EXPECT_EQ(after.get(), 5);
}

TEST(WindowMessages, PostedMessagesArriveInOrderOnTheGuiThread)
{
    struct TRecorder : TMessageTarget {
        std::vector<WPARAM> Seen;
        void WndProc(TMessage& Message) override
        {
            if (Message.Msg == WM_TEST) Seen.push_back(Message.WParam);
        }
    } window;
    std::thread worker([&] {
        for (WPARAM i = 0; i < 100; ++i) EXPECT_TRUE(PostMessage(window.Handle(), WM_TEST, i, 0));
    });
    // Joining first means all 100 are queued before the GUI reads any.
    worker.join();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return window.Seen.size() == 100; }, ConditionWaitMs));
    for (WPARAM i = 0; i < 100; ++i) EXPECT_EQ(window.Seen[i], i);
}

// A record posted with its message is the message's own: the sender fills its buffer
// again at once, many times, from another thread, and each handler still reads what was
// in it when its message was posted. Handled or dropped, each copy leaves the backlog.
TEST(WindowMessages, APostedCopyIsTheMessagesOwnAndLeavesTheBacklogWithIt)
{
    struct TRecorder : TMessageTarget {
        std::vector<std::uint64_t> Seen;
        void WndProc(TMessage& Message) override
        {
            if (Message.Msg == WM_TEST) Seen.push_back(*reinterpret_cast<const std::uint64_t*>(Message.LParam));
        }
    } window;
    // The backlog counts copies not yet handled or dropped.
    const auto backlog = NewPostedBacklog();
    constexpr std::uint64_t Count = 10000;
    std::thread worker([&] {
        std::uint64_t buffer = 0;
        for (std::uint64_t i = 0; i < Count; ++i) {
            // i * 7 + 1 is never 0, so a handler reading the reset buffer rather than its copy
            // would fail; i = 2 gives 15.
            buffer = i * 7 + 1;
            EXPECT_TRUE(PostMessageCopy(window.Handle(), WM_TEST, 0, &buffer, sizeof buffer, backlog));
        }
        buffer = 0;
    });
    worker.join();
    // All copies are still pending, since the GUI thread has not pumped yet.
    EXPECT_EQ(backlog->Count(), Count);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return window.Seen.size() == Count; }, ConditionWaitMs));
    for (std::uint64_t i = 0; i < Count; ++i) EXPECT_EQ(window.Seen[i], i * 7 + 1) << i;
    EXPECT_EQ(backlog->Count(), 0u);

    // Messages whose window went before they were handled are dropped with their copies.
    {
        // Destroyed at the closing brace with three messages still queued.
        TRecorder gone;
        const std::uint64_t value = 5;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(PostMessageCopy(gone.Handle(), WM_TEST, 0, &value, sizeof value, backlog));
        EXPECT_EQ(backlog->Count(), 3u);
    }
    // Pumping drops the three orphaned messages and frees their copies, so the count returns to 0.
    Application->ProcessMessages();
    EXPECT_EQ(backlog->Count(), 0u);
}

TEST(WindowMessages, AHandleIsRefusedAfterItsWindowIsGone)
{
    HWND handle = 0;
    {
        TEchoWindow window;
        handle = window.Handle();
        EXPECT_TRUE(IsWindow(handle));
        EXPECT_TRUE(PostMessage(handle, WM_TEST, 1, 1));  // still queued when the window goes
    }
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessage(handle, WM_TEST, 1, 1));
    // A send to a dead handle returns 0 without waiting.
    EXPECT_EQ(SendMessage(handle, WM_TEST, 1, 1), 0);
    Application->ProcessMessages();  // the queued message finds no window and is dropped
    TEchoWindow next;
    // A new window gets a fresh handle, so a stale handle cannot reach it.
    EXPECT_NE(next.Handle(), handle);
}

TEST(WindowMessages, AnExceptionInAHandlerShowsAnErrorBoxAndTheLoopGoesOn)
{
    struct TFaulty : TMessageTarget {
        int Calls = 0;
        void WndProc(TMessage& Message) override
        {
            if (Message.Msg != WM_TEST) return;
            // Only the first call throws; the second succeeding shows the loop kept dispatching.
            if (++Calls == 1) throw std::runtime_error("Division by zero");
        }
    } window;
    TDialogRecorder boxes;
    PostMessage(window.Handle(), WM_TEST, 0, 0);
    PostMessage(window.Handle(), WM_TEST, 0, 0);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return window.Calls == 2; }, ConditionWaitMs));
    // Exactly one box, for the one exception.
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "Division by zero");
    EXPECT_EQ(boxes.Requests[0].Caption, "Zelmora Control");
    EXPECT_EQ(boxes.Requests[0].Flags, MB_OK | MB_ICONERROR);
}

TEST(Timers, AnExceptionInATimerShowsAnErrorBoxAndTheTimerGoesOn)
{
    TDialogRecorder boxes;
    TTimer timer;
    int ticks = 0;
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        if (++ticks == 1) throw std::runtime_error("timer failed");
    };
    // Reaching three ticks shows the timer kept firing after throwing on the first.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return ticks >= 3; }, ConditionWaitMs));
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "timer failed");
    timer.SetEnabled(false);
    const int stopped = ticks;
    // The condition is never true, so this pumps for the full 60 ms.
    Application->ProcessMessagesUntil([] { return false; }, 60);
    EXPECT_EQ(ticks, stopped);
}

TEST(Timers, TickCounterIsInjectableAndWrapsAsUnsigned32Bit)
{
    // 16 below the 32-bit limit; adding 0x20 wraps the counter to 0x10.
    DWORD now = 0xFFFFFFF0u;
    SetTickCountSource([&] { return now; });
    const DWORD start = GetTickCount();
    now += 0x20;  // wraps past zero
    EXPECT_EQ(GetTickCount(), 0x10u);
    // Unsigned subtraction still gives the elapsed 0x20 across the wrap.
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - start), 0x20u);
    // An empty source restores the real clock.
    SetTickCountSource({});
    const DWORD a = GetTickCount();
    Sleep(20);
    // A bound of 15 for a 20 ms sleep leaves slack for a coarse tick clock.
    EXPECT_GE(static_cast<DWORD>(GetTickCount() - a), 15u);
}
