/*
 * Carries window-style messages on Qt: each message target gets a handle from a counter and an
 * entry in a locked registry, and the post and send calls wrap a message in a custom event for one
 * dispatcher object, which looks the handle up on the GUI thread and runs the target's WndProc. A
 * send from the GUI thread runs at once; from another thread it waits on a shared state that the
 * dispatcher, or ReleasePendingSends at shut-down, finishes. A posted record travels as the
 * event's own aligned copy and counts in its sender's backlog until the event is destroyed.
 */
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/MessagesInternal.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
// Qt hands the event to the GUI thread under locks the thread checker cannot see;
// these mark that hand-over so it knows the event's contents are published.
#define HAND_OVER(event) __tsan_release(event)
#define TAKE_OVER(event) __tsan_acquire(event)
#else
#define HAND_OVER(event) ((void)(event))
#define TAKE_OVER(event) ((void)(event))
#endif

namespace {

std::mutex RegistryLock;
std::unordered_map<HWND, TMessageTarget*>& Registry()
{
    static std::unordered_map<HWND, TMessageTarget*> registry;
    return registry;
}
// Handles count up from this start and are never 0, which IsWindow treats as no window.
std::atomic<HWND> NextHandle{0x10000};

TMessageTarget* FindTarget(HWND Wnd)
{
    std::lock_guard<std::mutex> lock(RegistryLock);
    const auto it = Registry().find(Wnd);
    return it == Registry().end() ? nullptr : it->second;
}

// Two registered types let event() tell posted from sent messages; both are delivered the same
// way.
const QEvent::Type PostedMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type SentMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// A message's own copy of its record, and its place in its sender's backlog until the
// message is gone.
class TPostedCopy {
public:
    TPostedCopy(const void* Data, std::size_t Size, std::shared_ptr<TPostedBacklog> Backlog)
        : FBytes((Size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)), FBacklog(std::move(Backlog))
    {
        if (Size != 0) std::memcpy(FBytes.data(), Data, Size);
        // The count rises with each copy and falls when the event owning it is destroyed, whether
        // it was delivered or not.
        if (FBacklog) FBacklog->FCount.fetch_add(1, std::memory_order_acq_rel);
    }
    ~TPostedCopy()
    {
        if (FBacklog) FBacklog->FCount.fetch_sub(1, std::memory_order_acq_rel);
    }
    TPostedCopy(const TPostedCopy&) = delete;
    TPostedCopy& operator=(const TPostedCopy&) = delete;
    LPARAM Address() const { return reinterpret_cast<LPARAM>(FBytes.data()); }

private:
    std::vector<std::max_align_t> FBytes;
    std::shared_ptr<TPostedBacklog> FBacklog;
};

std::shared_ptr<TPostedBacklog> NewPostedBacklog() { return std::make_shared<TPostedBacklog>(); }

namespace {

class TPostedMessageEvent : public QEvent {
public:
    TPostedMessageEvent(HWND Wnd, const TMessage& Message, QEvent::Type Type) : QEvent(Type), Wnd(Wnd), Message(Message)
    {
    }
    HWND Wnd;
    TMessage Message;
    std::shared_ptr<TSendState> Reply;  // set for a message sent from another thread
    std::unique_ptr<TPostedCopy> Copy;  // the record the message carries, if any
};

std::mutex PendingLock;
std::vector<std::shared_ptr<TSendState>>& PendingSends()
{
    static std::vector<std::shared_ptr<TSendState>> pending;
    return pending;
}

void Finish(const std::shared_ptr<TSendState>& State, LRESULT Result)
{
    {
        std::lock_guard<std::mutex> lock(State->Lock);
        // Only the first finish counts, so a result arriving after ReleasePendingSends already
        // gave 0 changes nothing.
        if (State->Done) return;
        State->Result = Result;
        State->Done = true;
    }
    State->Wake.notify_all();
}

LRESULT Deliver(HWND Wnd, TMessage& Message)
{
    TMessageTarget* target = FindTarget(Wnd);
    // A handle whose target has gone since posting gives 0 and runs nothing.
    if (!target) return 0;
    target->WndProc(Message);
    return Message.Result;
}

}  // namespace

bool TMessageDispatcher::event(QEvent* Event)
{
    TAKE_OVER(Event);
    if (Event->type() != PostedMessageType && Event->type() != SentMessageType) return QObject::event(Event);
    auto* message = static_cast<TPostedMessageEvent*>(Event);
    LRESULT result = 0;
    try {
        result = Deliver(message->Wnd, message->Message);
    } catch (...) {
        if (Application) Application->HandleException(std::current_exception());
    }
    if (message->Reply) Finish(message->Reply, result);
    return true;
}

TMessageDispatcher* TMessageDispatcher::Instance = nullptr;

void ReleasePendingSends()
{
    std::vector<std::shared_ptr<TSendState>> pending;
    {
        std::lock_guard<std::mutex> lock(PendingLock);
        // Takes the whole list under the lock, then finishes outside it, so woken senders can take
        // PendingLock to remove themselves.
        pending.swap(PendingSends());
    }
    for (const auto& state : pending) Finish(state, 0);
}

TMessageTarget::TMessageTarget() : FHandle(NextHandle++)
{
    std::lock_guard<std::mutex> lock(RegistryLock);
    Registry()[FHandle] = this;
}

TMessageTarget::~TMessageTarget()
{
    std::lock_guard<std::mutex> lock(RegistryLock);
    Registry().erase(FHandle);
}

void TMessageTarget::WndProc(TMessage& Message) { DefaultHandler(Message); }

void TMessageTarget::DefaultHandler(TMessage& Message) { Message.Result = 0; }

bool IsWindow(HWND Wnd) { return Wnd != 0 && FindTarget(Wnd) != nullptr; }

bool IsGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TMessageDispatcher* dispatcher = TMessageDispatcher::Instance;
    // No event is made when there is no dispatcher, the handle is unknown or shut-down has begun;
    // the caller then gets false.
    if (!dispatcher || !IsWindow(Wnd) || (Application && Application->ShuttingDown())) return false;
    auto* event = new TPostedMessageEvent(Wnd, TMessage{Msg, WParam, LParam, 0}, PostedMessageType);
    HAND_OVER(event);
    QCoreApplication::postEvent(dispatcher, event);
    return true;
}

namespace {

// Posts the message with its copy, whose address it carries in its first parameter when
// CopyFirst, else in its second.
bool PostWithCopy(HWND Wnd, TMessage Message, bool CopyFirst, const void* Data, std::size_t Size,
                  const std::shared_ptr<TPostedBacklog>& Backlog)
{
    TMessageDispatcher* dispatcher = TMessageDispatcher::Instance;
    if (!dispatcher || !IsWindow(Wnd) || (Application && Application->ShuttingDown())) return false;
    // The copy goes with the event, so the address carried in the message stays valid until the
    // handler has run.
    auto copy = std::make_unique<TPostedCopy>(Data, Size, Backlog);
    if (CopyFirst)
        Message.WParam = static_cast<WPARAM>(copy->Address());
    else
        Message.LParam = copy->Address();
    auto* event = new TPostedMessageEvent(Wnd, Message, PostedMessageType);
    event->Copy = std::move(copy);
    HAND_OVER(event);
    QCoreApplication::postEvent(dispatcher, event);
    return true;
}

}  // namespace

bool PostMessageCopy(HWND Wnd, UINT Msg, WPARAM WParam, const void* Data, std::size_t Size,
                     const std::shared_ptr<TPostedBacklog>& Backlog)
{
    return PostWithCopy(Wnd, TMessage{Msg, WParam, 0, 0}, false, Data, Size, Backlog);
}

bool PostMessageCopyFirst(HWND Wnd, UINT Msg, const void* Data, std::size_t Size, LPARAM LParam)
{
    return PostWithCopy(Wnd, TMessage{Msg, 0, LParam, 0}, true, Data, Size, nullptr);
}

LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (!IsWindow(Wnd)) return 0;
    TMessage message{Msg, WParam, LParam, 0};
    // On the GUI thread the target runs at once with no queue, so a send from inside a handler
    // nests.
    if (IsGuiThread()) return Deliver(Wnd, message);

    TMessageDispatcher* dispatcher = TMessageDispatcher::Instance;
    if (!dispatcher || !Application || Application->ShuttingDown()) return 0;
    auto state = std::make_shared<TSendState>();
    {
        std::lock_guard<std::mutex> lock(PendingLock);
        PendingSends().push_back(state);
    }
    // Checked again after registering, so a shut-down that began in between still
    // releases this caller.
    if (Application->ShuttingDown()) Finish(state, 0);
    auto* event = new TPostedMessageEvent(Wnd, message, SentMessageType);
    event->Reply = state;
    HAND_OVER(event);
    // High priority lets the send run ahead of posted messages already queued while the caller
    // waits.
    QCoreApplication::postEvent(dispatcher, event, Qt::HighEventPriority);

    LRESULT result = 0;
    {
        std::unique_lock<std::mutex> lock(state->Lock);
        state->Wake.wait(lock, [&] { return state->Done; });
        result = state->Result;
    }
    // Removes its own state; if ReleasePendingSends already took it, nothing is found and nothing
    // is erased.
    std::lock_guard<std::mutex> lock(PendingLock);
    auto& pending = PendingSends();
    for (auto it = pending.begin(); it != pending.end(); ++it)
        if (*it == state) {
            pending.erase(it);
            break;
        }
    return result;
}
