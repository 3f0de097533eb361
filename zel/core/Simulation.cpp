#include "zel/core/Simulation.h"

#include <algorithm>
#include <cstdlib>

#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Instrument.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Windowroles.h"

namespace {

// A balance reading drawn evenly from the unit's device range, upper end excluded.
std::uint32_t RandomReading(IClbLineUnit& Unit)
{
    const std::int64_t a = DoubleToInt32(Unit.GetHwMin()), b = DoubleToInt32(Unit.GetHwMax());
    const std::int64_t low = std::min(a, b), span = std::max(a, b) - low;
    if (span == 0) return static_cast<std::uint32_t>(low);
    const std::int64_t draw =
        (static_cast<std::int64_t>(std::rand()) * (static_cast<std::int64_t>(RAND_MAX) + 1) + std::rand()) % span;
    return static_cast<std::uint32_t>(low + draw);
}

// One step of 4 per cent of the barrier's device range.
std::uint16_t NextBarrierPos(std::uint16_t Position)
{
    return static_cast<std::uint16_t>(DoubleToInt32(CalibrateParam.barrier1.GetHwRange() * 0.04 + Position));
}

// A point of an accessory process: the two balances, the rest left at zero.
template <class TRecord>
void SimulateAccessoryPoint(const TSimulation::TNotify& Notify, THlNotifyCode Code)
{
    TRecord point{};
    point.balance = RandomReading(CalibrateParam.ballance);
    point.doserBalance = RandomReading(CalibrateParam.doserBallance);
    Notify(Code, reinterpret_cast<LPARAM>(&point));
}

// The notices of an accessory run: its start, and its end, which the instrument reports
// by itself once the substrate has passed.
struct TAccessoryNotices {
    TProcessKind Process;
    THlNotifyCode Started, Finished;
};

const TAccessoryNotices* AccessoryNoticesOf(TProcessKind Process)
{
    static const TAccessoryNotices Notices[] = {
        {pkTapeDeposition, hlnTapeStarted, hlnTapeFinished},
        {pkRollDeposition, hlnRollStarted, hlnRollFinished},
        {pkDiskDeposition, hlnDiskStarted, hlnDiskFinished},
        {pkCylinderMembraneDeposition, hlnCylStarted, hlnCylFinished},
        {pkTDAR, hlnTdarStarted, hlnTdarFinished},
        {pkFilmPreparation, hlnFilmPrepStarted, hlnFilmPrepFinished},
    };
    for (const TAccessoryNotices& notices : Notices)
        if (notices.Process == Process) return &notices;
    return nullptr;
}

int WindowCycles(TToolWindowKind Kind)
{
    const auto* window = FindRole<IProcessWindow>(Kind);
    return window ? window->NumCycles() : 0;
}

// The points of a played stroke after its first: the dipper reaches the stroke's other
// level on the last, as the stepped dipper of a window without levels does on its 26th.
constexpr int PlayedStrokeSteps = 25;

}  // namespace

const char* TSimulation::NotPlayedReason(TProcessKind Process)
{
    switch (Process) {
    case pkScript:
        return "A script cannot be simulated: its lines run on the instrument.";
    case pkEUD:
        return "An EUD run cannot be simulated: the instrument reports nothing of it, so there is nothing to play.";
    default:
        return nullptr;
    }
}

void TSimulation::Start(TProcessKind Process)
{
    FTicks = 0;
    FStroke = 0;
    FStrokePoint = 0;
    FStrokesDone = false;
    switch (Process) {
    case pkIsotherm: {
        FBarrierPos = static_cast<std::uint16_t>(DoubleToInt32(CalibrateParam.barrier1.GetHwMin()));
        const auto* isotherm = FindRole<IProcessWindow>(TToolWindowKind::Isotherm);
        FBackward = isotherm && isotherm->RecordsBackward();
        FNotify(hlnIsothermCycle, 0);
        break;
    }
    case pkDeposition: {
        FDipperPos = static_cast<std::uint16_t>(CalibrateParam.dipper.GetZeroHw());
        const auto* deposition = FindRole<IProcessWindow>(TToolWindowKind::Deposition);
        FStrokes = TSimulatedStrokes();
        FPlayed = deposition && deposition->SimulatedStrokes(FStrokes) && FStrokes.StartLevel != FStrokes.TurnLevel;
        FAreaTaken = 0;
        // The barriers start where they stand.
        FStartArea = CalibrateParam.surface.PositionToArea(DeviceState.barrier1Pos, DeviceState.barrier2Pos);
        FNotify(hlnDepositionStroke, 0);
        break;
    }
    case pkScript:
        FDipperPos = static_cast<std::uint16_t>(CalibrateParam.dipper.GetZeroHw());
        break;
    default:
        break;
    }
}

void TSimulation::Tick(TProcessKind Process, unsigned IntervalMs)
{
    const bool first = FTicks == 0;
    FTicks += IntervalMs / 100;
    TCalibrateParam& clb = CalibrateParam;
    const TAccessoryNotices* accessory = AccessoryNoticesOf(Process);
    // After its end the instrument reports nothing more of an accessory run.
    if (accessory && FStrokesDone) return;
    if (accessory && first) FNotify(accessory->Started, 0);
    switch (Process) {
    case pkIsotherm: {
        TIsothermPoint point{};
        point.barrier1Pos = FBarrierPos;
        point.balance = RandomReading(clb.ballance);
        point.time = FTicks;
        FNotify(hlnIsothermPoint, reinterpret_cast<LPARAM>(&point));
        IsothermStroke();
        break;
    }
    case pkDeposition: {
        TDepositionPoint point{};
        point.dipperPos = FDipperPos;
        if (FPlayed) PlayDepositionPoint(point);
        point.balance = RandomReading(clb.ballance);
        point.time = FTicks;
        point.phase = (FTicks / 5) % 4 + 1;
        FNotify(hlnDepositionPoint, reinterpret_cast<LPARAM>(&point));
        if (FPlayed)
            PlayedStroke();
        else
            DepositionStroke();
        break;
    }
    case pkScript:
        DeviceState.balance = RandomReading(clb.ballance);
        DeviceState.dipperPos = FDipperPos;
        FNotify(hlnDeviceState, reinterpret_cast<LPARAM>(&DeviceState));
        FDipperPos = static_cast<std::uint16_t>(FDipperPos + 25);
        break;
    case pkTapeDeposition:
        SimulateAccessoryPoint<TTapePoint>(FNotify, hlnTapePoint);
        break;
    case pkRollDeposition:
        SimulateAccessoryPoint<TRollPoint>(FNotify, hlnRollPoint);
        break;
    case pkDiskDeposition:
        SimulateAccessoryPoint<TDiskPoint>(FNotify, hlnDiskPoint);
        break;
    case pkCylinderMembraneDeposition:
        SimulateAccessoryPoint<TCylPoint>(FNotify, hlnCylPoint);
        break;
    case pkTDAR: {
        TTdarPoint point{};
        point.value0 = FBarrierPos;
        point.rotBarrierPos = FDipperPos;
        point.tapePos = FDipperPos;
        point.balance = RandomReading(clb.ballance);
        point.doserBalance = RandomReading(clb.doserBallance);
        FNotify(hlnTdarPoint, reinterpret_cast<LPARAM>(&point));
        FDipperPos = static_cast<std::uint16_t>(FDipperPos + 25);
        FBarrierPos = NextBarrierPos(FBarrierPos);
        break;
    }
    case pkFilmPreparation: {
        // The barriers stand where they are; the film's balance and the doser's, and the
        // time in tenths of a second.
        TFilmPrepPoint point{};
        point.value0 = DeviceState.barrier1Pos;
        point.value1 = DeviceState.barrier2Pos;
        point.value2 = RandomReading(clb.ballance);
        point.value3 = RandomReading(clb.doserBallance);
        point.value5 = FTicks;
        FNotify(hlnFilmPrepPoint, reinterpret_cast<LPARAM>(&point));
        break;
    }
    default:
        break;
    }
    if (accessory) AccessoryPass(accessory->Finished);
}

void TSimulation::AccessoryPass(THlNotifyCode Finished)
{
    // One pass of the substrate, as long as a played stroke: the instrument ends the run by
    // itself after its last point.
    if (++FStrokePoint <= PlayedStrokeSteps) return;
    FStrokesDone = true;
    FNotify(Finished, 0);
}

void TSimulation::IsothermStroke()
{
    FBarrierPos = NextBarrierPos(FBarrierPos);
    if (FBarrierPos <= CalibrateParam.barrier1.GetHwMax()) return;
    FBarrierPos = static_cast<std::uint16_t>(DoubleToInt32(CalibrateParam.barrier1.GetHwMin()));
    FNotify(hlnIsothermCompleted, FStroke);
    if (!FBackward) {
        // The way back is not recorded: its half cycle starts and ends at once.
        ++FStroke;
        FNotify(hlnIsothermCycle, FStroke);
        FNotify(hlnIsothermCompleted, FStroke);
    }
    if (2 * WindowCycles(TToolWindowKind::Isotherm) - 1 > FStroke) {
        ++FStroke;
        FNotify(hlnIsothermCycle, FStroke);
    }
}

void TSimulation::DepositionStroke()
{
    FDipperPos = static_cast<std::uint16_t>(FStroke % 2 == 0 ? FDipperPos + 25 : FDipperPos - 25);
    const int zero = CalibrateParam.dipper.GetZeroHw();
    if (zero <= FDipperPos && FDipperPos <= zero + 625) return;
    FNotify(hlnDepositionCompleted, FStroke);
    if (2 * WindowCycles(TToolWindowKind::Deposition) - 1 > FStroke) {
        ++FStroke;
        FNotify(hlnDepositionStroke, FStroke);
    }
}

bool TSimulation::StrokeLays() const { return FStrokes.EveryStrokeLays || FStroke % 2 == 0; }

void TSimulation::PlayDepositionPoint(TDepositionPoint& Point) const
{
    const bool out = FStroke % 2 == 0;
    const double from = out ? FStrokes.StartLevel : FStrokes.TurnLevel;
    const double to = out ? FStrokes.TurnLevel : FStrokes.StartLevel;
    const double part = FStrokesDone ? 1.0 : static_cast<double>(FStrokePoint) / PlayedStrokeSteps;
    Point.dipperPos = static_cast<std::uint32_t>(DoubleToInt32(from + (to - from) * part));
    // The substrate takes its layer's film as it passes through the surface; the barriers
    // close by that area, never past the least area of the trough.
    TClbSurface& surface = CalibrateParam.surface;
    const double taken = FAreaTaken + (StrokeLays() && !FStrokesDone ? FStrokes.AreaPerLayer * part : 0);
    const double area = std::max(FStartArea - taken, surface.GetSquareMin());
    const auto barrier = static_cast<std::uint32_t>(DoubleToInt32(surface.AreaToPosition(area)));
    Point.barrier1Pos = barrier;
    Point.barrier2Pos = barrier;
}

void TSimulation::PlayedStroke()
{
    // After the last stroke its end repeats until the window ends the process.
    if (FStrokesDone) {
        FNotify(hlnDepositionCompleted, FStroke);
        return;
    }
    if (++FStrokePoint <= PlayedStrokeSteps) return;
    if (StrokeLays()) FAreaTaken += FStrokes.AreaPerLayer;
    FStrokePoint = 0;
    FNotify(hlnDepositionCompleted, FStroke);
    if (2 * WindowCycles(TToolWindowKind::Deposition) - 1 > FStroke) {
        ++FStroke;
        FNotify(hlnDepositionStroke, FStroke);
    } else {
        FStrokesDone = true;
    }
}
