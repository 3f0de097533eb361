// The program's one way of commanding the instrument: one method per command word of
// the instrument's language, each writing its command line and handing it to the device
// link. Values arrive as device values (the windows convert them through the calibration
// units); the provider converts nothing, but refuses a value outside the range of its
// word's calibration unit, so no window can send a count beyond a drive's travel. While
// there is no link every method does nothing, and the queries give their empty results.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "hwzel/hwzel.h"
#include "zel/core/Linkstate.h"
#include "zel/core/Rundrives.h"

struct TClbCoeff;

// Valued words go out as the word, a blank and eight upper-case hexadecimal digits of the
// 32-bit value (a negative value as its two's complement); bare words as the word alone;
// queries as the word alone with a result buffer, waiting for the instrument's reply.
// Used from the GUI thread only.
class THlProvider {
public:
    // The line being written; shared by all methods.
    char Command[100];
    // The device link; null until the main window has bound the link library, and for
    // the whole run when that fails.
    IHardwareLink* Link;

    // Feedback
    void SetFBSensetivity(int Value);
    void SetFBLimitUp(int Value);
    void SetFBLimitDown(int Value);
    void SetFBPCoeff(int Value);
    // Manual drives
    void SetDipperSpeed(int Value);
    void SetBarrier1Speed(int Value);
    void SetBarrier2Speed(int Value);
    void SetDipTopLevel(int Value);
    void SetLblDipTopLevel(int Value);
    void SetDipBottomLevel(int Value);
    void SetLblDipBottomLevel(int Value);
    void Barrier1MoveLeft(int Value);
    void Barrier1MoveRight(int Value);
    void Barrier1Stop();
    void Barrier2MoveLeft(int Value);
    void Barrier2MoveRight(int Value);
    void Barrier2Stop();
    void DipperMoveUp(int Value);
    void DipperMoveDown(int Value);
    void DipperStop();
    // General
    void SetInputFlowInterval(int Value);
    void SetKeyboardBlock(int Value);
    // The balance calibration as the instrument stores it, four values in one line.
    void SetCLBCoeff(const TClbCoeff& Coeff);
    // The balance calibration stored in the instrument; all zero without a reply.
    TClbCoeff GetCLBCoeff();
    // The instrument's own texts; empty without a reply.
    void GetDeviceName(std::string& Text);
    void GetDeviceVersion(std::string& Text);
    void GetManufacturer(std::string& Text);
    void GetDeviceDate(std::string& Text);
    // Isotherm
    void SetIstType(int Value);
    void SetIstBeginPos(int Value);
    void SetIstEndPos(int Value);
    void SetIstDataStep(int Value);
    void SetIstBarrierSpeed(int Value);
    void SetIstStpCompPause(int Value);
    void SetIstStpCompStep(int Value);
    void SetIstNumCycles(int Value);
    void SetIstBackwardData(int Value);
    void SetIstBeginPressure(int Value);
    void SetIstEndPressure(int Value);
    void SetIstProcessTime(int Value);
    void StartIsotherm();
    // Deposition
    void SetDepType(int Value);
    void SetDepPressure(int Value);
    void SetDepSpeedUp(int Value);
    void SetDepSpeedDown(int Value);
    void SetDepPauseUp(int Value);
    void SetDepPauseDown(int Value);
    void SetDepNumLayers(int Value);
    void SetDepStpCompPause(int Value);
    void SetDepStpCompStep(int Value);
    void SetDepKeepPressureControl(int Value);
    void SetDepMaxBarrierStep(int Value);
    // The instrument takes the next four as 16-bit values: the parameter cuts them.
    void SetDepBarriersSpeed(std::uint16_t Value);
    void SetDepKeepDipperAfterSubstanceEnd(std::uint16_t Value);
    void SetDepKeepPressureBetweenDeposition(std::uint16_t Value);
    void SetDepOpenPressure(std::uint16_t Value);
    void StartDeposition();
    void ContinueDeposition();
    // Process and script
    void ProcessStop();
    // Attaches the record the link fills while a script is dry-run (null detaches it).
    // The address travels in full, as 16 hexadecimal digits.
    void SetCalcScriptPrognosis(TScriptPrognosisStatus* Status);
    // False makes the link dry-run the following script lines.
    void SetExecuteCommand(bool Execute);
    // Dipper rotator and revolver
    void InitDipperRotator();
    void StopDipperRotator();
    void RotateDipperCW(int Value);
    void RotateDipperCCW(int Value);
    void InitRevolver();
    void StopRevolver();
    void RotateRevolverCW(int Value);
    void RotateRevolverCCW(int Value);
    // The link turns both the rotator and the revolver to the cell. A cell that is no
    // whole number or that the described rings cannot bring under the dipper is not sent
    // (CellMoveRefused); the number comes as it was typed, so nothing cuts it first.
    void MoveDipperToCell(double Cell);
    // Whether a move to Cell is refused because it is no cell or the described rings
    // cannot bring it under the dipper (CellMoveProblem); a refusal is shown to the
    // operator in a box that says why. Windows and script lines alike ask it.
    // Tell false keeps the reason for the script whose line asked (TakeRefusalReason):
    // the script's own box then says why it stopped, in one box.
    static bool CellMoveRefused(double Cell, bool Tell = true);
    // The reason kept by the last refusal not told, once; empty when none is kept.
    static std::string TakeRefusalReason();
    // Keeps why a script line's value was refused (the range it missed), for the
    // script's own box.
    static void KeepRefusalReason(std::string Reason);
    // Doser, rotating barrier and tape
    void DoserMoveUp(int Value);
    void DoserMoveDown(int Value);
    void DoserStop();
    void SetDoserSpeed(int Value);
    void SetRotBarrierSpeed(int Value);
    void SetTapeSpeed(int Value);
    void RotBarrierMoveLeft();
    void RotBarrierMoveRight();
    void RotBarrierStop();
    void TapeMoveLeft();
    void TapeMoveRight();
    void TapeStop();
    void SetDoserAutoPressure(int Value);
    void SetDoserKeepPressure(int Value);
    // Peristaltic pump
    void PeristalticPumpReset();
    void SetPeristalticPumpSpeed(int Value);
    void PeristalticPumpMoveCW(int Value);
    void PeristalticPumpMoveCCW(int Value);
    void PeristalticPumpStop();
    void DriveAllStop();
    // The instrument's process and every drive stop, and nothing else: for the program's
    // own ends of a run (a Disconnect, a Connect after a run ended unheard), which say
    // themselves how the run ended.
    void StopInstrument();
    // Roll deposition
    void SetRdDirection(int Value);
    void SetRdSpeed(int Value);
    void SetRdPressureDip(int Value);
    void SetRdRangePressureDip(int Value);
    void SetRdFeedbackSpeed(int Value);
    void SetRdApproachSpeed(int Value);
    void StartRollDeposition();
    // Tape deposition
    void SetTdDoserMode(int Value);
    void SetTdDoserSpeed(int Value);
    void SetTdDoserPresStart(int Value);
    void SetTdDoserPresStop(int Value);
    void SetTdRotbarMode(int Value);
    void SetTdRotbarDir(int Value);
    void SetTdRotbarSpeed(int Value);
    void SetTdRotbarPresStart(int Value);
    void SetTdRotbarPresStop(int Value);
    void SetTdTapeMode(int Value);
    void SetTdTapeDir(int Value);
    void SetTdTapeSpeed(int Value);
    void SetTdTapePresStart(int Value);
    void SetTdTapePresStop(int Value);
    void StartTapeDeposition();
    // Disk deposition
    void SetDdDirection(int Value);
    void SetDdSpeed(int Value);
    void SetDdPressure(int Value);
    void SetDdRangePressure(int Value);
    void SetDdFeedbackSpeed(int Value);
    void SetDdApproachSpeed(int Value);
    void SetDdDoserMode(int Value);
    void SetDdDoserSpeed(int Value);
    void SetDdDoserPresStart(int Value);
    void SetDdDoserPresStop(int Value);
    void StartDiskDeposition();
    // Cylinder membrane deposition
    void SetCdDirection(int Value);
    void SetCdSpeed(int Value);
    void SetCdPressure(int Value);
    void SetCdRangePressure(int Value);
    void SetCdFeedbackSpeed(int Value);
    void SetCdApproachSpeed(int Value);
    void SetCdDoserMode(int Value);
    void SetCdDoserSpeed(int Value);
    void SetCdDoserPresStart(int Value);
    void SetCdDoserPresStop(int Value);
    void StartCylDeposition();
    // Tape deposition and rinse
    void SetTdarBarrierActive(int Value);
    void SetTdarBarrierSpeed(int Value);
    void SetTdarBarrierStep(int Value);
    void SetTdarBarrierPressure(int Value);
    void SetTdarBarrierDelay(int Value);
    void SetTdarDoser1Active(int Value);
    void SetTdarDoser1Mode(int Value);
    void SetTdarDoser1Speed(int Value);
    void SetTdarDoser2Active(int Value);
    void SetTdarDoser2Mode(int Value);
    void SetTdarDoser2Speed(int Value);
    void SetTdarDoser2PresStart(int Value);
    void SetTdarDoser2PresStop(int Value);
    void SetTdarRotbarMode(int Value);
    void SetTdarRotbarDir(int Value);
    void SetTdarRotbarSpeed(int Value);
    void SetTdarRotbarPresStart(int Value);
    void SetTdarRotbarPresStop(int Value);
    void SetTdarTapeMode(int Value);
    void SetTdarTapeDir(int Value);
    void SetTdarTapeSpeed(int Value);
    void SetTdarTapePresStart(int Value);
    void SetTdarTapePresStop(int Value);
    void StartTDAR();
    // EUD
    void SetEudPrePressure(int Value);
    void SetEudOperatingPressure(int Value);
    void SetEudUseDoser(int Value);
    void SetEudDoserSpeed(int Value);
    void SetEudDoserLimit(int Value);
    void SetEudBarrierStartPosition(int Value);
    void SetEudBarrierSpeed(int Value);
    void SetEudBarrierLimit(int Value);
    void SetEudTapeDir(int Value);
    void SetEudTapeSpeed(int Value);
    void SetEudTapeLimit(int Value);
    void SetEudCycles(int Value);
    void StartEUD();
    // Film preparation
    void SetFpArea(int Value);
    void SetFpPressure(int Value);
    void SetFpOpenningBarrierSpeed(int Value);
    void SetFpClosingBarrierSpeed(int Value);
    void SetFpPumpType(int Value);
    void SetFpDelay(int Value);
    void SetFpInjectionVolume(int Value);
    void SetFpInjectionVolumeStep(int Value);
    void SetFpPumpSpeed(int Value);
    void StartFilmPreparation();

    // The dispensers film preparation runs, as FpPumpType= names them: its rate and its
    // volumes are the named dispenser's speeds and counts.
    enum TFpDispenser : int { fpDoser = 0, fpPeristalticPump = 1 };

    // True when the word's calibration unit takes the device value, without a word to
    // the operator; film preparation's rate and volumes are judged by Dispenser's unit.
    static bool Takes(const char* Word, std::int64_t Value, int Dispenser = fpPeristalticPump);
    // Why the word's device value may not go out: its unit's range, in the operator's
    // words; empty when the value lies inside the range of the calibration unit its window
    // makes it in (and always for words without one). Film preparation's rate and volumes
    // are judged by the dispenser the last FpPumpType= named.
    std::string Refusal(const char* Word, std::int32_t Value) const;

    // A run's start, one step that succeeds whole or fails whole (TRunStart drives it):
    // from BeginStart on, every command is held instead of sent, and every refusal of a
    // value is kept instead of shown. A second BeginStart joins the start under way.
    void BeginStart();
    // Ends the start begun last: when Send and nothing was refused, the held commands go
    // out in their order, the start word last, when the link's state lets commands through
    // (true); otherwise none goes out (false): a link that is not connected would drop
    // them, an instrument that does not answer would carry them out by itself later.
    // Under Simulate none goes out and the start is taken whole (true): it is a run the
    // simulation plays (a command of the operator's was refused before, TRunStart).
    // An inner start leaves that to the outer one and answers whether nothing was refused.
    bool EndStart(bool Send);
    // Whether the link says now that it is connected to the instrument (false without a
    // link): the link is asked each time, nothing is remembered.
    bool LinkConnected() const { return Link && Link->IsConnected(); }
    // The refusals kept since the start began, in their order.
    const std::vector<std::string>& StartRefusals() const { return FRefusals; }
    bool Starting() const { return FStartDepth > 0; }
    // For the checks of the start path only: the word named here is refused whatever its
    // value, as a value outside its unit is, so that each value of every start can be made
    // to meet a refusal on its way. Empty in the program.
    std::string RefusedWordForCheck;
    // The drives Word commands that the running process drives, as its START named them
    // (DrivesOfRun); 0 when it may go out. Every command word passes it on its way out,
    // whichever window sends it: a refused word within a start refuses the start, and
    // outside one it is told once for the press (TellRefusedDrives).
    unsigned RefusedDrives(const char* Word) const;
    // The box for Word refused now (RunDrivesRefusalText); empty when it may go out.
    std::string DriveRefusal(const char* Word) const;
    // The drives refused since the start began.
    unsigned StartRefusedDrives() const { return FStartRefusedDrives; }
    // A value refused on its way, by the provider or by a window's conversion: the start
    // under way keeps it (and then sends nothing); outside a start the main window shows it.
    void Refuse(const std::string& Text);
    // A device value read from the settings file for the word: the stored value when the
    // word's unit takes it, else the default, so that no stored value beyond a drive's
    // travel goes out at start.
    static std::int32_t StoredValue(const char* Word, std::int64_t Stored, std::int32_t Default);

private:
    int FStartDepth = 0;
    std::vector<std::string> FHeld;
    std::vector<std::string> FRefusals;
    // The dispenser the last FpPumpType= named; the one named before the start under way.
    int FDispenser = fpPeristalticPump;
    int FDispenserBeforeStart = fpPeristalticPump;
    unsigned FStartRefusedDrives = 0;
    // The words and values of the last START that went out (or the simulation played).
    TStartValues FRunStart;
    void KeepRunStart(const std::vector<std::string>& Lines);

    // A line the link's state held back: a command into a silence is told (Refuse).
    void TellHeldBack(TLineRole Role);
    // False, with the refusal told as a refused value is (Refuse), when the running
    // process drives what Word commands.
    bool DriveFree(const char* Word);
    void SendValue(const char* Word, std::uint32_t Value);
    void SendVerb(const char* Verb);
    void QueryText(const char* Word, std::string& Text);
    void SendCommand(const char* Line, void* Result, int ResultSize);
};

// Lives in static storage and starts zero-filled: no link until one is bound.
extern THlProvider HlProvider;
