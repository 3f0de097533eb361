// A window that records every link notification, copying each record or text while it
// handles the message, as the main window must.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "TestSupport.h"
#include "hwzel/hwzel.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

// Payload holds the raw LPARAM, which for text and record codes is an address; tests read the
// copies in Text or Record instead.
struct TNote {
    std::uint32_t Code = 0;
    LPARAM Payload = 0;
    std::string Text;                   // codes 0, 10, 103, 109
    std::vector<unsigned char> Record;  // records passed by address
};

class TNotifyRecorder : public TMessageTarget {
public:
    std::vector<TNote> Notes;
    // Answer of the sent questions (code 104 and conversions); default 0.
    std::function<LRESULT(std::uint32_t Code, LPARAM Payload)> Answer;

    // Messages other than WM_LINKNOTIFY go to the base handler. For a link notification the code
    // comes from WParam. The four text codes copy a zero-terminated string, codes listed by
    // RecordSize copy that many bytes, and any other code keeps only Payload.
    void WndProc(TMessage& M) override
    {
        if (M.Msg != WM_LINKNOTIFY) {
            TMessageTarget::WndProc(M);
            return;
        }
        TNote N;
        N.Code = static_cast<std::uint32_t>(M.WParam);
        N.Payload = M.LParam;
        const void* P = reinterpret_cast<const void*>(M.LParam);
        if (N.Code == hlnErrorText || N.Code == hlnTypeMismatch || N.Code == hlnScriptStatus ||
            N.Code == hlnScriptLineFault)
            N.Text = static_cast<const char*>(P);
        else if (const std::size_t Size = RecordSize(N.Code); Size != 0)
            N.Record.assign(static_cast<const unsigned char*>(P), static_cast<const unsigned char*>(P) + Size);
        // The result is set before the note is stored, so Answer sees Notes without the current
        // one; without Answer every notification gets 0.
        M.Result = Answer ? Answer(N.Code, N.Payload) : 0;
        Notes.push_back(std::move(N));
    }

    // Copies the matching notes in arrival order; WaitForCode calls it on every check.
    std::vector<TNote> WithCode(std::uint32_t Code) const
    {
        std::vector<TNote> R;
        for (const TNote& N : Notes)
            if (N.Code == Code) R.push_back(N);
        return R;
    }
    // Counts all stored notes of Code, including those from before the call, so a caller wanting
    // fresh ones clears Notes first, as Report does.
    bool WaitForCode(std::uint32_t Code, std::size_t Count = 1, unsigned TimeoutMs = ConditionWaitMs)
    {
        return Application->ProcessMessagesUntil([&] { return WithCode(Code).size() >= Count; }, TimeoutMs);
    }
    template <typename T>
    static T As(const TNote& N)
    {
        T R{};
        // A size mismatch, such as a text note with no record, leaves a value-initialised T, so a
        // wrong code reads as all zeros.
        if (N.Record.size() == sizeof(T)) std::memcpy(&R, N.Record.data(), sizeof(T));
        return R;
    }

private:
    // The size of the record a code passes by address; 0 for a code without one.
    static std::size_t RecordSize(std::uint32_t Code)
    {
        // Linear lookup; both device-state codes pass the same record type.
        static const std::pair<std::uint32_t, std::size_t> Sizes[] = {
            {hlnDeviceState, sizeof(TDeviceState)},     {hlnDeviceStateChanged, sizeof(TDeviceState)},
            {hlnIsothermPoint, sizeof(TIsothermPoint)}, {hlnDepositionPoint, sizeof(TDepositionPoint)},
            {hlnTapePoint, sizeof(TTapePoint)},         {hlnRollPoint, sizeof(TRollPoint)},
            {hlnDiskPoint, sizeof(TDiskPoint)},         {hlnCylPoint, sizeof(TCylPoint)},
            {hlnTdarPoint, sizeof(TTdarPoint)},         {hlnFilmPrepPoint, sizeof(TFilmPrepPoint)},
        };
        for (const auto& [code, size] : Sizes)
            if (code == Code) return size;
        return 0;
    }
};
