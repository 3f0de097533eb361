/*
 * Sends the link's notices to the program's window as messages. Numbers and long-lived texts go by
 * value, and values and texts go as copies the message carries. Measured records are copies too,
 * but they are capped by how many still wait unhandled. A record refused at the cap is counted,
 * and the count is posted as hlnRecordsLost ahead of the next notice that goes out.
 */
#include "hwzel/LinkNotifier.h"

#include "hwzel/hwzel.h"
#include "platform/ui/Messages.h"

TLinkNotifier::TLinkNotifier() : FRecords(NewPostedBacklog()) {}

TLinkNotifier::~TLinkNotifier() = default;

void TLinkNotifier::SetTarget(HWND Wnd, UINT Msg)
{
    // The message is stored before the window, so a poster that sees the new window also uses its
    // message.
    FMessage = Msg;
    FWindow = Wnd;
}

void TLinkNotifier::Post(std::uint32_t Code, LPARAM Payload)
{
    // The window is read once, so the null check and the post use the same handle.
    const HWND Wnd = FWindow;
    if (!Wnd) return;
    TellLoss(Wnd);
    PostMessage(Wnd, FMessage, Code, Payload);
}

LRESULT TLinkNotifier::Send(std::uint32_t Code, LPARAM Payload) const
{
    const HWND Wnd = FWindow;
    return Wnd ? SendMessage(Wnd, FMessage, Code, Payload) : 0;
}

void TLinkNotifier::PostText(std::uint32_t Code, const std::string& Text)
{
    // Size plus one carries the terminating zero with the text.
    PostCopy(Code, Text.c_str(), Text.size() + 1);
}

void TLinkNotifier::PostCopy(std::uint32_t Code, const void* Data, std::size_t Size)
{
    const HWND Wnd = FWindow;
    if (!Wnd) return;
    TellLoss(Wnd);
    PostMessageCopy(Wnd, FMessage, Code, Data, Size);
}

std::size_t TLinkNotifier::RecordBacklog() const { return FRecords->Count(); }

void TLinkNotifier::PostBounded(std::uint32_t Code, const void* Data, std::size_t Size)
{
    const HWND Wnd = FWindow;
    if (!Wnd) return;
    // With the limit at 500000 and 500000 records waiting, this record is dropped and counted
    // instead.
    if (FRecords->Count() >= FRecordBacklogLimit) {
        FLost.fetch_add(1);
        return;
    }
    TellLoss(Wnd);
    PostMessageCopy(Wnd, FMessage, Code, Data, Size, FRecords);
}

void TLinkNotifier::TellLoss(HWND Wnd)
{
    // The loss is told where it happened: after the notices before it, before the ones
    // after it, among them the end of the run.
    if (const std::uint32_t Lost = FLost.exchange(0); Lost != 0)
        PostMessage(Wnd, FMessage, hlnRecordsLost, static_cast<LPARAM>(Lost));
}
