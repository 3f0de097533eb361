#include "hwzel/CustomComPacketSenderThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include "hwzel/CustomComLink.h"
#include "hwzel/LinkTexts.h"
#include "hwzel/Values.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Timers.h"

namespace {

std::uint64_t MicrosecondsNow()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::string AnsiUpper(const std::string& Text)
{
    std::string Result = Text;
    for (char& C : Result)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    return Result;
}

LPARAM CycleWord(std::size_t Saved, std::int32_t Count)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(Saved) << 29) | static_cast<std::uint32_t>(Count));
}

}  // namespace

TCustomComPacketSenderThread::TCustomComPacketSenderThread(TCustomComLink* Owner)
    : FOwner(Owner),
      FPort(Owner ? Owner->Port() : nullptr),
      FHub(std::make_shared<TEventHub>()),
      FStopEvent(FHub),
      FAbortEvent(FHub),
      FAckOk(FHub),
      FAckFailed(FHub),
      FHeard(FHub),
      FLateAnswersDone(FHub),
      FCmdQueue(FHub),
      FScriptQueue(FHub)
{
}

TCustomComPacketSenderThread::~TCustomComPacketSenderThread() { Stop(); }

void TCustomComPacketSenderThread::Start()
{
    if (!FThread.joinable())
        FThread = std::thread([this] {
            Execute();
            FEnded = true;
        });
}

void TCustomComPacketSenderThread::Stop()
{
    FStopEvent.Set();
    if (!FThread.joinable()) return;
    // The thread may be waiting for the window's answer to a question it sent; on the
    // window's thread, keep answering until it has ended.
    if (Application && IsGuiThread())
        while (!FEnded) Application->ProcessMessagesUntil([this] { return FEnded.load(); }, 100);
    FThread.join();
    DropQueuedLines();
}

void TCustomComPacketSenderThread::RegisterCommand(const std::string& Word, TScriptCmdHandler Handler)
{
    FCommands.push_back(TScriptCmdData{AnsiUpper(Word), std::move(Handler)});
}

void TCustomComPacketSenderThread::RegisterCycleStatements()
{
    RegisterCommand("TITLE", [this](const std::string& L, int P) { return Title(L, P); });
    RegisterCommand("REPEAT", [this](const std::string& L, int P) { return Repeat(L, P); });
    RegisterCommand("ENDREPEAT", [this](const std::string& L, int P) { return EndRepeat(L, P); });
}

void TCustomComPacketSenderThread::QueueCommand(TQueuedLine Line) { FCmdQueue.Push(std::move(Line)); }

void TCustomComPacketSenderThread::QueueScript(TScriptStrings Script)
{
    FScriptQueue.Push(TQueuedScript{std::move(Script), FAborts.load()});
}

void TCustomComPacketSenderThread::SetNotifyTarget(HWND Wnd, UINT Msg) { FNotifier.SetTarget(Wnd, Msg); }

void TCustomComPacketSenderThread::PostNotify(std::uint32_t Code, LPARAM Payload) { FNotifier.Post(Code, Payload); }

LRESULT TCustomComPacketSenderThread::SendNotify(std::uint32_t Code, LPARAM Payload)
{
    return FNotifier.Send(Code, Payload);
}

void TCustomComPacketSenderThread::PostNotice(const char* Text)
{
    PostNotify(hlnErrorText, reinterpret_cast<LPARAM>(Text));
}

// ----- queues and the thread function ---------------------------------------------------

void TCustomComPacketSenderThread::Execute()
{
    if (!FOwner || !FPort) {
        PostNotice(LinkTexts::ComPortError);
        return;
    }
    for (;;) {
        const int Which = WaitForAny({&FCmdQueue.Event, &FScriptQueue.Event, &FStopEvent}, INFINITE);
        if (Which == 2) break;
        if (Which == 0) {
            if (auto Item = FCmdQueue.Take()) RunQueuedLine(*Item);
        } else if (Which == 1) {
            if (auto Script = FScriptQueue.Take()) RunQueuedScript(*Script);
        }
        if (!FConfirmed) {
            // The instrument stopped answering: what was queued behind it is stale.
            DropQueuedLines();
            FConfirmed = true;
        }
    }
}

void TCustomComPacketSenderThread::RunQueuedLine(TQueuedLine& Item)
{
    if (Item.Line == HlAwaitAnswerLine) {
        FAwaitNextLine = true;
        FinishReply(Item.Reply, TReplySlot::Answered);
        return;
    }
    FAwaitAnswer = std::exchange(FAwaitNextLine, false);
    RunDirectLine(Item);
    FAwaitAnswer = false;
}

void TCustomComPacketSenderThread::RunDirectLine(TQueuedLine& Item)
{
    FCurrentReply = Item.Reply;
    FExpectReplyData = Item.Reply && Item.Reply->FBuffer;
    ExecuteLine(Item.Line);
    FinishReply(Item.Reply, TReplySlot::Failed);
    FExpectReplyData = false;
    FCurrentReply.reset();
}

void TCustomComPacketSenderThread::FinishReply(const std::shared_ptr<TReplySlot>& Slot, TReplySlot::TState State)
{
    if (!Slot) return;
    std::lock_guard<std::mutex> Lock(Slot->Lock);
    if (Slot->State != TReplySlot::Pending) return;
    Slot->State = State;
    Slot->Done.Set();
}

void TCustomComPacketSenderThread::DropQueuedLines()
{
    while (auto Item = FCmdQueue.Take()) FinishReply(Item->Reply, TReplySlot::Dropped);
}

void TCustomComPacketSenderThread::SignalReply() { FinishReply(FCurrentReply, TReplySlot::Answered); }

bool TCustomComPacketSenderThread::WriteResult(const std::function<void(void* Buffer, int Size)>& Write)
{
    if (!FCurrentReply) return false;
    std::lock_guard<std::mutex> Lock(FCurrentReply->Lock);
    if (FCurrentReply->Detached || FCurrentReply->State != TReplySlot::Pending || !FCurrentReply->FBuffer) return false;
    Write(FCurrentReply->FBuffer, FCurrentReply->FSize);
    return true;
}

int TCustomComPacketSenderThread::ResultSize() { return FCurrentReply ? FCurrentReply->FSize : 0; }

bool TCustomComPacketSenderThread::MayContinue() const { return !FAborted && !FStopEvent.IsSet(); }

void TCustomComPacketSenderThread::Abort()
{
    // Told first, so the notice always comes before the ones of the script's end.
    PostNotify(hlnScriptStatus, reinterpret_cast<LPARAM>(LinkTexts::ProcessAborted));
    FAborted = true;
    FAbortEvent.Set();
}

void TCustomComPacketSenderThread::CancelQueuedScripts() { ++FAborts; }

// ----- lines and scripts ------------------------------------------------------------

bool TCustomComPacketSenderThread::ExecuteLine(const std::string& Line)
{
    TResGuard::TGuard Guard(FThreadLock);
    FLineFault = TScriptFault::None;
    const std::string Upper = AnsiUpper(Line);
    // A script line is what the operator wrote: its word begins it, so a word further on
    // (inside an Info text, say) is never taken for it, and a blank line does nothing.
    const bool Script = FScriptMode;
    const std::size_t Begin = Upper.find_first_not_of(" \t\r\n");
    if (Script && Begin == std::string::npos) return true;
    for (const TScriptCmdData& Entry : FCommands) {
        if (Entry.Word.empty()) continue;
        const std::size_t At = Script ? Begin : Upper.find(Entry.Word);
        if (At == std::string::npos || !IsWholeWordAt(Upper, At, Entry.Word)) continue;
        try {
            return Entry.Handler(Line, static_cast<int>(At) + 1);
        } catch (const std::exception&) {
            // A script's line is told as the script's, with the line; a direct line's
            // fault is the link's notice.
            if (Script)
                SetLineFault(TScriptFault::CommandError);
            else
                PostNotice(LinkTexts::CommandError);
            return false;
        }
    }
    if (Script) SetLineFault(TScriptFault::UnknownWord);
    return false;
}

void TCustomComPacketSenderThread::PostLineFault(TScriptFault Fault, std::int32_t Index, const std::string& Line)
{
    FNotifier.PostText(hlnScriptLineFault, ScriptFaultText(Fault, Index, Line, FOwner && FOwner->IsConnected()));
}

void TCustomComPacketSenderThread::RunQueuedScript(const TQueuedScript& Script)
{
    // Cleared before the count is read: an abort that comes after the reading still sets
    // the flag, and so still ends this script before its first line.
    FAborted = false;
    FAbortEvent.Reset();
    // A Stop that came while the script still waited behind another exchange was meant
    // for it: it never runs, so nothing moves after the Stop and none of its notices
    // reaches the run started next.
    if (Script.AbortsBefore != FAborts.load()) return;
    RunScriptLines(Script.Lines);
}

void TCustomComPacketSenderThread::RunScriptLines(const TScriptStrings& Script)
{
    FLineIndex = 0;
    FScriptRunning = true;
    FScriptMode = true;
    FCycle = TScriptCycleData{};
    FCycleOpened = false;
    PostNotify(hlnScriptStarted, 0);
    PostNotify(hlnScriptStatus, reinterpret_cast<LPARAM>(LinkTexts::ScriptRunning));
    // The script is judged whole before its first line: a fault of its own on any line,
    // however far on or however often its cycles would run first, stops it before
    // anything moves. An abort while it is judged leaves it unjudged and unrun.
    const TScriptVerdict Verdict = JudgeScript(Script);
    if (Verdict.Fault != TScriptFault::None) {
        const auto Index = static_cast<std::int32_t>(Verdict.Line);
        PostNotify(hlnScriptLine, Index);
        PostNotify(hlnScriptLineFailed, Index);
        PostLineFault(Verdict.Fault, Index, Script[Verdict.Line]);
        FLineIndex = static_cast<std::int32_t>(Script.size());
    } else if (!Verdict.Whole) {
        FLineIndex = static_cast<std::int32_t>(Script.size());
    } else {
        PostNotify(hlnScriptJudged, static_cast<LPARAM>(Script.size()));
    }
    while (FLineIndex >= 0 && static_cast<std::size_t>(FLineIndex) < Script.size() && MayContinue()) {
        if (!FCmdQueue.Event.IsSet()) {
            const std::int32_t Index = FLineIndex;
            PostNotify(hlnScriptLine, Index);
            const std::string& Line = Script[static_cast<std::size_t>(Index)];
            if (ExecuteLine(Line)) {
                ++FLineIndex;
                continue;
            }
            PostNotify(hlnScriptLineFailed, Index);
            // An abort (the operator's Stop, a pressure out of reach) has ended the script
            // and says so itself.
            if (!MayContinue()) break;
            // A line that fails stops the script, told with its line: a script's own
            // fault in a dry run as in a run, and in a run any line not carried out. A
            // dry run sends next to nothing, and what it could not send is no fault of
            // the script.
            const TScriptFault Fault = FLineFault != TScriptFault::None ? FLineFault : TScriptFault::NotCarriedOut;
            if (Fault == TScriptFault::NotCarriedOut && DryRunning()) {
                ++FLineIndex;
                continue;
            }
            PostLineFault(Fault, Index, Line);
            break;
        }
        // A direct command goes between two script lines.
        if (auto Item = FCmdQueue.Take()) {
            if (FOwner->IsConnected()) {
                FScriptMode = false;
                RunQueuedLine(*Item);
                FScriptMode = true;
            } else {
                FinishReply(Item->Reply, TReplySlot::Failed);
            }
        }
    }
    FCycles.clear();
    FCycle = TScriptCycleData{};
    FCycleOpened = false;
    FScriptMode = false;
    // The abort belonged to this script; the next one starts afresh.
    FAborted = false;
    FAbortEvent.Reset();
    FScriptRunning = false;
    // Told only now that the thread has left the script: whoever acts on the news (a
    // direct line, the next script) finds it idle.
    PostNotify(hlnScriptStatus, reinterpret_cast<LPARAM>(LinkTexts::ScriptFinished));
    PostNotify(hlnScriptFinished, 0);
}

bool TCustomComPacketSenderThread::Title(const std::string&, int) { return true; }

bool TCustomComPacketSenderThread::Repeat(const std::string& Line, int Position)
{
    // Read before anything changes, so a bad count leaves the cycles as they were.
    std::int32_t Count = EndlessRepeatCount;
    if (!ReadRepeatCount(Line, Position, Count)) {
        // A direct line's fault is the link's "Command error!".
        if (!FScriptMode) throw EIntegerError("REPEAT count is no whole number");
        SetLineFault(TScriptFault::CountNotNumber);
        return false;
    }
    if (FCycle.Count != 0) {
        // Cycles nest eight deep: a ninth ends the script at this line.
        if (FCycles.size() >= MaxSavedCycles) {
            SetLineFault(TScriptFault::CyclesTooDeep);
            return false;
        }
        FCycles.push_back(FCycle);
    }
    FCycle.RepeatLine = FLineIndex;
    FCycle.Count = Count;
    FCycleOpened = true;
    PostNotify(hlnRepeatBegin, CycleWord(FCycles.size(), Count));
    return true;
}

bool TCustomComPacketSenderThread::EndRepeat(const std::string& Line, int Position)
{
    if (FScriptMode && !IsWholeValue(GetValueText(Line, Position, "ENDREPEAT"), TValueForm::None)) {
        SetLineFault(TScriptFault::ValueExtra);
        return false;
    }
    // Without an open cycle there is nothing to jump back to.
    if (!FCycleOpened) {
        SetLineFault(TScriptFault::NoCycleOpen);
        return false;
    }
    FCycle.EndRepeatLine = FLineIndex;
    const std::int32_t Before = FCycle.Count;
    FCycle.Count = static_cast<std::int32_t>(static_cast<std::uint32_t>(Before) - 1u);
    if (Before != 1) {
        if (SendNotify(hlnRepeatContinue, FCycle.Count) != 0) {
            FLineIndex = FCycle.RepeatLine;
            PostNotify(hlnRepeatNext, CycleWord(FCycles.size(), FCycle.Count));
            return true;
        }
    }
    if (FCycles.empty()) {
        // No cycle is open any more, also after one the window ended early: the next
        // REPEAT saves nothing.
        FCycle = TScriptCycleData{};
        FCycleOpened = false;
        return true;
    }
    PostNotify(hlnRepeatEnd, CycleWord(FCycles.size(), 0));
    FCycle = FCycles.back();
    FCycles.pop_back();
    return true;
}

// ----- packets ----------------------------------------------------------------------

bool TCustomComPacketSenderThread::SendPacket(int Length, const char* Payload)
{
    return SendPacketImpl(Length, Payload, false);
}

bool TCustomComPacketSenderThread::SendAbortPacket(int Length, const char* Payload)
{
    return SendPacketImpl(Length, Payload, true);
}

void TCustomComPacketSenderThread::ClearAbortWhenIdle()
{
    if (!FScriptRunning) {
        FAborted = false;
        FAbortEvent.Reset();
    }
}

void TCustomComPacketSenderThread::WaitForSendInterval()
{
    const DWORD Interval = FMinSendInterval;
    if (Interval == 0) return;
    // The tick counter steps in whole milliseconds; the precise clock keeps the spacing
    // from falling a fraction of a millisecond short of the interval.
    for (;;) {
        const DWORD Elapsed = GetTickCount() - FLastSendTick;
        const std::uint64_t ElapsedMicros = MicrosecondsNow() - FLastSendMicros;
        if (Elapsed >= Interval && ElapsedMicros >= std::uint64_t(Interval) * 1000) return;
        DWORD Rest = Elapsed < Interval ? Interval - Elapsed : 0;
        if (ElapsedMicros < std::uint64_t(Interval) * 1000)
            Rest = std::max<DWORD>(Rest,
                                   static_cast<DWORD>((std::uint64_t(Interval) * 1000 - ElapsedMicros + 999) / 1000));
        if (FStopEvent.WaitFor(std::max<DWORD>(Rest, 1))) return;
    }
}

bool TCustomComPacketSenderThread::SendPacketImpl(int Length, const char* Payload, bool AbortPacket)
{
    char Packet[MaxPacketText + 1];
    const int TextLength = FormatPacket(Payload, Length, Packet);
    if (TextLength < 0) {
        FOwner->LogToMonitor(LinkTexts::SentPrefix, LinkTexts::PayloadTooLong);
        return false;
    }
    FOwner->LogToMonitor(LinkTexts::SentPrefix, Packet);
    if (!FOwner->IsConnected()) return false;

    std::lock_guard<std::mutex> Turn(FExchangeTurn);
    // The stop packet of an abort goes out at once; late answers ahead of it are still
    // counted off in arrival order.
    if (!AbortPacket) AwaitLateAcknowledgements();
    if (!AbortPacket) FConfirmed = false;
    FExchangeWantsData = !AbortPacket && FExpectReplyData;
    {
        std::lock_guard<std::mutex> Lock(FReplyLock);
        FReplyLength = 0;
    }
    {
        std::lock_guard<std::mutex> Lock(FAnswerLock);
        FAnswersThisExchange = 0;
    }
    WaitForSendInterval();
    bool Confirmed = false;
    bool Answered = false;
    bool PortClosed = false;
    int AttemptsWritten = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point FirstWrite, LastWrite, AnswerTime;
    const int Timeout = std::max(0, FComfirmationCmdTimeout.load());
    // A setting below one would send nothing at all and still call the device silent.
    const int Attempts = std::max(1, FNumRepeatCommand.load());
    // The wire carries no number that would let the instrument tell a repeated packet
    // from a new one: a packet written again into a silence is carried out again when
    // the instrument comes back to read it. So a packet met by silence is not written
    // again until the instrument has spoken and left it unanswered. A query alone keeps
    // to its attempts: its caller waits for it, and asking twice moves nothing.
    const bool WaitsOutSilence = !AbortPacket && !FExchangeWantsData;
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        FAckOk.Reset();
        FAckFailed.Reset();
        FHeard.Reset();
        const std::uint64_t HeardBefore = FHeardCount.load();
        const unsigned ClosesBefore = FOwner->PortCloses();
        const int Written = FPort->Write(Packet, TextLength + 1);
        FLastSendTick = GetTickCount();
        FLastSendMicros = MicrosecondsNow();
        int Which = 1;  // a write that failed counts as a refused attempt
        if (Written == TextLength + 1) {
            LastWrite = Clock::now();
            if (AttemptsWritten++ == 0) FirstWrite = LastWrite;
            // Only the exchanges of the running script give way to its abort.
            Which = (!AbortPacket && FScriptMode)
                        ? WaitForAny({&FAckOk, &FAckFailed, &FStopEvent, &FAbortEvent}, static_cast<unsigned>(Timeout))
                        : WaitForAny({&FAckOk, &FAckFailed, &FStopEvent}, static_cast<unsigned>(Timeout));
        }
        bool Shortcut = AbortPacket || (FScriptMode && FAborted);
        if (Which < 0 && WaitsOutSilence && FHeardCount.load() == HeardBefore) {
            const TSilenceEnd End = AwaitEndOfSilence(Timeout, ClosesBefore);
            if (End == TSilenceEnd::PortLost) {
                PortClosed = true;
                break;
            }
            if (End == TSilenceEnd::GivenUp) {
                FOwner->LogToMonitor(LinkTexts::SentPrefix, LinkTexts::GivenUpAfterClose);
                PortClosed = true;
                break;
            }
            // An abort, whatever line waits: the stop packet must not wait behind it.
            Shortcut = Shortcut || End == TSilenceEnd::Aborted;
            Which = End == TSilenceEnd::Answered  ? 0
                    : End == TSilenceEnd::Refused ? 1
                    : End == TSilenceEnd::Stopped ? 2
                                                  : -1;
            // A line of the operator's whose port the operator closed meanwhile is given
            // up: written again after a later Connect, it would act long after its press.
            // A script's line is the run's next step, and the run still waits for it.
            if (End == TSilenceEnd::Unanswered && !FScriptMode && FOwner->PortCloses() != ClosesBefore) {
                FOwner->LogToMonitor(LinkTexts::SentPrefix, LinkTexts::GivenUpAfterClose);
                PortClosed = true;
                break;
            }
        }
        if (Which == 0 && !Answered) {
            Answered = true;
            AnswerTime = Clock::now();
        }
        if (Which == 0 || Which == 2 || Shortcut) {
            Confirmed = true;
            break;
        }
        FOwner->LogToMonitor(LinkTexts::SentPrefix, Which == 1 ? LinkTexts::WriteFailed : LinkTexts::WriteTimeout);
    }
    if (!Confirmed && !PortClosed && !AbortPacket && FAwaitAnswer && AttemptsWritten > 0)
        Confirmed = AwaitAnswer(Timeout, Answered, AnswerTime, PortClosed);
    FExchangeWantsData = false;
    {
        // Every attempt written and not yet answered will be answered late, if at all.
        // The first answer is taken as the first attempt's, which tells how slow the
        // instrument is; the late ones are awaited that long after the last attempt and
        // one time-out more, and then given up.
        std::lock_guard<std::mutex> Lock(FAnswerLock);
        const int Owed = AttemptsWritten - FAnswersThisExchange;
        if (Owed > 0) {
            const Clock::duration Latency = Answered ? std::max(AnswerTime - FirstWrite, Clock::duration::zero())
                                                     : Clock::duration(std::chrono::milliseconds(Timeout));
            FLateAnswersOwed += Owed;
            FLateAnswersDeadline = LastWrite + Latency + std::chrono::milliseconds(Timeout);
            FLateAnswersHeard = FHeardCount.load();
            FLateAnswersDone.Reset();
        }
    }
    if (Confirmed) {
        if (!AbortPacket) FConfirmed = true;
        return true;
    }
    // A port closed while the line waited for its answer was closed by the operator, or
    // its loss was told by the port itself.
    if (PortClosed) {
        FinishReply(FCurrentReply, TReplySlot::Dropped);
        return false;
    }
    FOwner->Disconnect();
    if (FCurrentReply)
        FinishReply(FCurrentReply, TReplySlot::Failed);  // the waiting caller reports it
    else if (!FPort->LineLost())                         // else the port has told of it
        PostNotice(LinkTexts::DeviceNotResponding);
    return false;
}

bool TCustomComPacketSenderThread::AwaitAnswer(int Timeout, bool& Answered,
                                               std::chrono::steady_clock::time_point& AnswerTime, bool& PortClosed)
{
    // The attempts are written; the first answer to any of them confirms the line, the
    // others are counted off as late answers. Each slice looks at the port again.
    const unsigned Slice = static_cast<unsigned>(std::max(Timeout, 50));
    for (;;) {
        if (!FOwner->IsConnected() || FPort->LineLost()) {
            PortClosed = true;
            return false;
        }
        const int Which = WaitForAny({&FAckOk, &FAckFailed, &FStopEvent, &FAbortEvent}, Slice);
        if (Which == 0 || Which == 2) {
            if (Which == 0 && !Answered) {
                Answered = true;
                AnswerTime = std::chrono::steady_clock::now();
            }
            return true;
        }
        // Refused, or a script's abort, whose stop packet must not wait behind this line.
        if (Which == 1 || Which == 3) return false;
    }
}

TCustomComPacketSenderThread::TSilenceEnd TCustomComPacketSenderThread::AwaitEndOfSilence(int Timeout,
                                                                                          unsigned ClosesBefore)
{
    FOwner->LogToMonitor(LinkTexts::SentPrefix, LinkTexts::AwaitingSilence);
    FInSilence = true;
    struct TSilenceMark {
        std::atomic<bool>& Flag;
        ~TSilenceMark() { Flag = false; }
    } Mark{FInSilence};
    // A silence is no lost line: the port stays as it is, and only its own failure ends
    // the wait. Each slice looks at the port again. A port closed and opened again
    // meanwhile (a reconnect) leaves a script's line waiting: the instrument still holds
    // what it read, and the run waits for it. A line of the operator's gets one time-out
    // on the port opened again; an instrument still silent then may never have heard it,
    // and the lines behind it must not wait on it.
    const unsigned Slice = static_cast<unsigned>(std::max(Timeout, 50));
    const auto Ended = [](int Which) {
        return Which == 0   ? TSilenceEnd::Answered
               : Which == 1 ? TSilenceEnd::Refused
               : Which == 2 ? TSilenceEnd::Stopped
                            : TSilenceEnd::Aborted;
    };
    bool Reopened = false;
    for (;;) {
        if (FPort->LineLost()) return TSilenceEnd::PortLost;
        const int Which = WaitForAny({&FAckOk, &FAckFailed, &FStopEvent, &FAbortEvent, &FHeard}, Slice);
        if (Which >= 0 && Which <= 3) return Ended(Which);
        if (Which == 4) break;
        if (FScriptMode || FOwner->PortCloses() == ClosesBefore || !FOwner->IsConnected()) continue;
        if (Reopened) return TSilenceEnd::GivenUp;
        Reopened = true;
    }
    // The instrument speaks again. Having read the packet in its silence, it answers it
    // now; left unanswered, the packet never reached it.
    const int Which = WaitForAny({&FAckOk, &FAckFailed, &FStopEvent, &FAbortEvent}, static_cast<unsigned>(Timeout));
    if (Which >= 0) return Ended(Which);
    return FPort->LineLost() ? TSilenceEnd::PortLost : TSilenceEnd::Unanswered;
}

void TCustomComPacketSenderThread::InstrumentHeard()
{
    ++FHeardCount;
    FHeard.Set();
}

void TCustomComPacketSenderThread::AwaitLateAcknowledgements()
{
    std::chrono::steady_clock::time_point Deadline;
    {
        std::lock_guard<std::mutex> Lock(FAnswerLock);
        if (FLateAnswersOwed == 0) return;
        Deadline = FLateAnswersDeadline;
    }
    for (;;) {
        const auto Now = std::chrono::steady_clock::now();
        if (Now >= Deadline) break;
        const auto Rest = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Now).count();
        if (WaitForAny({&FLateAnswersDone, &FStopEvent}, static_cast<unsigned>(Rest)) >= 0) break;
    }
    // What has not come by now is taken as lost; anything later would be an answer to
    // this packet. An instrument silent since it was written to reads them first when it
    // comes back.
    std::lock_guard<std::mutex> Lock(FAnswerLock);
    if (FHeardCount.load() != FLateAnswersHeard) FLateAnswersOwed = 0;
}

bool TCustomComPacketSenderThread::CountAnswer()
{
    std::lock_guard<std::mutex> Lock(FAnswerLock);
    if (FLateAnswersOwed > 0) {
        if (--FLateAnswersOwed == 0) FLateAnswersDone.Set();
        return false;
    }
    ++FAnswersThisExchange;
    return true;
}

void TCustomComPacketSenderThread::SpoiledAcknowledgementReceived() { CountAnswer(); }

void TCustomComPacketSenderThread::AcknowledgeReceived(bool Positive, const char* Data, int Length)
{
    if (!CountAnswer()) {
        const std::string Reply = Positive ? "OK!" + std::string(Data, static_cast<std::size_t>(std::max(Length, 0)))
                                           : std::string(LinkTexts::Refused);
        FOwner->LogToMonitor(LinkTexts::LateReplyPrefix, Reply);
        return;
    }
    if (!Positive) {
        FAckFailed.Set();
        return;
    }
    // A bare acknowledgement is not the answer a waiting query needs.
    if (Length <= 0 && FExchangeWantsData) return;
    {
        std::lock_guard<std::mutex> Lock(FReplyLock);
        // Replies of the instrument are far shorter; anything longer is cut to the buffer.
        FReplyLength = std::clamp(Length, 0, static_cast<int>(sizeof FReplyData));
        if (FReplyLength > 0) std::memcpy(FReplyData, Data, static_cast<std::size_t>(FReplyLength));
    }
    FAckOk.Set();
}

std::string TCustomComPacketSenderThread::ReplyData()
{
    std::lock_guard<std::mutex> Lock(FReplyLock);
    return std::string(FReplyData, static_cast<std::size_t>(FReplyLength));
}
