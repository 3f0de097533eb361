#include "zel/core/Rundrives.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include "platform/ui/Dialogs.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Windowroles.h"

const std::vector<TDriveWord>& DriveWords()
{
    // A stop and a speed count as much as a move: a stop halts the run's drive where the
    // run needs it, and the instrument runs a moving drive at a speed the moment it is set.
    static const std::vector<TDriveWord> words = {
        // The older names of barrier 1's words, which the instrument takes alike.
        {"BarrierMoveLeft", rdBarrier1},
        {"BarrierMoveRight", rdBarrier1},
        {"BarrierSpeed=", rdBarrier1},
        {"Barrier1MoveLeft", rdBarrier1},
        {"Barrier1MoveRight", rdBarrier1},
        {"Barrier1Stop", rdBarrier1},
        {"Barrier1Speed=", rdBarrier1},
        {"Barrier2MoveLeft", rdBarrier2},
        {"Barrier2MoveRight", rdBarrier2},
        {"Barrier2Stop", rdBarrier2},
        {"Barrier2Speed=", rdBarrier2},
        {"DipperMoveUp", rdDipper},
        {"DipperMoveDown", rdDipper},
        {"DipperStop", rdDipper},
        {"DipperSpeed=", rdDipper},
        // The levels a deposition's or a script's strokes run between.
        {"DipTopLevel=", rdDipper},
        {"DipBottomLevel=", rdDipper},
        {"LblDipTopLevel=", rdDipper},
        {"LblDipBottomLevel=", rdDipper},
        {"InitDipperRotator", rdDipperRotator},
        {"StopDipperRotator", rdDipperRotator},
        {"RotateDipperCW", rdDipperRotator},
        {"RotateDipperCCW", rdDipperRotator},
        {"InitRevolver", rdRevolver},
        {"StopRevolver", rdRevolver},
        {"RotateRevolverCW", rdRevolver},
        {"RotateRevolverCCW", rdRevolver},
        // The link turns both the platform and the revolver to the cell.
        {"MoveDipperToCell", rdDipperRotator | rdRevolver},
        {"DoserMoveUp", rdDoser},
        {"DoserMoveDown", rdDoser},
        {"DoserStop", rdDoser},
        {"DoserSpeed=", rdDoser},
        // Keeping a pressure works the doser.
        {"DoserAutoPressure=", rdDoser},
        {"DoserKeepPressure=", rdDoser},
        {"RotBarrierMoveLeft", rdRotatingBarrier},
        {"RotBarrierMoveRight", rdRotatingBarrier},
        {"RotBarrierStop", rdRotatingBarrier},
        {"RotBarrierSpeed=", rdRotatingBarrier},
        {"TapeMoveLeft", rdTape},
        {"TapeMoveRight", rdTape},
        {"TapeStop", rdTape},
        {"TapeSpeed=", rdTape},
        {"PeristalticPumpReset", rdPump},
        {"PeristalticPumpSpeed=", rdPump},
        {"PeristalticPumpMoveCW", rdPump},
        {"PeristalticPumpMoveCCW", rdPump},
        {"PeristalticPumpStop", rdPump},
    };
    return words;
}

const std::vector<TRunDrives>& RunDrivesTable()
{
    // A run that holds a pressure by feedback owns both barriers: moving either changes the
    // film it holds. A deposition's substrate hangs from the dipper, the dipper rotator and
    // the revolver. A script may command any drive. Tape deposition and rinse and EUD move
    // barrier 1 alone, and only the drives their START names (StartChoicesTable).
    static const std::vector<TRunDrives> runs = {
        {pkIsotherm, "Isotherm", rdBarriers},
        {pkDeposition, "Deposition", rdBarriers | rdDipper | rdDipperRotator | rdRevolver},
        {pkScript, "Script", rdEveryDrive},
        {pkTapeDeposition, "Tape deposition", rdTape | rdRotatingBarrier},
        {pkRollDeposition, "Roll deposition", rdBarriers | rdRotatingBarrier},
        {pkDiskDeposition, "Disk deposition", rdBarriers},
        {pkCylinderMembraneDeposition, "Cylinder membrane deposition", rdBarriers},
        {pkTDAR, "Tape deposition and rinse", 0},
        {pkEUD, "EUD", rdBarrier1 | rdTape},
        {pkFilmPreparation, "Film preparation", rdBarriers},
    };
    return runs;
}

namespace {
bool NotZero(std::uint32_t Value) { return Value != 0; }
bool Zero(std::uint32_t Value) { return Value == 0; }
}  // namespace

const std::vector<TStartChoice>& StartChoicesTable()
{
    // A rate of 0 leaves a drive standing, an "active" or "using" flag of 0 leaves it out,
    // and film preparation injects with the dispenser its pump type names (0 the doser).
    // Either doser mode ("Continuous", "Automatic") runs the doser: the instrument decides
    // when by the pressures, so the mode frees nothing.
    static const std::vector<TStartChoice> choices = {
        {pkTapeDeposition, "TdDoserSpeed=", rdDoser, NotZero},
        {pkDiskDeposition, "DdDoserSpeed=", rdDoser, NotZero},
        {pkCylinderMembraneDeposition, "CdDoserSpeed=", rdDoser, NotZero},
        {pkTDAR, "TdarBarrierActive=", rdBarrier1, NotZero},
        {pkTDAR, "TdarDoser1Active=", rdDoser, NotZero},
        {pkTDAR, "TdarDoser1Speed=", rdDoser, NotZero},
        {pkTDAR, "TdarRotbarSpeed=", rdRotatingBarrier, NotZero},
        {pkTDAR, "TdarTapeSpeed=", rdTape, NotZero},
        {pkEUD, "EudUseDoser=", rdDoser, NotZero},
        {pkFilmPreparation, "FpPumpType=", rdDoser, Zero},
        {pkFilmPreparation, "FpPumpType=", rdPump, NotZero},
    };
    return choices;
}

namespace {

const TRunDrives* RunOf(TProcessKind Kind)
{
    for (const TRunDrives& run : RunDrivesTable())
        if (run.Kind == Kind) return &run;
    return nullptr;
}

// The drives in the operator's words: "the dipper", "the dipper rotator and the revolver",
// "barrier 1 and barrier 2".
std::string DriveNames(unsigned Drives)
{
    static const std::pair<unsigned, const char*> names[] = {
        {rdBarrier1, "barrier 1"},
        {rdBarrier2, "barrier 2"},
        {rdDipper, "the dipper"},
        {rdDipperRotator, "the dipper rotator"},
        {rdRevolver, "the revolver"},
        {rdDoser, "the doser"},
        {rdRotatingBarrier, "the rotating barrier"},
        {rdTape, "the tape"},
        {rdPump, "the peristaltic pump"},
    };
    std::vector<std::string> listed;
    for (const auto& [drive, name] : names)
        if (Drives & drive) listed.push_back(GetResString(name, name));
    std::string text;
    for (std::size_t i = 0; i < listed.size(); ++i)
        text += (i == 0 ? "" : i + 1 == listed.size() ? " and " : ", ") + listed[i];
    return text;
}

}  // namespace

unsigned DrivesOfWord(const char* Word)
{
    for (const TDriveWord& word : DriveWords())
        if (std::strcmp(word.Word, Word) == 0) return word.Drives;
    return 0;
}

unsigned DrivesOfRun(TProcessKind Kind, const TStartValues& Sent)
{
    const TRunDrives* run = RunOf(Kind);
    if (!run) return 0;
    unsigned drives = run->Drives;
    // A drive that any of its choices leaves out is free: a doser of tape deposition and
    // rinse runs only when active and at a rate.
    unsigned chosen = 0, freed = 0;
    for (const TStartChoice& choice : StartChoicesTable()) {
        if (choice.Kind != Kind) continue;
        const auto sent = Sent.find(choice.Word);
        if (sent == Sent.end() || choice.Drives(sent->second))
            chosen |= choice.Drive;
        else
            freed |= choice.Drive;
    }
    return drives | (chosen & ~freed);
}

std::string RunDrivesRefusalText(TProcessKind Running, unsigned Drives)
{
    const TRunDrives* run = RunOf(Running);
    if (!run || Drives == 0) return {};
    static const char* const IsRunning = "is running and drives";
    static const char* const NotSent = "nothing was sent. Stop the run first to command";
    static const char* const FromHere = "from here.";
    const std::string drives = DriveNames(Drives);
    return GetResString(run->Name, run->Name) + " " + GetResString(IsRunning, IsRunning) + " " + drives + ": " +
           GetResString(NotSent, NotSent) + " " + drives + " " + GetResString(FromHere, FromHere);
}

std::string RunDriveRefusal(const char* Word, TProcessKind Running, const TStartValues& Sent)
{
    return RunDrivesRefusalText(Running, DrivesOfWord(Word) & DrivesOfRun(Running, Sent));
}

namespace {

// The refusals of the press under way, until the main window tells them.
struct TPressRefusals {
    TProcessKind Running = pkNone;
    unsigned Drives = 0;
    std::vector<std::string> Also;
    bool Posted = false;
};
TPressRefusals& PressRefusals()
{
    static TPressRefusals refusals;
    return refusals;
}

}  // namespace

void TellRefusedDrives(TProcessKind Running, unsigned Drives, const std::vector<std::string>& Also)
{
    if (Drives == 0) return;
    TPressRefusals& press = PressRefusals();
    // A press lies within one run: a run that ended meanwhile leaves its drives to the next.
    if (press.Running != Running) press.Drives = 0;
    press.Running = Running;
    press.Drives |= Drives;
    for (const std::string& line : Also)
        if (std::find(press.Also.begin(), press.Also.end(), line) == press.Also.end()) press.Also.push_back(line);
    if (press.Posted) return;
    press.Posted = PostPressRefusals();
    if (!press.Posted) TellPressRefusals();
}

void TellPressRefusals()
{
    TPressRefusals press;
    std::swap(press, PressRefusals());
    std::string text = RunDrivesRefusalText(press.Running, press.Drives);
    if (text.empty()) return;
    for (const std::string& line : press.Also) text += "\n" + line;
    MessageDlg(text, mtError, mbOK);
}

bool CheckDrivesFree(std::initializer_list<const char*> Words)
{
    unsigned refused = 0;
    for (const char* word : Words) refused |= HlProvider.RefusedDrives(word);
    if (refused == 0) return true;
    TellRefusedDrives(RunningProcess(), refused);
    return false;
}

void RecordRunChange(const std::string& Setting, const std::string& Value)
{
    const TProcessKind running = RunningProcess();
    if (running == pkNone) return;
    ForEachRole<IProcessWindow>([&](IProcessWindow& Window) { Window.RecordChange(running, Setting, Value); });
}

const std::vector<TRunReadings>& RunReadingsTable()
{
    // Every run judges or keeps the surface pressure; the accessories' rows keep the doser
    // balance's pressure beside it, and the trough runs and film preparation the area the
    // barriers leave.
    static const std::vector<TRunReadings> runs = {
        {pkIsotherm, rrBalance | rrTroughArea},
        {pkDeposition, rrBalance | rrTroughArea},
        {pkScript, rrBalance | rrTroughArea},
        {pkTapeDeposition, rrBalance | rrDoserBalance},
        {pkRollDeposition, rrBalance | rrDoserBalance},
        {pkDiskDeposition, rrBalance | rrDoserBalance},
        {pkCylinderMembraneDeposition, rrBalance | rrDoserBalance},
        {pkTDAR, rrBalance | rrDoserBalance},
        {pkEUD, rrBalance},
        {pkFilmPreparation, rrBalance | rrTroughArea},
    };
    return runs;
}

unsigned ReadingsOfRun(TProcessKind Kind)
{
    for (const TRunReadings& run : RunReadingsTable())
        if (run.Kind == Kind) return run.Readings;
    return 0;
}

unsigned ReadingsOfWord(const char* Word)
{
    // The instrument keeps the main balance's line as one record; the doser balance's and
    // the area stay with the program.
    return std::strcmp(Word, "CLBCoeff=") == 0 ? static_cast<unsigned>(rrBalance) : 0u;
}

std::string RunReadingRefusal(unsigned Readings, TProcessKind Running)
{
    const unsigned shared = Readings & ReadingsOfRun(Running);
    if (shared == 0) return {};
    static const std::pair<unsigned, const char*> names[] = {
        {rrBalance, "the main balance's calibration"},
        {rrDoserBalance, "the doser balance's calibration"},
        {rrTroughArea, "the trough area's calibration"},
    };
    std::string readings;
    for (const auto& [reading, name] : names)
        if (shared & reading) readings += (readings.empty() ? "" : " and ") + GetResString(name, name);
    static const char* const ReadsThrough = "is running and reads its points through";
    static const char* const NotKept = "nothing was sent or kept. Stop the run first to change";
    const TRunDrives* run = RunOf(Running);
    const std::string name = run ? GetResString(run->Name, run->Name) : std::string();
    return name + " " + GetResString(ReadsThrough, ReadsThrough) + " " + readings + ": " +
           GetResString(NotKept, NotKept) + " " + readings + ".";
}

bool CheckReadingsFree(unsigned Readings)
{
    const std::string refusal = RunReadingRefusal(Readings, RunningProcess());
    if (refusal.empty()) return true;
    MessageDlg(refusal, mtError, mbOK);
    return false;
}

bool AllStopStopsRun(TProcessKind Running) { return Running != pkNone && Running != pkScript; }
