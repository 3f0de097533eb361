/*
 * Carries out the script statements that have no instrument word of their own, and binds them into
 * the thread's command table. Install wraps each handler in a callback that holds the statements
 * through a shared pointer. Pauses and delays read their seconds, wait on the sender thread in
 * one-second steps measured from their start while watching for an abort, and then hand their
 * length to the prognosis. MechActivaton only arms an amplitude in FActivationSteps; the next
 * carried-out pause spends it on rocking the revolver and then clears it. The value and text
 * statements post their notices to the script window.
 */
#include "hwzel/ScriptStatements.h"

#include <algorithm>
#include <cmath>
#include "hwzel/CommandEncoding.h"
#include "hwzel/LinkTexts.h"
#include "hwzel/ScriptPrognosis.h"
#include "hwzel/ZelComPacketSenderThread.h"
#include "hwzel/ZelCommandSet.h"
#include "platform/ui/Timers.h"

namespace {

// Direction codes handed to SendTurn for the revolver; the rocking alternates between the two.
constexpr std::uint8_t Clockwise = 1;
constexpr std::uint8_t CounterClockwise = 2;
// How often a pause looks at the abort.
constexpr unsigned LookMs = 10;

// Turns the address of a text into a notice payload, the way PostDecodeError sends
// LinkTexts::DecodeError.
LPARAM Address(const void* Value) { return reinterpret_cast<LPARAM>(Value); }

}  // namespace

TScriptStatements::TScriptStatements(TZelComPacketSenderThread& Thread, TZelCommandSet& Set,
                                     TScriptPrognosis& Prognosis)
    : FThread(Thread), FSet(Set), FPrognosis(Prognosis)
{
}

void TScriptStatements::Install(const std::shared_ptr<TScriptStatements>& Self)
{
    using TMember = bool (TScriptStatements::*)(const std::string&, int, const TZelWord&);
    struct TBinding {
        const char* Word;
        TMember Handler;
    };
    static const TBinding Bindings[] = {
        {"Pause", &TScriptStatements::Pause},
        {"Delay", &TScriptStatements::Delay},
        {"MechActivaton", &TScriptStatements::MechActivaton},
        {"PlateArea=", &TScriptStatements::PlateArea},
        {"DipperHeight=", &TScriptStatements::DipperHeight},
        {"Info", &TScriptStatements::Info},
        {"Label", &TScriptStatements::Label},
    };
    for (const TBinding& B : Bindings) {
        const TMember Handler = B.Handler;
        // Each callback holds Self, so the statements live as long as the command table keeps
        // their words.
        FSet.SetStatement(B.Word, [Self, Handler](const std::string& Line, int Position, const TZelWord& Word) {
            return ((*Self).*Handler)(Line, Position, Word);
        });
    }
    // The statements that only tell the script window something.
    struct TNotice {
        const char* Word;
        THlNotifyCode Code;
        LPARAM Payload;
    };
    static const TNotice Notices[] = {
        {"DipperZero", hlnScriptDipperZero, 0},
        {"NewLayer", hlnScriptNewLayer, 0},
        {"RecordOn", hlnScriptRecord, 1},
        {"RecordOff", hlnScriptRecord, 0},
    };
    for (const TNotice& N : Notices) {
        // Points into the static table, so the pointer stays valid for every later call of the
        // callback.
        const TNotice* Notice = &N;
        FSet.SetStatement(N.Word, [Self, Notice](const std::string&, int, const TZelWord&) {
            Self->Post(Notice->Code, Notice->Payload);
            return true;
        });
    }
}

// ----- pauses and delays --------------------------------------------------------------

bool TScriptStatements::ReadSeconds(const std::string& Line, int Position, const TZelWord& Word, std::int32_t& Seconds)
{
    const std::string Text = GetValueText(Line, Position, Word.Word);
    // When the value does not read, the status shows the decode error and the line gets its fault;
    // the caller then returns false without waiting or predicting.
    if (ReadIntegerValue(Text, Seconds)) return true;
    PostDecodeError();
    Fault(ValueTextFault(Text, Word.Form));
    return false;
}

void TScriptStatements::Fault(TScriptFault Kind)
{
    static_cast<TCustomComPacketSenderThread&>(FThread).SetLineFault(Kind);
}

bool TScriptStatements::Pause(const std::string& Line, int Position, const TZelWord& Word)
{
    std::int32_t Seconds = 0;
    if (!ReadSeconds(Line, Position, Word, Seconds)) return false;
    // Only a carried-out run waits, and an armed amplitude turns that wait into rocking. A dry run
    // still posts the end and counts the seconds in the prognosis.
    if (FSet.ExecuteCommands) {
        if (FActivationSteps > 0)
            Rock(Seconds);
        else
            CountDown(Seconds);
    }
    // After a countdown of 3, 2, 1, this notice with 0 marks the end; it is sent even when nothing
    // waited.
    Post(hlnScriptPause, 0);
    // Seconds reads the count as unsigned, so a count of -1 predicts 4294967295 seconds.
    FPrognosis.Step(TPrognosisEffect::Pause, TScriptPrognosis::Seconds(Seconds));
    return true;
}

bool TScriptStatements::Delay(const std::string& Line, int Position, const TZelWord& Word)
{
    std::int32_t Seconds = 0;
    if (!ReadSeconds(Line, Position, Word, Seconds)) return false;
    if (FSet.ExecuteCommands) {
        // Each deadline is Start plus whole seconds, so time lost within a step does not add up:
        // for 3 seconds the deadlines are Start+1000, +2000 and +3000.
        const std::uint32_t Start = GetTickCount();
        std::uint32_t Passed = 0;
        // A negative count runs for as long as the script is not aborted.
        for (std::uint32_t Left = static_cast<std::uint32_t>(Seconds); Left != 0 && MayGoOn(); --Left)
            if (!SleepUntil(Start + ++Passed * 1000u)) break;
    }
    FPrognosis.Step(TPrognosisEffect::Delay, TScriptPrognosis::Seconds(Seconds));
    return true;
}

void TScriptStatements::CountDown(std::int32_t Seconds)
{
    const std::uint32_t Start = GetTickCount();
    std::uint32_t Passed = 0;
    // A negative count goes on below zero until the script is aborted.
    for (std::int64_t Left = Seconds; Left != 0 && MayGoOn(); --Left) {
        // Posts the seconds left before each second: for a count of 3 that is 3, 2, 1, and Pause
        // then posts 0.
        Post(hlnScriptPause, static_cast<LPARAM>(Left));
        if (!SleepUntil(Start + ++Passed * 1000u)) break;
    }
}

// Rocks the revolver about its place for the length of the pause: half a swing out,
// full swings from side to side, and half a swing back when no full swing fits in the
// time left.
void TScriptStatements::Rock(std::int32_t Seconds)
{
    // Total is in ms. A negative count gives a negative Total, so Remaining is 0 from the start
    // and the rocking ends after the half swing out and back.
    const std::int64_t Total = std::int64_t{Seconds} * 1000;
    const std::uint32_t Start = GetTickCount();
    int Swings = 0;
    bool Done = false;
    while (!Done && MayGoOn()) {
        // The unsigned difference keeps Elapsed right across a wrap of the tick count.
        const std::int64_t Elapsed = static_cast<std::uint32_t>(GetTickCount() - Start);
        const std::int64_t Remaining = Elapsed > Total ? 0 : Total - Elapsed;
        Post(hlnScriptPause, static_cast<LPARAM>(Remaining / 1000));
        // The first step always swings out, so even a zero-second pause goes out and back.
        if (Swings > 0) {
            // Average swing length, with the first half swing counted as half: after a 500 ms half
            // swing and a 1000 ms full swing, Elapsed 1500 and Swings 2 give 1500 / 1.5 = 1000 ms.
            // The 0.000001 floor keeps the next division from being by zero when no time has
            // passed.
            const double Swing = std::max(static_cast<double>(Elapsed) / (Swings - 0.5), 0.000001);
            // Done once less than one swing fits in Remaining; that step turns back to the centre
            // and ends the loop.
            Done = std::floor(static_cast<double>(Remaining) / Swing) == 0;
        }
        MechActivationStep(Done);
        ++Swings;
    }
    // The amplitude is armed for one pause only; the next pause counts down unless MechActivaton
    // arms it again.
    FActivationSteps = 0;
    FActivationSide = 0;
}

void TScriptStatements::MechActivationStep(bool Done)
{
    const std::int32_t Amplitude = FActivationSteps;
    if (Amplitude <= 0) return;
    const std::uint32_t Half = static_cast<std::uint32_t>(Amplitude);
    const std::uint32_t Full = 2 * Half;
    // With amplitude 100, the revolver turns 100 clockwise out, then 200 counterclockwise, 200
    // clockwise and so on, each full swing crossing the centre to the other side.
    if (!Done) {
        if (FActivationSide == 0) {
            TurnRevolver(Clockwise, Half);
            FActivationSide = -1;
        } else if (FActivationSide == -1) {
            TurnRevolver(CounterClockwise, Full);
            FActivationSide = 1;
        } else {
            TurnRevolver(Clockwise, Full);
            FActivationSide = -1;
        }
        return;
    }
    // Back to the centre; the pause resets the side afterwards.
    if (FActivationSide == -1)
        TurnRevolver(CounterClockwise, Half);
    else if (FActivationSide == 1)
        TurnRevolver(Clockwise, Half);
}

bool TScriptStatements::TurnRevolver(std::uint8_t Direction, std::uint32_t Steps)
{
    return FSet.SendTurn(ZelPacket::GroupRevolver, Direction, Steps);
}

void TScriptStatements::Post(std::uint32_t Code, LPARAM Payload)
{
    static_cast<TCustomComPacketSenderThread&>(FThread).PostNotify(Code, Payload);
}

bool TScriptStatements::MayGoOn()
{
    const TCustomComPacketSenderThread& Base = FThread;
    // A step goes on only while the run may continue and the instrument has confirmed the last
    // packet.
    return Base.MayContinue() && Base.LastPacketConfirmed();
}

bool TScriptStatements::SleepUntil(std::uint32_t Until)
{
    const TCustomComPacketSenderThread& Base = FThread;
    for (;;) {
        if (!Base.MayContinue()) return false;
        // The signed difference stays right across a wrap of the tick count, so a deadline just
        // past the wrap still gives a small positive Left.
        const std::int32_t Left = static_cast<std::int32_t>(Until - GetTickCount());
        if (Left <= 0) return true;
        // Sleeping at most LookMs lets an abort end the wait within about 10 ms.
        Sleep(std::min<unsigned>(static_cast<unsigned>(Left), LookMs));
    }
}

// ----- values and texts for the script window ---------------------------------------

bool TScriptStatements::MechActivaton(const std::string& Line, int Position, const TZelWord& Word)
{
    std::int32_t Steps = 0;
    const std::string Text = GetValueText(Line, Position, Word.Word);
    // Only arms the amplitude; the next carried-out pause does the rocking.
    if (ReadIntegerValue(Text, Steps)) {
        FActivationSteps = Steps;
        return true;
    }
    // The amplitude is optional: without one the configured one is armed. One that is
    // there and does not read is a fault of a script line.
    PostDecodeError();
    const TScriptFault Kind = ValueTextFault(Text, Word.Form);
    const TCustomComPacketSenderThread& Base = FThread;
    // A missing value, or an unreadable one outside script mode, falls back to the thread's
    // MechActivationSteps; in both cases the decode error has already been posted.
    if (Kind != TScriptFault::ValueMissing && Base.ScriptMode()) {
        Fault(Kind);
        return false;
    }
    FActivationSteps = FThread.MechActivationSteps;
    return true;
}

bool TScriptStatements::PostNumber(std::uint32_t Code, const std::string& Text)
{
    double Value = 0;
    // Unlike ReadSeconds, this path posts no decode error to the status; it only sets the line's
    // fault.
    if (!ReadNumberValue(Text, Value)) {
        Fault(ValueTextFault(Text, TValueForm::Number));
        return false;
    }
    FThread.Notifier().PostValue(Code, Value);
    return true;
}

bool TScriptStatements::PlateArea(const std::string& Line, int Position, const TZelWord& Word)
{
    return PostNumber(hlnScriptPlateArea, GetValueText(Line, Position, Word.Word));
}

bool TScriptStatements::DipperHeight(const std::string& Line, int Position, const TZelWord& Word)
{
    return PostNumber(hlnScriptDipperHeight, GetValueText(Line, Position, Word.Word));
}

bool TScriptStatements::Info(const std::string& Line, int Position, const TZelWord& Word)
{
    // The text goes as it stands, with no check, so Info and Label always return true.
    FThread.Notifier().PostText(hlnScriptInfo, GetValueText(Line, Position, Word.Word));
    return true;
}

bool TScriptStatements::Label(const std::string& Line, int Position, const TZelWord& Word)
{
    FThread.Notifier().PostText(hlnScriptLabel, GetValueText(Line, Position, Word.Word));
    return true;
}

void TScriptStatements::PostDecodeError() { Post(hlnScriptStatus, Address(LinkTexts::DecodeError)); }

void InstallScriptStatements(TZelComPacketSenderThread& Thread)
{
    TZelCommandSet& Set = *Thread.CommandSet;
    // The OnPrognosisStep handler keeps the prognosis alive through its copy of the shared
    // pointer, while Install makes the bound words keep the statements alive.
    auto Prognosis = std::make_shared<TScriptPrognosis>(Thread, Set);
    auto Statements = std::make_shared<TScriptStatements>(Thread, Set, *Prognosis);
    Statements->Install(Statements);
    Set.OnPrognosisStep = [Prognosis](TPrognosisEffect Effect, double First, double Second) {
        Prognosis->Step(Effect, First, Second);
    };
}
