// Public face of the device link library: the one interface the program holds, the
// notification message with its codes, and the records the link fills from the
// instrument's reports. The program includes this header; the library implements it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "platform/base/Types.h"

// A script as the program hands it over: one command line per element.
using TScriptStrings = std::vector<std::string>;

// The device link. The program calls every operation from its GUI thread, through the
// object's table, so the order of the operations is fixed between program and library.
// The link lives for the whole run; the program never deletes it through this interface.
class IHardwareLink {
public:
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() = 0;
    virtual void SetNotifyTarget(HWND Wnd, UINT Msg) = 0;
    virtual void SetSettingsFile(int Reserved, const char* FileName) = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    // Queues one command line; with a result buffer it waits (at most 10 s) for the
    // instrument's reply. Always returns 1: failures arrive as notifications.
    virtual int SendCommand(std::string Line, void* Result, int ResultSize) = 0;
    // Queues a copy of the lines; false when there is nothing to run.
    virtual bool RunScript(const TScriptStrings* Script) = 0;
    virtual void AbortScript() = 0;

protected:
    ~IHardwareLink() = default;
};

// The one message from the link to the program's main window.
constexpr UINT WM_LINKNOTIFY = WM_USER + 2000;  // 3024

// First parameter of WM_LINKNOTIFY. Codes 104 and 1000 to 1032 are sent and answered,
// all others are posted. The second parameter is a number, the address of a text that
// lives as long as the library, or the address of a record, value or text the message
// carries as its own copy (for a sent code, the sender's own): that one is read while the
// notice is handled and is gone afterwards.
enum THlNotifyCode : std::uint32_t {
    hlnErrorText = 0,
    hlnTypeMismatch = 10,

    hlnScriptStarted = 100,
    hlnScriptFinished = 101,
    hlnScriptLine = 102,
    hlnScriptStatus = 103,
    hlnRepeatContinue = 104,
    hlnRepeatBegin = 105,
    hlnRepeatEnd = 106,
    hlnRepeatNext = 107,
    hlnScriptLineFailed = 108,
    // A script line failed and the script stops there: a fault of the script's own (no
    // script word, a value missing, extra, unreadable or refused, a count that is no
    // number, cycles nested too deep), found by a dry run as by a run, or a line a run
    // could not carry out. The second parameter is the link's text, which names the
    // line, its number and what is wrong with it.
    hlnScriptLineFault = 109,
    // Every line of the script was judged before its first ran and none has a fault of
    // the script's own; the second parameter is the number of lines judged. A dry run
    // passes its lines only with this notice, also one whose prediction is cut short.
    hlnScriptJudged = 110,
    hlnScriptLabel = 191,
    hlnScriptInfo = 192,
    hlnScriptRecord = 193,
    hlnScriptNewLayer = 194,
    hlnScriptDipperZero = 195,
    hlnScriptDipperHeight = 196,
    hlnScriptPlateArea = 197,
    hlnScriptPause = 198,
    hlnScriptPrognosis = 199,

    hlnDeviceState = 200,
    hlnIsothermPoint = 201,
    hlnDepositionPoint = 202,
    hlnDeviceStateChanged = 203,
    hlnIsothermCycle = 205,
    hlnIsothermCompleted = 206,
    hlnDepositionStroke = 207,
    hlnDepositionCompleted = 208,
    hlnMotionState = 209,
    hlnDrivesStopped = 210,
    hlnPressureControl = 211,
    hlnSubstanceOver = 212,
    hlnContinueAllowed = 213,
    hlnDipperRotatorStopped = 214,
    hlnRevolverStopped = 215,
    hlnRollStarted = 220,
    hlnRollFinished = 221,
    hlnTapeStarted = 222,
    hlnTapeFinished = 223,
    hlnTapePoint = 224,
    hlnRollPoint = 225,
    hlnRollLimitSwitch = 226,
    hlnDiskPoint = 227,
    hlnDiskStarted = 228,
    hlnDiskFinished = 229,
    hlnCylStarted = 230,
    hlnCylFinished = 231,
    hlnCylPoint = 232,
    hlnTdarStarted = 233,
    hlnTdarFinished = 234,
    hlnTdarPoint = 235,
    hlnFilmPrepStarted = 236,
    hlnFilmPrepFinished = 237,
    hlnFilmPrepPoint = 238,
    // The program fell so far behind the instrument that the link dropped measured
    // records (points and state reports) rather than hold more: the second parameter is
    // how many. It comes where they were dropped, before any later notice.
    hlnRecordsLost = 239,

    // Conversion requests: the second parameter is the address of a double holding the
    // user value; the answer is the device value as a signed 32-bit integer. For a speed
    // the program leaves in the double the speed its answer runs the drive at (the code
    // read back through the calibration), which a dry run predicts the moves and turns
    // with: a code is a whole number, so the drive may run visibly slower than typed.
    hlnConvFBSensetivity = 1000,
    hlnConvFBLimitUp = 1001,
    hlnConvFBLimitDown = 1002,
    hlnConvBarrierSpeed = 1003,
    hlnConvDipperSpeed = 1004,
    hlnConvDipperDistance = 1005,
    hlnConvBarrierPosition = 1006,
    hlnConvTroughArea = 1007,
    hlnConvPressure = 1008,
    hlnConvDipperRotatorAngle = 1009,
    hlnConvRevolverAngle = 1010,
    // A cell's position, one contract for the program and the link. Cells are numbered
    // from 1 across the rings; cell N stands at its angle on its ring, the first cell of
    // every ring at the revolver's zero. 1011 answers the dipper rotator's stored device
    // position over the cell's ring, 1012 the revolver's device position (steps, the
    // revolver unit's position of the cell's angle) that brings the cell under the
    // dipper; both leave in the double the platform's angle, in degrees, of the position
    // they answered. The link turns each drive by the answer less the position the
    // instrument reported (a signed step count), so the cell ends under the dipper, and a
    // dry run counts the seconds of those turns from the angles. Whoever reads the
    // revolver's position back (status bar, status window, layer-by-layer start cell)
    // takes the reported count as signed, within one turn, through TRevolver's
    // CellAtPosition, so it names the cell the move was for.
    hlnConvCellToRotator = 1011,
    hlnConvCellToRevolver = 1012,
    hlnConvRotationSpeed = 1013,
    hlnConvClosingBarrierSpeed = 1014,
    hlnConvDoserDistance = 1016,
    hlnConvTapeSpeed = 1017,
    hlnConvDoserSpeed = 1018,
    hlnConvDoserPressure = 1019,
    hlnConvRotBarrierSpeed = 1020,
    hlnConvDipPressure = 1021,
    hlnConvDipPressureRange = 1022,
    hlnConvDosPressure = 1023,
    hlnConvDosPressureRange = 1024,
    hlnConvDiskSpeed = 1025,
    hlnConvCylinderSpeed = 1026,
    hlnConvDoser2Distance = 1027,
    hlnConvDoser2Speed = 1028,
    hlnConvDoser2Pressure = 1029,
    hlnConvFBPCoeff = 1030,
    hlnConvPumpVolume = 1031,
    hlnConvPumpSpeed = 1032,
};

// The number hlnMotionState carries: motion codes come in threes per drive (moving one
// way, the other way, stopped), and 0 means every drive stopped. A script line that runs
// a drive to its end waits for the instrument's report that it stopped: a motion state
// with a stop code or hlnDrivesStopped, whichever comes first. The report is posted before
// the wait is released, so the next line's notices follow it; the other report may come
// later.
inline bool IsMotionStopCode(std::uint32_t Code) { return Code <= 21 && Code % 3 == 0; }
// The field of hlnDrivesStopped when the barriers came to an end of their travel short of
// the pressure a process or a move to a pressure asked for: the target was not reached.
inline constexpr std::uint32_t DrivesStoppedOutOfReach = 2;

// The code-0 texts that tell a lost line: the port failed, or a packet was never
// confirmed. Only these end the runs and the link; every other code-0 text (a direct
// line's own fault, say) is told and leaves the link as it is.
inline constexpr char HlDeviceNotResponding[] = "Device not responding";
inline constexpr char HlComPortError[] = "Com port error!";
inline bool IsLostLineText(const char* Text)
{
    return Text && (std::strcmp(Text, HlDeviceNotResponding) == 0 || std::strcmp(Text, HlComPortError) == 0);
}

// A direct line the program sends before the set-up lines of a reconnect into a silence:
// the next line's exchange waits for the instrument's answer as long as the port stays
// open, rather than give it up after its attempts. An instrument frozen with its port
// open answers it when it comes back, one that waits to be spoken to at once, and
// neither silence is taken for a lost line. A refusal still is one.
inline constexpr char HlAwaitAnswerLine[] = "AwaitAnswer";

// The program's answer to a conversion request whose value lies outside the unit's range
// or the drive's travel: any answer outside the 32-bit range refuses the value, and the
// line that asked sends nothing.
static_assert(sizeof(LRESULT) > 4, "a refusal needs an answer beyond 32 bits");
constexpr LRESULT HlConversionRefused = LRESULT{-1} - LRESULT{0xFFFFFFFF};
inline bool IsConversionRefused(LRESULT Answer) { return Answer < -2147483648LL || Answer > 2147483647LL; }

// The instrument's state: raw device readings (steps and ADC counts) as the last info
// packets carried them. Every position is a signed count: the instrument counts its steps
// in 32-bit two's complement, and a drive counted from where it was reset or zeroed (the
// doser, the rotating barrier, the tape, the pump, the turning dipper and revolver) stands
// below 0 once it has run back past that point.
struct TDeviceState {
    std::int32_t barrier1Pos;
    std::int32_t barrier2Pos;
    std::int32_t dipperPos;
    std::uint32_t balance;
    std::uint32_t airTemp;
    std::uint32_t troughTemp;
    std::int32_t dipperRotatorPos;
    std::int32_t revolverPos;
    std::int32_t doserPos;
    std::uint32_t doserBalance;
    std::int32_t rotBarrierPos;
    std::int32_t tapePos;
    std::int32_t pumpPos;
    std::uint8_t plateA;
    std::uint8_t plateB;
    std::uint8_t doserPlateA;
    std::uint8_t doserPlateB;
};
// Both barriers' counts together, as the trough's closing is shown, exact at every count.
inline double BarrierPositionSum(const TDeviceState& S) { return static_cast<double>(S.barrier1Pos) + S.barrier2Pos; }

// One measured point of each process, raw device values.
struct TIsothermPoint {
    std::uint32_t barrier1Pos;
    std::uint32_t barrier2Pos;
    std::uint32_t dipperPos;
    std::uint32_t balance;
    std::uint32_t time;  // tenths of a second
};

struct TDepositionPoint {
    std::uint32_t barrier1Pos;
    std::uint32_t barrier2Pos;
    std::uint32_t dipperPos;
    std::uint32_t balance;
    std::uint32_t time;       // tenths of a second
    std::uint32_t pauseLeft;  // seconds
    std::uint32_t phase;      // 0 positioning, 1 down, 2 up, 3 pause below, 4 pause above
};

// Accessory points: status carries the drives' activity bits
// (bit 0 doser, bit 1 rotating barrier, bit 2 tape); positions are signed counts, as in
// TDeviceState.
struct TTapePoint {
    std::int32_t rotBarrierPos;
    std::uint32_t value1;
    std::uint32_t value2;
    std::uint32_t doserBalance;
    std::uint32_t balance;
    std::uint32_t status;
};

struct TRollPoint {
    std::int32_t rotBarrierPos;
    std::uint32_t value1;
    std::uint32_t value2;
    std::uint32_t doserBalance;
    std::uint32_t balance;
    std::uint32_t status;
};

struct TDiskPoint {
    std::uint32_t value0;
    std::uint32_t doserBalance;
    std::uint32_t balance;
    std::uint32_t status;
};

struct TCylPoint {
    std::uint32_t value0;
    std::uint32_t doserBalance;
    std::uint32_t balance;
    std::uint32_t status;
};

struct TTdarPoint {
    std::uint32_t value0;
    std::uint32_t value2;
    std::int32_t rotBarrierPos;
    std::int32_t tapePos;
    std::uint32_t balance;
    std::uint32_t doserBalance;
    std::uint32_t status;
};

struct TFilmPrepPoint {
    std::uint32_t value0;
    std::uint32_t value1;
    std::uint32_t value2;
    std::uint32_t value3;
    std::uint32_t value4;
    std::uint32_t value5;
    std::uint32_t value6;
};

// Predicted course of a script, in the user units of its lines. Owned by the script
// window; the link writes into it while a prognosis is attached.
struct TScriptPrognosisStatus {
    double barrier1Pos;
    double barrier2Pos;
    double dipperPos;
    double time;
    double dipperRotatorAngle;
    double revolverAngle;
    double doserPos;
};

// Exports of the library, looked up by these names.
extern "C" {
using TCreateHardwareLinkFunc = IHardwareLink* (*)();
// Ends a link made by _CreateHardwareLink in order: stops its threads, closes the port
// and the log. For an orderly exit; the program may also let the process end.
using TDestroyHardwareLinkFunc = void (*)(IHardwareLink*);
}
constexpr const char* CreateHardwareLinkName = "_CreateHardwareLink";
constexpr const char* DestroyHardwareLinkName = "_DestroyHardwareLink";
// Data export: the address of the traffic monitor window's pointer (null while none).
constexpr const char* ShowBufferName = "_FShowBuffer";
