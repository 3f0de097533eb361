/*
 * Turns the instrument's incoming info and message packets into notices for the program, and keeps
 * the device's last known state. The constructor creates the sender thread, hands it to the base
 * and starts it, then registers one receive handler per info kind and per message code, each a
 * lambda bound to this link. Info handlers read hex fields into records and post copies of them.
 * Message handlers post a notice and, for stop reports, raise the sender thread's atomic done
 * flags that its waits poll. FDeviceState is shared between the receive side and its readers
 * through FDeviceStateLock.
 */
#include "hwzel/ZelComLink.h"

#include "hwzel/Ushowbuffer.h"
#include "platform/serial/ComPort.h"
#include "platform/base/IniFiles.h"

namespace {

// How a message packet turns into a notification.
enum class TMessageRule {
    NeedsField,    // posted with field 0; nothing without a field
    DrivesStop,    // sets the drive flag; field 0 or 0
    RotatorStop,   // sets the rotator flag; 0
    RevolverStop,  // sets the revolver flag; 0
    Plain          // posted with 0 whatever the fields
};

// One row per message code: the notice to post, and the rule that picks its parameter and any done
// flag to raise.
struct TMessageEntry {
    const char* Code;
    THlNotifyCode Notify;
    TMessageRule Rule;
};

// Each code is matched as the two-character string shown and gets its own handler in
// RegisterReceiveHandlers.
const TMessageEntry MessageTable[] = {
    {"01", hlnIsothermCycle, TMessageRule::NeedsField},
    {"02", hlnIsothermCompleted, TMessageRule::NeedsField},
    {"03", hlnMotionState, TMessageRule::NeedsField},
    {"04", hlnDrivesStopped, TMessageRule::DrivesStop},
    {"05", hlnDepositionStroke, TMessageRule::NeedsField},
    {"06", hlnDepositionCompleted, TMessageRule::NeedsField},
    {"07", hlnPressureControl, TMessageRule::Plain},
    {"08", hlnSubstanceOver, TMessageRule::NeedsField},
    {"09", hlnContinueAllowed, TMessageRule::Plain},
    {"0A", hlnDipperRotatorStopped, TMessageRule::RotatorStop},
    {"0B", hlnRevolverStopped, TMessageRule::RevolverStop},
    {"10", hlnRollStarted, TMessageRule::Plain},
    {"11", hlnRollFinished, TMessageRule::Plain},
    {"12", hlnTapeStarted, TMessageRule::Plain},
    {"13", hlnTapeFinished, TMessageRule::Plain},
    {"14", hlnRollLimitSwitch, TMessageRule::Plain},
    {"15", hlnDiskStarted, TMessageRule::Plain},
    {"16", hlnDiskFinished, TMessageRule::Plain},
    {"17", hlnCylStarted, TMessageRule::Plain},
    {"18", hlnCylFinished, TMessageRule::Plain},
    {"19", hlnTdarStarted, TMessageRule::Plain},
    {"20", hlnTdarFinished, TMessageRule::Plain},
    {"21", hlnFilmPrepStarted, TMessageRule::Plain},
    {"22", hlnFilmPrepFinished, TMessageRule::Plain},
};

// These split a 16-bit pair packed into one field: 0x1234 gives a high byte of 0x12 and a low byte
// of 0x34, and bits above 15 are dropped.
std::uint8_t HighByte(std::uint32_t Value) { return static_cast<std::uint8_t>((Value >> 8) & 0xFF); }
std::uint8_t LowByte(std::uint32_t Value) { return static_cast<std::uint8_t>(Value & 0xFF); }

}  // namespace

TZelComLink::TZelComLink()
{
    auto Thread = std::make_unique<TZelComPacketSenderThread>(this);
    // The raw pointer is taken before the move, because after SetSenderThread the unique_ptr is
    // empty and the base owns the thread.
    FThread = Thread.get();
    SetSenderThread(std::move(Thread));
    FThread->Start();
    // The instrument needs a pause between two packets.
    FThread->SetMinSendInterval(50);
    // The message handlers reach the thread through FThread, which is already set by this point.
    RegisterReceiveHandlers();
}

TZelComLink::~TZelComLink()
{
    // The traffic monitor is released before Shutdown stops the link.
    ReleaseTrafficMonitorOf(this);
    Shutdown();
}

void TZelComLink::RegisterReceiveHandlers()
{
    struct TInfoEntry {
        const char* Kind;
        bool (TZelComLink::*Handler)(const TRCmdEventDetails&);
    };
    static const TInfoEntry InfoTable[] = {
        {"INF", &TZelComLink::InfoDeviceState}, {"IZT", &TZelComLink::InfoIsotherm},
        {"DEP", &TZelComLink::InfoDeposition},  {"INR", &TZelComLink::InfoDeviceStateRotator},
        {"CYL", &TZelComLink::InfoCylBalance},  {"TDP", &TZelComLink::InfoTape},
        {"RDP", &TZelComLink::InfoRoll},        {"DDP", &TZelComLink::InfoDisk},
        {"CDP", &TZelComLink::InfoCyl},         {"TDR", &TZelComLink::InfoTdar},
        {"IFP", &TZelComLink::InfoFilmPrep},
    };
    for (const TInfoEntry& Entry : InfoTable) {
        const auto Handler = Entry.Handler;
        // The member pointer is copied into the lambda, so each handler calls its own Info method
        // on this link.
        RegisterInfoHandler(Entry.Kind, [this, Handler](const TRCmdEventDetails& D) { return (this->*Handler)(D); });
    }
    for (const TMessageEntry& Entry : MessageTable) {
        // A pointer into the namespace-scope table stays valid for the whole program, so the
        // lambda can hold it instead of a copy.
        const TMessageEntry* E = &Entry;
        RegisterMessageHandler(Entry.Code, [this, E](const TRCmdEventDetails& D) {
            switch (E->Rule) {
            // Each report is posted before the wait it ends is released, so the program
            // hears of the stop before anything the released script line sends.
            case TMessageRule::NeedsField:
                // A packet without fields is not handled and posts nothing.
                if (D.Count() == 0) return false;
                PostNotify(E->Notify, static_cast<LPARAM>(D.Hex(0)));
                // Only a motion-state report whose field IsMotionStopCode accepts ends a drive
                // wait; other motion states are posted but leave DriveDone alone.
                if (E->Notify == hlnMotionState && IsMotionStopCode(D.Hex(0))) FThread->DriveDone = true;
                return true;
            case TMessageRule::DrivesStop:
                PostNotify(E->Notify, static_cast<LPARAM>(D.Hex(0)));
                // Without a field, 0 is stored, which replaces the field of any earlier report.
                FThread->DrivesStoppedField = D.Count() > 0 ? D.Hex(0) : 0;
                FThread->DriveDone = true;
                return true;
            case TMessageRule::RotatorStop:
                PostNotify(E->Notify, 0);
                FThread->RotatorDone = true;
                return true;
            case TMessageRule::RevolverStop:
                PostNotify(E->Notify, 0);
                FThread->RevolverDone = true;
                return true;
            case TMessageRule::Plain:
                // The fields are ignored, so even a packet without fields counts as handled.
                PostNotify(E->Notify, 0);
                return true;
            }
            // This is reached only for a rule value outside the enumeration.
            return false;
        });
    }
}

void TZelComLink::LoadSettings()
{
    // With no settings file, neither the base nor this class reads anything, and the thread keeps
    // its current values.
    if (SettingsFile().empty()) return;
    TCustomComLink::LoadSettings();
    TIniFile Ini(SettingsFile());
    // A missing key leaves the step count at 0.
    FThread->MechActivationSteps = Ini.ReadInteger("LBL", "MechActivationSteps", 0);
    // Attempts and their wait are positive and bounded, so a damaged file can neither
    // silence the link nor hang it for hours on one packet.
    FThread->SetNumRepeatCommand(Ini.ReadIntegerInRange("PortSettings", "NumRepeatCommand", 4, 1, 100));
    FThread->SetComfirmationCmdTimeout(
        Ini.ReadIntegerInRange("PortSettings", "ComfirmationCmdTimeout", 1000, 1, 60000));
}

int TZelComLink::SendCommand(std::string Line, void* Result, int ResultSize)
{
    // These two local lines open windows and never reach the instrument; both return 1.
    if (Line == "ShowSetup") {
        ShowPortSetup();
        return 1;
    }
    if (Line == "ShowBuffer") {
        ShowTrafficMonitor();
        return 1;
    }
    return TCustomComLink::SendCommand(std::move(Line), Result, ResultSize);
}

void TZelComLink::ShowTrafficMonitor() { ShowTrafficMonitorFor(this); }

// ----- info packets -----------------------------------------------------------------

TDeviceState TZelComLink::DeviceState() const
{
    // The copy is taken under the lock, so the caller never sees a report that is only partly
    // written.
    std::lock_guard<std::mutex> Lock(FDeviceStateLock);
    return FDeviceState;
}

template <typename TFill>
TDeviceState TZelComLink::UpdateDeviceState(TFill Fill)
{
    std::lock_guard<std::mutex> Lock(FDeviceStateLock);
    // Fill runs under the lock, and the returned copy is the state just after this update. The
    // posted record therefore stays consistent even if the next report arrives before the program
    // reads it.
    Fill(FDeviceState);
    return FDeviceState;
}

bool TZelComLink::InfoDeviceState(const TRCmdEventDetails& D)
{
    // With fewer than five fields, nothing changes and nothing is posted.
    if (D.Count() < 5) return false;
    const TDeviceState State = UpdateDeviceState([&D](TDeviceState& S) {
        S.barrier1Pos = D.SignedHex(0);
        S.dipperPos = D.SignedHex(1);
        S.balance = D.Hex(2);
        S.airTemp = D.Hex(3);
        S.troughTemp = D.Hex(4);
        // The long form adds the second barrier, the packed plates, and the doser, rotator, tape
        // and revolver positions. A report of five or six fields updates only the first five.
        if (D.Count() >= 7) {
            S.barrier2Pos = D.SignedHex(5);
            // Field 6 packs plate A in bits 8 to 15 and plate B in bits 0 to 7.
            S.plateA = HighByte(D.Hex(6));
            S.plateB = LowByte(D.Hex(6));
            S.doserBalance = D.Hex(7);
            S.doserPlateA = HighByte(D.Hex(8));
            S.doserPlateB = LowByte(D.Hex(8));
            S.doserPos = D.SignedHex(9);
            S.rotBarrierPos = D.SignedHex(10);
            S.tapePos = D.SignedHex(11);
            S.revolverPos = D.SignedHex(12);
            S.dipperRotatorPos = D.SignedHex(13);
            if (D.Count() >= 14) S.pumpPos = D.SignedHex(14);
        }
    });
    // A full report posts two notices carrying the same state, while the rotator and balance
    // reports post only the change notice.
    Notifier().PostRecord(hlnDeviceState, State);
    Notifier().PostRecord(hlnDeviceStateChanged, State);
    return true;
}

bool TZelComLink::InfoDeviceStateRotator(const TRCmdEventDetails& D)
{
    if (D.Count() < 5) return false;
    const TDeviceState State = UpdateDeviceState([&D](TDeviceState& S) {
        // The rotator report has its own field order, starting with the rotator and revolver
        // positions.
        S.dipperRotatorPos = D.SignedHex(0);
        S.revolverPos = D.SignedHex(1);
        S.doserPos = D.SignedHex(2);
        S.doserBalance = D.Hex(3);
        S.doserPlateA = HighByte(D.Hex(4));
        S.doserPlateB = LowByte(D.Hex(4));
    });
    Notifier().PostRecord(hlnDeviceStateChanged, State);
    return true;
}

bool TZelComLink::InfoCylBalance(const TRCmdEventDetails& D)
{
    // Field 0 is not used, but two fields are required so that field 1 exists.
    if (D.Count() < 2) return false;
    const TDeviceState State = UpdateDeviceState([&D](TDeviceState& S) { S.balance = D.Hex(1); });
    Notifier().PostRecord(hlnDeviceStateChanged, State);
    return true;
}

bool TZelComLink::InfoIsotherm(const TRCmdEventDetails& D)
{
    if (D.Count() < 4) return false;
    // The point is a member rather than a fresh record, so a four-field packet keeps the second
    // barrier from the last five-field packet.
    TIsothermPoint& P = FIsothermPoint;
    P.barrier1Pos = D.Hex(0);
    // The second barrier comes last, at field 4, after the time at field 3.
    if (D.Count() >= 5) P.barrier2Pos = D.Hex(4);
    P.dipperPos = D.Hex(1);
    P.balance = D.Hex(2);
    P.time = D.Hex(3);
    Notifier().PostRecord(hlnIsothermPoint, P);
    return true;
}

bool TZelComLink::InfoDeposition(const TRCmdEventDetails& D)
{
    if (D.Count() < 5) return false;
    TDepositionPoint& P = FDepositionPoint;
    P.barrier1Pos = D.Hex(0);
    // The second barrier is at field 6, after pause and phase; a packet of five or six fields
    // keeps the previous value.
    if (D.Count() >= 7) P.barrier2Pos = D.Hex(6);
    P.dipperPos = D.Hex(1);
    P.balance = D.Hex(2);
    P.time = D.Hex(3);
    P.pauseLeft = D.Hex(4);
    P.phase = D.Hex(5);
    Notifier().PostRecord(hlnDepositionPoint, P);
    return true;
}

namespace {
// Reads fields 0 to 5, so callers check for six. The balance is field 3 and the doser balance is
// field 4.
template <typename T>
void FillAccessoryPoint(T& P, const TRCmdEventDetails& D)
{
    P.rotBarrierPos = D.SignedHex(0);
    P.value1 = D.Hex(1);
    P.value2 = D.Hex(2);
    P.doserBalance = D.Hex(4);
    P.balance = D.Hex(3);
    P.status = D.Hex(5);
}
// Reads fields 0 to 3, so callers check for four. The balance is field 1 and the doser balance is
// field 2.
template <typename T>
void FillDipPoint(T& P, const TRCmdEventDetails& D)
{
    P.value0 = D.Hex(0);
    P.doserBalance = D.Hex(2);
    P.balance = D.Hex(1);
    P.status = D.Hex(3);
}
}  // namespace

bool TZelComLink::InfoTape(const TRCmdEventDetails& D)
{
    if (D.Count() < 6) return false;
    // The point is value-initialized on every packet, so fields that no packet fills are zero,
    // unlike the isotherm and deposition points.
    TTapePoint P{};
    FillAccessoryPoint(P, D);
    Notifier().PostRecord(hlnTapePoint, P);
    return true;
}

bool TZelComLink::InfoRoll(const TRCmdEventDetails& D)
{
    if (D.Count() < 6) return false;
    TRollPoint P{};
    FillAccessoryPoint(P, D);
    Notifier().PostRecord(hlnRollPoint, P);
    return true;
}

bool TZelComLink::InfoDisk(const TRCmdEventDetails& D)
{
    if (D.Count() < 4) return false;
    TDiskPoint P{};
    FillDipPoint(P, D);
    Notifier().PostRecord(hlnDiskPoint, P);
    return true;
}

bool TZelComLink::InfoCyl(const TRCmdEventDetails& D)
{
    if (D.Count() < 4) return false;
    TCylPoint P{};
    FillDipPoint(P, D);
    Notifier().PostRecord(hlnCylPoint, P);
    return true;
}

bool TZelComLink::InfoTdar(const TRCmdEventDetails& D)
{
    if (D.Count() < 8) return false;
    TTdarPoint P{};
    // Field 1 is not read.
    P.value0 = D.Hex(0);
    P.value2 = D.Hex(2);
    P.rotBarrierPos = D.SignedHex(3);
    P.tapePos = D.SignedHex(4);
    P.balance = D.Hex(5);
    P.doserBalance = D.Hex(6);
    P.status = D.Hex(7);
    Notifier().PostRecord(hlnTdarPoint, P);
    return true;
}

bool TZelComLink::InfoFilmPrep(const TRCmdEventDetails& D)
{
    if (D.Count() < 7) return false;
    TFilmPrepPoint P{};
    P.value0 = D.Hex(0);
    P.value1 = D.Hex(1);
    P.value2 = D.Hex(2);
    P.value3 = D.Hex(3);
    P.value4 = D.Hex(4);
    P.value5 = D.Hex(5);
    P.value6 = D.Hex(6);
    Notifier().PostRecord(hlnFilmPrepPoint, P);
    return true;
}
