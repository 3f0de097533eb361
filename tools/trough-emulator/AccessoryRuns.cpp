// The processes the instrument runs on its accessories (roll, tape, disk and
// cylinder-membrane deposition, tape deposition and rinse, film preparation), in model
// time on the trough model's drives and film. Each run carries its substrate a fixed
// length on its carrying drive at the commanded speed and direction; meanwhile the
// rotating barrier, the tape and the doser run at their commanded speeds (a drive
// commanded 0 stands, as does tape deposition and rinse's doser and barrier 1 when their
// "active" setting is 0; a run whose carrying drive stands carries nothing and ends at
// once). A run with a pressure of its own (roll, disk, cylinder membrane) first brings the
// film to it with barrier 1 at the approach speed, and turns nothing until the film stands
// within the run's pressure range; then barrier 1 follows the pressure at the feedback
// speed while the substrate travels. A run whose barrier 1 stands at an end of its travel
// short of the pressure (closed below it, open above it) ends there, before or while it
// turns: roll deposition at its limit switch, the others with the report that the
// pressure is out of reach. Film preparation spreads as an operator does: both barriers
// go to the commanded area first; then the doser or the pump injects the injection volume
// from where it stands, step by step at the commanded rate with the commanded pause after
// each step, until the volume is in or the film reached the commanded pressure; the
// injected solution's compound spreads on the surface (volume times concentration). Every
// point reports both balances (the film's pressure in counts), the drives' positions and a
// status word whose bits say which accessory works (0 doser, 1 rotating barrier, 2 tape);
// the run ends with its finished report, also on "ProcessStop".
#include "HexText.h"
#include "TroughModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum class TPointLayout {
    Rotbar,    // rotating barrier, two values, balance, doser balance, status
    Balances,  // substrate position, balance, doser balance, status
    Tdar,      // barrier 1, two values, rotating barrier, tape, balance, doser balance, status
    FilmPrep,  // barrier 1, barrier 2, balance, doser balance, pump, time, status
};

// A setting of the instrument: group and item (group 0: none).
struct TSetting {
    int Group = 0;
    int Item = 0;
};

// The length of substrate one accessory run carries, in steps of its carrying drive.
constexpr double SubstrateSteps = 4000;

}  // namespace

struct TTroughModel::TAccessoryRun {
    int Item;
    const char* Started;
    const char* Point;
    TPointLayout Layout;
    const char* Finished;
    int Drive;  // the carrying drive
    TSetting Speed, Direction;
    TSetting Pressure, PressureRange, FeedbackSpeed, ApproachSpeed;  // barrier 1's pressure hold
    TSetting RotbarSpeed, RotbarDirection, TapeSpeed, TapeDirection, DoserSpeed;
    TSetting BarrierActive, BarrierSpeed, BarrierStep;  // a move of barrier 1
    const char* LimitSwitch;  // its end at either end of barrier 1's travel, when it has its own
    TSetting DoserActive;     // a doser the run's start may leave out (none: it always runs)
};

const TTroughModel::TAccessoryRun* TTroughModel::AccessoryRunOf(int Item)
{
    using D = TTroughModel;
    static const TTroughModel::TAccessoryRun Runs[] = {
        // roll: the rotating barrier carries the substrate
        {0x06,         "M10",
         "IRDP",       TPointLayout::Rotbar,
         "M11",        D::RotatingBarrier,
         {0x0E, 0x02}, {0x0E, 0x01},
         {0x0E, 0x03}, {0x0E, 0x04},
         {0x0E, 0x07}, {0x0E, 0x08},
         {},           {},
         {},           {},
         {},           {},
         {},           {},
         "M14",        {}},
        // tape: the tape carries it past the rotating barrier and the doser
        {0x07,    "M12", "ITDP",       TPointLayout::Rotbar, "M13", D::Tape, {0x0D, 0x0C}, {0x0D, 0x0B}, {}, {},
         {},      {},    {0x0D, 0x07}, {0x0D, 0x06},         {},    {},      {0x0D, 0x02}, {},           {}, {},
         nullptr, {}},
        // disk and cylinder membrane: their own spindle turns
        {0x08,         "M15",
         "IDDP",       TPointLayout::Balances,
         "M16",        D::Spindle,
         {0x0F, 0x02}, {0x0F, 0x01},
         {0x0F, 0x03}, {0x0F, 0x04},
         {0x0F, 0x05}, {0x0F, 0x06},
         {},           {},
         {},           {},
         {0x0F, 0x08}, {},
         {},           {},
         nullptr,      {}},
        {0x09,         "M17",
         "ICDP",       TPointLayout::Balances,
         "M18",        D::Spindle,
         {0x10, 0x02}, {0x10, 0x01},
         {0x10, 0x03}, {0x10, 0x04},
         {0x10, 0x05}, {0x10, 0x06},
         {},           {},
         {},           {},
         {0x10, 0x08}, {},
         {},           {},
         nullptr,      {}},
        // tape deposition and rinse: the tape, with barrier 1's step
        {0x0A,         "M19",        "ITDR",       TPointLayout::Tdar,
         "M20",        D::Tape,      {0x11, 0x15}, {0x11, 0x14},
         {},           {},           {},           {},
         {0x11, 0x10}, {0x11, 0x0F}, {},           {},
         {0x11, 0x08}, {0x11, 0x01}, {0x11, 0x02}, {0x11, 0x03},
         nullptr,      {0x11, 0x06}},
        // film preparation: both barriers to the commanded area
        {0x0C,    "M21",       "IIFP",       TPointLayout::FilmPrep,
         "M22",   D::Barrier1, {0x13, 0x04}, {},
         {},      {},          {},           {},
         {},      {},          {},           {},
         {},      {},          {},           {},
         nullptr, {}},
    };
    for (const auto& run : Runs)
        if (run.Item == Item) return &run;
    return nullptr;
}

void TTroughModel::StartAccessory(int Item, std::int64_t NowUs)
{
    const TAccessoryRun* run = AccessoryRunOf(Item);
    if (!run) return;  // a process this trough does not run
    FProcess = TProcess::Accessory;
    FAccessory = run;
    FPressureHeld = false;
    FCarrying = false;
    FNextPointUs = NowUs;
    if (run->Layout == TPointLayout::FilmPrep) {
        // The barriers open (or close) to the area first; the spreading begins once they
        // stand there.
        const double target = Param(0x13, 0x02, 0);
        const double rate = SpeedSetting(target < Position(Barrier1) ? 0x13 : run->Speed.Group,
                                         target < Position(Barrier1) ? 0x03 : run->Speed.Item, Barrier1);
        StartDrive(Barrier1, target, rate, true);
        StartDrive(Barrier2, target, rate, true);
        FInjector = Param(0x13, 0x05, 0) == 1 ? Pump : Doser;
        FInjectorAt = Position(FInjector);
        FInjectionLeft = static_cast<std::int32_t>(Param(0x13, 0x08, 0));
        FSpreading = TSpreading::Opening;
    } else if (!run->Pressure.Group) {
        StartCarrying(*run);
    }
    // A run that holds a pressure turns nothing until barrier 1 has brought the film to
    // it (StepAccessory).
    Send(run->Started);
}

void TTroughModel::StartCarrying(const TAccessoryRun& Run)
{
    FCarrying = true;
    auto value = [this](TSetting S) { return S.Group ? Param(S.Group, S.Item, 0) : 0u; };
    // A drive runs at the speed its setting gives; 0 leaves it standing.
    auto speed = [this](TSetting S, int Drive) { return SpeedSetting(S.Group, S.Item, Drive); };
    // Direction 0 turns or runs one way, 1 the other.
    auto sign = [&](TSetting S) { return value(S) == 1 ? -1.0 : 1.0; };
    StartDrive(Run.Drive, Position(Run.Drive) + sign(Run.Direction) * SubstrateSteps, speed(Run.Speed, Run.Drive),
               true);
    if (Run.RotbarSpeed.Group)
        StartDrive(RotatingBarrier, sign(Run.RotbarDirection) * 2e9, speed(Run.RotbarSpeed, RotatingBarrier), true);
    const bool doserActive = Run.DoserActive.Group == 0 || value(Run.DoserActive) != 0;
    if (Run.DoserSpeed.Group && value(Run.DoserSpeed) > 0 && doserActive)
        StartDrive(Doser, TravelHigh(Doser), value(Run.DoserSpeed), true);
    if (Run.BarrierActive.Group && value(Run.BarrierActive) != 0)
        StartDrive(Barrier1, Position(Barrier1) + static_cast<std::int32_t>(value(Run.BarrierStep)),
                   speed(Run.BarrierSpeed, Barrier1), true);
}

bool TTroughModel::StepSpreading(std::int64_t NowUs)
{
    // The film's pressure to stop at (FpPressure): the balance's reading falls to it; a
    // setting of 0 or none watches nothing.
    const std::uint32_t stopCounts = Param(0x13, 0x01, 0);
    const bool pressureMet = stopCounts > 0 && stopCounts < CleanSurfaceCounts && BalanceCounts() <= stopCounts;
    const double rate = Param(0x13, 0x0B, 0);
    switch (FSpreading) {
    case TSpreading::Opening:
        if (Moving(Barrier1) || Moving(Barrier2)) return false;
        break;
    case TSpreading::Injecting:
        if (pressureMet) {
            Halt(FInjector);
            return true;
        }
        if (Moving(FInjector)) return false;
        // The pause between steps, in model time.
        FSpreading = TSpreading::Pausing;
        FInjectionPauseUntilUs = NowUs + static_cast<std::int64_t>(Param(0x13, 0x0A, 0) * 1e6 / O.SpeedUp);
        return false;
    case TSpreading::Pausing:
        if (NowUs < FInjectionPauseUntilUs) return false;
        break;
    }
    // The next step, unless the volume is in, the pressure met or the injector stands.
    if (FInjectionLeft <= 0 || pressureMet || rate <= 0) return true;
    const double stepSetting = static_cast<std::int32_t>(Param(0x13, 0x09, 0));
    const double step = stepSetting > 0 ? std::min(stepSetting, FInjectionLeft) : FInjectionLeft;
    FInjectionLeft -= step;
    StartDrive(FInjector, Position(FInjector) + step, rate, true);
    FSpreading = TSpreading::Injecting;
    return false;
}

void TTroughModel::SpreadInjected()
{
    if (FInjector < 0) return;
    const double steps = Position(FInjector) - FInjectorAt;
    FInjectorAt = Position(FInjector);
    if (steps > 0) FMolecules += MoleculesIn(steps / (FInjector == Pump ? PumpStepsPerMl : DoserStepsPerMl));
}

void TTroughModel::EndAccessory(const char* Report)
{
    SpreadInjected();
    FInjector = -1;
    const TAccessoryRun* run = FAccessory;
    FAccessory = nullptr;
    FProcess = TProcess::None;
    for (int d : {Barrier1, Barrier2, Doser, RotatingBarrier, Tape, Pump, Spindle}) Halt(d);
    if (run) Send(Report ? Report : run->Finished);
}

void TTroughModel::SendAccessoryPoint(std::int64_t NowUs)
{
    const TAccessoryRun& run = *FAccessory;
    auto at = [this](int Drive) { return PositionCount(Position(Drive)); };
    const std::uint32_t status =
        (Moving(Doser) ? 1u : 0u) | (Moving(RotatingBarrier) ? 2u : 0u) | (Moving(Tape) ? 4u : 0u);
    // The doser's balance weighs the same film as the main balance.
    const std::uint32_t balance = BalanceCounts(), doserBalance = BalanceCounts();
    std::vector<std::uint32_t> fields;
    switch (run.Layout) {
    case TPointLayout::Rotbar:
        fields = {at(RotatingBarrier), 0, 0, balance, doserBalance, status};
        break;
    case TPointLayout::Balances:
        fields = {at(Spindle), balance, doserBalance, status};
        break;
    case TPointLayout::Tdar:
        fields = {at(Barrier1), 0, 0, at(RotatingBarrier), at(Tape), balance, doserBalance, status};
        break;
    case TPointLayout::FilmPrep:
        fields = {at(Barrier1), at(Barrier2), balance,
                  doserBalance, at(Pump),     static_cast<std::uint32_t>(ModelSeconds(FProcessStartUs, NowUs) * 10),
                  status};
        break;
    }
    std::string body = run.Point;
    for (std::uint32_t field : fields) body += " " + Hex8(field);
    Send(body);
}

void TTroughModel::StepAccessory(std::int64_t NowUs)
{
    const TAccessoryRun& run = *FAccessory;
    SpreadInjected();
    if (NowUs >= FNextPointUs) {
        SendAccessoryPoint(NowUs);
        FNextPointUs = NowUs + static_cast<std::int64_t>(PointIntervalUs() / O.SpeedUp);
    }
    if (run.Pressure.Group && !HoldAccessoryPressure(run)) return;
    if (run.Pressure.Group && !FCarrying) {
        if (FPressureHeld) StartCarrying(run);
        return;
    }
    const bool carried = run.Layout == TPointLayout::FilmPrep ? StepSpreading(NowUs) : !Moving(run.Drive);
    const bool barrierDone = run.BarrierActive.Group == 0 || !Moving(Barrier1);
    if (carried && barrierDone) {
        SendAccessoryPoint(NowUs);
        EndAccessory(nullptr);
    }
}

bool TTroughModel::HoldAccessoryPressure(const TAccessoryRun& Run)
{
    constexpr double Band = 0.02;
    // Barrier 1 holds the pressure: it approaches at the approach speed until the film
    // stands within the run's range of it (the band, when the range is narrower), then
    // follows it at the feedback speed.
    const std::uint32_t targetCounts = Param(Run.Pressure.Group, Run.Pressure.Item, 0);
    const double error = CountsToPressure(targetCounts) - SurfacePressure();
    // Within range as the balance reads it, in whole counts (both edges in).
    const double rangeCounts =
        std::max<double>(Param(Run.PressureRange.Group, Run.PressureRange.Item, 0), Band * CountsPerMilliNewton);
    FPressureHeld = FPressureHeld || std::fabs(static_cast<double>(BalanceCounts()) - targetCounts) <= rangeCounts;
    const TSetting speedSetting = FPressureHeld ? Run.FeedbackSpeed : Run.ApproachSpeed;
    const double speed = SpeedSetting(speedSetting.Group, speedSetting.Item, Barrier1);
    const bool shortClosed = error > Band && Position(Barrier1) >= BarrierTravelSteps - 0.5;
    const bool shortOpen = error < -Band && Position(Barrier1) <= 0.5;
    if (shortClosed || shortOpen) {
        EndAccessory(Run.LimitSwitch ? Run.LimitSwitch : PressureOutOfReach);
        return false;
    }
    if (error > Band)
        StartDrive(Barrier1, BarrierTravelSteps, speed, true);
    else if (error < -Band)
        StartDrive(Barrier1, 0, speed, true);
    else
        Halt(Barrier1);
    return true;
}
