// Device reports invented while the program simulates (Simulate=1) and a process runs:
// random balance readings, barriers and dipper stepping through their ranges, and the
// started and finished notices of each stroke, all passed to the main window's notice
// entry as the link would post them. A deposition is played as the instrument would run
// it: the dipper goes from one of the run's levels to the other in each stroke, and the
// barriers close by the film the substrate takes, so that its rows show layers and a
// transfer; a window that tells no levels gets the dipper stepping above its zero. Every
// accessory run (film preparation among them) is played as one pass of its substrate:
// its started notice, its points and its finished notice, as the instrument ends it by
// itself. What the simulation cannot play is never started under Simulate: a script, whose
// lines the link runs on the instrument, and EUD, of which the instrument reports nothing.
#pragma once
#include <cstdint>
#include <functional>
#include "hwzel/hwzel.h"
#include "zel/core/Common.h"
#include "zel/core/Windowroles.h"

class TSimulation {
public:
    // The main window's notice entry.
    using TNotify = std::function<std::int32_t(WPARAM Code, LPARAM Payload)>;
    explicit TSimulation(TNotify Notify) : FNotify(std::move(Notify)) {}

    // Why a run of the kind cannot be simulated; null for a kind the simulation plays.
    static const char* NotPlayedReason(TProcessKind Process);

    // The first reports of a process that has just begun.
    void Start(TProcessKind Process);
    // One tick of the simulation timer of the given interval.
    void Tick(TProcessKind Process, unsigned IntervalMs);

private:
    void IsothermStroke();
    void DepositionStroke();
    // The dipper and the barriers of a played deposition's point.
    void PlayDepositionPoint(TDepositionPoint& Point) const;
    void PlayedStroke();
    // The pass of a played accessory run after its point: its end on the last.
    void AccessoryPass(THlNotifyCode Finished);
    // Whether the running stroke lays a layer.
    bool StrokeLays() const;
    TNotify FNotify;
    bool FBackward = false;
    std::uint32_t FTicks = 0;
    std::uint16_t FBarrierPos = 0;
    std::uint16_t FDipperPos = 0;
    std::uint16_t FStroke = 0;
    // A played deposition: its strokes, the point within the running stroke (of an
    // accessory run: within its one pass), whether the last has ended, the trough area
    // at its start and the area the strokes before the running one took (cm²).
    bool FPlayed = false;
    TSimulatedStrokes FStrokes;
    int FStrokePoint = 0;
    bool FStrokesDone = false;
    double FStartArea = 0;
    double FAreaTaken = 0;
};
