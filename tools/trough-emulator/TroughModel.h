// The demonstration trough: the physical model behind the emulator's protocol. The
// barriers, the dipper and the accessory drives travel at their commanded speeds in model
// time (real time, or faster with a speed-up), the film area follows the barriers, and the
// surface pressure follows the isotherm of a stearic acid monolayer (gas, tilted and
// untilted condensed phases, then collapse) from the area per molecule of the spread
// amount. Both balances report that pressure in counts. The processes (isotherm,
// deposition, move to a pressure, the accessory processes) run on the same drives and film
// and send their reports.
//
// The instrument's fixed numbers, which the program's calibration must describe (the
// start script writes them into a fresh settings file):
// - barriers and dipper: 400 steps per mm, position 0 = barriers fully open / dipper at
//   its lowest; a barrier travels 0 to 58000 steps, the dipper 0 to 40000; barrier 1
//   closes with "move left", barrier 2 with "move right";
// - the dipper rotator and the revolver: 400 steps per turn, counted up clockwise and
//   down (below 0) counter-clockwise without end; they turn at 400 steps per second until
//   the rotation speed is set; revolver position 0 brings the first cell of every ring
//   under the dipper, so a cell at some angle on its ring stands there at that angle;
// - the revolver carries two rings, 8 cells (cells 1 to 8) and 12 cells (9 to 20), evenly
//   spaced; the dipper rotator holds the dipper over the trough at position 0, over ring 1
//   at 100 steps and over ring 2 at 300 steps; when a turn ends the model notes what the
//   dipper is over ("over cell N", "over the trough", "over no cell");
// - the doser is a syringe of 15.4 mm bore on a 1 mm lead screw, 3200 steps a turn; the
//   peristaltic pump gives 1 ml a turn, 3200 steps a turn; both inject the spreading
//   solution, so what film preparation injects lands on the surface; the pump's move goes
//   to the position it carries, counted from its reset ("PeristalticPumpReset") up when it
//   runs forward and down when it runs back, and the reset counts from 0 again; the pump run back
//   (toward lower positions, "PeristalticPumpMoveCW") draws through its nozzle at the
//   surface and aspirates the film, as a trough is cleaned before spreading again: each
//   millilitre drawn takes up to AspiratedCm2PerMl of packed film (CondensedA2 a
//   molecule), so a few millilitres leave a clean surface however much was spread;
// - a process that holds a pressure with the barriers (deposition, and the roll, disk
//   and cylinder processes with barrier 1) and finds them at an end of their travel short
//   of it ends there and says so: a film too thin at the closed end, a film too dense at
//   the open end. Roll deposition trips its limit switch ("M14") at either end; the
//   deposition's positioning without film reports "no substance" ("M08 0001") and its
//   strokes the compound consumed ("M08 0000"); every other such end is the drives' stop
//   with the field 2 (PressureOutOfReach), beside the field 1 of a dipper out of range:
//   the move to a pressure whose barriers reach the end of their travel first, and a
//   deposition whose film collapsed below its pressure with the barriers closed (more
//   compound would not raise it);
// - speed codes are steps per second: every drive runs any code from 1 step a second up
//   (the program's codes are 16 bits wide, up to 65535), a code of 0 stands the drive
//   still (a moving drive stops), a speed never sent leaves a drive at its present speed;
// - the film is 7.5 cm wide, 240 cm² with both barriers open;
// - the substrate is a plate 25 mm wide (an option), coated on both faces over the whole
//   length the dipper carries it in a stroke that deposits (both ways for Y and HP, down
//   for X, up for Z): its substrate area is the width times the stroke; only a substrate
//   the dipper platform holds over the trough passes through the film, one over a cell
//   dips into the cell and takes none;
// - the balances weigh the pull of the surface on their plates: 11296 counts on clean water
//   (72.8 mN/m at 20 °C) and 100 counts fewer per mN/m of surface pressure;
// - the thermometers report tenths of a degree.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct TTroughModelOptions {
    double SpeedUp = 1;                // simulated seconds per real second
    double SpreadMicrolitres = 40;     // spread solution
    double ConcentrationMgPerMl = 1;   // of the fatty acid in it
    double MolarMassGPerMol = 284.48;  // the fatty acid's
    double SubstrateWidthMm = 25;      // the plate the dipper carries
};

class TTroughModel {
public:
    static constexpr double StepsPerMm = 400;
    static constexpr double TroughWidthCm = 7.5;
    static constexpr double OpenAreaCm2 = 240;
    static constexpr double BarrierTravelSteps = 58000;
    static constexpr double DipperTravelSteps = 40000;
    static constexpr double TurnStepsPerRevolution = 400;
    static constexpr int RingCount = 2;
    static constexpr int RingCells[RingCount] = {8, 12};
    // The dipper rotator's position over the trough (index 0) and over each ring.
    static constexpr int RingRotatorSteps[RingCount + 1] = {0, 100, 300};
    static constexpr double DoserStepsPerMl = 3200 * 1000 / (3.14159265358979323846 * 7.7 * 7.7);
    static constexpr double PumpStepsPerMl = 3200;
    static constexpr double AspiratedCm2PerMl = 40;
    static constexpr double CleanSurfaceCounts = 11296;
    static constexpr double CountsPerMilliNewton = 100;
    // The slowest speed code a drive runs and the fastest a 16-bit code gives, in steps
    // per second.
    static constexpr double SlowestStepsPerSecond = 1;
    static constexpr double FastestStepsPerSecond = 65535;
    // The monolayer (Å² per molecule, mN/m): it lifts off the clean surface's pressure at
    // LiftOffA2, its condensed branch extrapolates to zero pressure at CondensedA2, and it
    // collapses at CollapsePressure.
    static constexpr double LiftOffA2 = 25;
    static constexpr double CondensedA2 = 20.2;
    static constexpr double CollapsePressure = 55;
    // The report of a pressure hold whose barriers stand at an end of their travel short
    // of the pressure: the process is over.
    static constexpr const char* PressureOutOfReach = "M04 02";
    // The drives in the order of the instrument's motion codes (three per drive), then the
    // two turning drives of the dipper and the accessories' spindle.
    enum TDrive {
        Barrier1 = 0,
        Barrier2 = 1,
        Dipper = 2,
        Doser = 3,
        RotatingBarrier = 4,
        Tape = 5,
        Pump = 6,
        DipperRotator = 7,
        Revolver = 8,
        Spindle = 9,  // the disk's or cylinder's own, not reported
        DriveCount = 10
    };

    TTroughModel(TTroughModelOptions Options, std::int64_t NowUs);

    // Where the model's reports go (bodies of info and message packets).
    std::function<void(const std::string& Body)> Send;
    // Lines for whoever watches the model: "motion <drive> <start> <end>" when a drive's
    // motion ends, its start and its end in model seconds since the model was made.
    std::function<void(const std::string& Line)> Note;
    // True while the instrument holds: the model stops after the step that made it hold,
    // and goes on from there at the next Advance.
    std::function<bool()> Holding;

    // A setting of the parameter groups as the instrument stores them.
    void SetParameter(int Group, int Item, std::uint32_t Value);
    // A manual move of Steps (0: until stopped) toward higher positions (Increase: closing a
    // barrier, raising the dipper) or lower ones. The pump's Steps is where it goes: that
    // many steps from its reset position the way it turns (forward up, back down).
    void Move(int Drive, bool Increase, std::uint32_t Steps, std::int64_t NowUs);
    // The drive's position counted from 0 again where it stands (the pump's reset).
    void ResetPosition(int Drive, std::int64_t NowUs);
    // Stops one drive (-1: every drive) without a report.
    void Stop(int Drive, std::int64_t NowUs);
    // A turn of the dipper rotator or the revolver: item 00 to the zero position, 01 by
    // Steps clockwise (0 stops), 02 counter-clockwise. Its end reports both positions.
    void Turn(int Drive, int Item, std::uint32_t Steps, std::int64_t NowUs);
    // Group 06: starts a process, continues a deposition (04) or stops everything (00).
    void RunProcess(int Item, std::int64_t NowUs);
    // Moves everything on to NowUs and sends what happened meanwhile; returns when it wants
    // to run next (-1: nothing moves).
    std::int64_t Advance(std::int64_t NowUs);

    double Position(int Drive) const { return FDrives[Drive].Position; }
    double AreaCm2() const;
    double AreaPerMoleculeA2() const;  // Å² per molecule
    double SurfacePressure() const;    // mN/m
    std::uint32_t BalanceCounts() const;
    bool Moving(int Drive) const { return FDrives[Drive].Active; }
    bool Running() const { return FProcess != TProcess::None; }
    // The cell under the dipper (numbered across the rings from 1), 0 over the trough, -1
    // over no cell: the rotator within a step of a ring's position, the revolver within a
    // step of a cell's angle.
    int CellUnderDipper() const;
    // The isotherm of the monolayer: surface pressure (mN/m) at an area per molecule (Å²).
    static double Isotherm(double AreaPerMolecule);
    static double CountsToPressure(double Counts) { return (CleanSurfaceCounts - Counts) / CountsPerMilliNewton; }

private:
    struct TDrive_ {
        double Position = 0;
        double Target = 0;
        double StepsPerSecond = 400;
        bool Active = false;
        bool Reported = true;  // its end was reported, or is not to be
        double StartedAt = 0;  // model seconds
        double EndedAt = 0;
    };
    enum class TProcess { None, Isotherm, Deposition, ToPressure, Accessory };
    // Where a deposition stands.
    enum class TDeposition {
        Positioning,     // dipper to the stroke's first level, barriers to the set pressure
        Stroke,          // the dipper passes from one level to the other
        Pause,           // the dipper waits at the level it reached
        Consumed,        // out of compound: waits for the first "go on"
        Returning,       // the barriers go back to the open trough
        WaitingCompound  // the operator adds compound: waits for the second "go on"
    };
    struct TAccessoryRun;

    // A drive's run to Target at a speed (PresentSpeed: the one it has); a speed of 0
    // leaves it standing.
    static constexpr double PresentSpeed = -1;
    void StartDrive(int Drive, double Target, double StepsPerSecond, bool Quiet);
    // A speed setting of the instrument, or the drive's present speed when it was never set.
    double SpeedSetting(int Group, int Item, int Drive) const;
    void Halt(int Drive);
    void Integrate(double Seconds);
    void StepIsotherm(std::int64_t NowUs);
    void StartStroke(std::int64_t NowUs);
    void StepToPressure();
    void SendIsothermPoint(std::int64_t NowUs);
    // The deposition (TroughDeposition.cpp).
    void StartDeposition(std::int64_t NowUs);
    void ContinueDeposition(std::int64_t NowUs);
    void StepDeposition(std::int64_t NowUs);
    // Where a pressure hold stands: holding (or on its way), or the barriers at an end of
    // their travel short of the pressure, the closed end (the furthest step) or the open.
    enum class THold { Holding, ShortClosed, ShortOpen };
    THold HoldPressure(double Target, double MaxStep);
    // Barrier 1 of an accessory process toward the pressure of its run; false when it
    // stands at an end of its travel short of it and the run ended there.
    bool HoldAccessoryPressure(const TAccessoryRun& Run);
    void BeginDepositionStroke(std::int64_t NowUs);
    void MoveDipperOn();
    void EndDeposition();
    bool StrokeGoesDown(int Stroke) const;
    bool StrokeTakesFilm() const;
    void SendDepositionPoint(std::int64_t NowUs);
    // The accessory processes (AccessoryRuns.cpp).
    void StartAccessory(int Item, std::int64_t NowUs);
    // The run's carrying drive, rotating barrier, doser and barrier step set off.
    void StartCarrying(const TAccessoryRun& Run);
    // Film preparation's spreading, once the barriers stand at the area: step by step
    // with the pause between, until the volume is in or the film reached its pressure;
    // true when it is over.
    bool StepSpreading(std::int64_t NowUs);
    void StepAccessory(std::int64_t NowUs);
    void EndAccessory(const char* Report);
    // The solution film preparation injected since the last look lands on the surface.
    void SpreadInjected();
    // The pump drew Millilitres back through its nozzle at the surface.
    void Aspirate(double Millilitres);
    double MoleculesIn(double Millilitres) const;
    void SendAccessoryPoint(std::int64_t NowUs);
    static const TAccessoryRun* AccessoryRunOf(int Item);

    double TravelLow(int Drive) const;
    double TravelHigh(int Drive) const;
    std::uint32_t Param(int Group, int Item, std::uint32_t Default) const;
    double PointIntervalUs() const;
    double ModelSeconds(std::int64_t FromUs, std::int64_t ToUs) const;

    TTroughModelOptions O;
    std::int64_t FLastUs;
    double FModelSeconds = 0;  // since the model was made
    double FSpreadMolecules;
    double FMolecules;
    TDrive_ FDrives[DriveCount];
    std::map<int, std::uint32_t> FParams;  // group << 8 | item
    TProcess FProcess = TProcess::None;
    std::int64_t FProcessStartUs = 0;
    std::int64_t FNextPointUs = 0;
    // Isotherm.
    int FStroke = 0;
    int FStrokes = 1;
    double FNextPointAt = 0;  // barrier travel (steps) or process time (µs) of the next point
    // Move to a pressure: the barriers close toward it (else they open).
    bool FClosingToPressure = false;
    // Deposition.
    TDeposition FDeposition = TDeposition::Positioning;
    bool FPressureHeld = false;  // the set pressure was reached since the last positioning
    bool FLeavingLevel = false;  // a manual run's second leg
    double FStrokeEnd = 0;       // the level the running stroke goes to
    double FStepEnd = 0;         // stepwise: where the running step ends
    std::int64_t FPauseUntilUs = 0;
    // Accessory processes.
    const TAccessoryRun* FAccessory = nullptr;
    bool FCarrying = false;  // the run's substrate travels (a pressure run's after its approach)
    int FInjector = -1;      // film preparation's doser or pump, -1 when none injects
    double FInjectorAt = 0;  // its position up to which the injected solution is spread
    // Where film preparation stands: the barriers on their way to the area, a step being
    // injected, or the pause after it.
    enum class TSpreading { Opening, Injecting, Pausing };
    TSpreading FSpreading = TSpreading::Opening;
    double FInjectionLeft = 0;  // injector steps still to inject
    std::int64_t FInjectionPauseUntilUs = 0;
};
