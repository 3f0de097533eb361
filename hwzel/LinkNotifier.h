// How the link's notices reach the program's main window. A number, or the address of a
// text that lives as long as the library, travels as the message's second parameter. A
// measured record, or a value or text made for one notice, travels as a copy the message
// carries: the program reads exactly what the instrument sent for that notice, however
// long its thread was held, and never memory the link fills again.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include "platform/base/Types.h"

class TPostedBacklog;

class TLinkNotifier {
public:
    // Measured records waiting for the program, at most: far beyond any hold of a working
    // program (a box left open, a long save), and some 150 MB of copies. Only a program
    // hung for hours of reports gets there.
    static constexpr std::size_t DefaultRecordBacklogLimit = 500000;

    TLinkNotifier();
    ~TLinkNotifier();
    TLinkNotifier(const TLinkNotifier&) = delete;
    TLinkNotifier& operator=(const TLinkNotifier&) = delete;

    void SetTarget(HWND Wnd, UINT Msg);
    // A number or an address of a text that lives as long as the library.
    void Post(std::uint32_t Code, LPARAM Payload);
    // Answered by the program before it returns, so Payload may point at the caller's own.
    LRESULT Send(std::uint32_t Code, LPARAM Payload) const;
    // A value or a text of its own for this notice (a text with its terminating zero).
    template <typename TValue>
    void PostValue(std::uint32_t Code, const TValue& Value)
    {
        static_assert(std::is_trivially_copyable_v<TValue>, "a notice carries plain values only");
        PostCopy(Code, &Value, sizeof Value);
    }
    void PostText(std::uint32_t Code, const std::string& Text);
    // A measured record (a point or a state report). While RecordBacklogLimit records wait
    // for the program, one more is dropped and counted; the next notice of any kind is
    // preceded by hlnRecordsLost with the count, so the run the records belonged to says
    // so before it hears of its end.
    template <typename TRecord>
    void PostRecord(std::uint32_t Code, const TRecord& Record)
    {
        static_assert(std::is_trivially_copyable_v<TRecord>, "a notice carries plain values only");
        PostBounded(Code, &Record, sizeof Record);
    }
    void SetRecordBacklogLimit(std::size_t Limit) { FRecordBacklogLimit = Limit; }
    // Measured records posted that the program has not yet handled.
    std::size_t RecordBacklog() const;

private:
    void PostCopy(std::uint32_t Code, const void* Data, std::size_t Size);
    // Tells the records dropped since the last notice, ahead of the next one.
    void TellLoss(HWND Wnd);
    void PostBounded(std::uint32_t Code, const void* Data, std::size_t Size);

    std::atomic<HWND> FWindow{0};
    std::atomic<UINT> FMessage{0};
    std::shared_ptr<TPostedBacklog> FRecords;
    std::atomic<std::size_t> FRecordBacklogLimit{DefaultRecordBacklogLimit};
    std::atomic<std::uint32_t> FLost{0};
};
