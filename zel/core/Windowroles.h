// The roles a tool window may have towards the rest of the program. A window derives
// from a role only when it has it; the main window and its neighbours reach it through
// FindRole<role>(kind).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ui/Controls.h"
#include "zel/core/Common.h"

// How the simulation plays a run of dipper strokes as the instrument would: the dipper's
// levels (device counts) the first stroke starts from and turns at, and the trough area
// (cm²) the substrate takes on a stroke that lays a layer; a stroke back without film
// takes none.
struct TSimulatedStrokes {
    std::int32_t StartLevel = 0;
    std::int32_t TurnLevel = 0;
    double AreaPerLayer = 0;
    bool EveryStrokeLays = true;  // false: only the even strokes (0, 2, ...) lay a layer
};

// A window that runs a process of the instrument.
class IProcessWindow {
public:
    // The device's started and finished notices of the window's process.
    virtual void ProcessStarted(int /*Index*/) {}
    virtual void ProcessFinished(int /*Index*/) {}
    // The device link went down: a run under way in this window ends as failed, its data
    // saved.
    virtual void LinkLost() {}
    // The operator disconnected the device: a run under way in this window ends at the
    // Disconnect as disconnected, its data saved; the reports sent after it never reach it.
    virtual void LinkDisconnected() {}
    // The link dropped Count measured records: the program had fallen too far behind the
    // instrument to hold them. A run under way in this window lacks them.
    virtual void RecordsLost(int /*Count*/) {}
    // The process kind went back to none from Kind, set so by whichever window's Stop or
    // finished notice: a window that runs Kind on its own side ends that run too.
    virtual void ProcessEnded(TProcessKind /*Kind*/) {}
    // Its START button (null when it has none), its run controls, its number of cycles
    // and whether it records the way back of each cycle.
    virtual TControl* StartButton() const { return nullptr; }
    virtual void EnableRun(bool /*Enable*/) {}
    virtual int NumCycles() const { return 0; }
    virtual bool RecordsBackward() const { return false; }
    // A value the operator changed and the program sent to the running process Running
    // while it runs: a window whose run that is keeps it in the run's record.
    virtual void RecordChange(TProcessKind /*Running*/, const std::string& /*Setting*/, const std::string& /*Value*/) {}
    // The strokes of the run under way, for the simulation to play; false when the window
    // runs none.
    virtual bool SimulatedStrokes(TSimulatedStrokes& /*Strokes*/) const { return false; }

protected:
    ~IProcessWindow() = default;
};

// A manual window whose speed fields are the speeds its moves run at. A process sets the
// drives' speeds its own way, so when one ends the window sends its shown speeds again:
// the next manual move runs at the speed the window shows.
class IManualSpeeds {
public:
    virtual void SendShownSpeeds() = 0;

protected:
    ~IManualSpeeds() = default;
};

// A window that shows the device's readings and refreshes them with each device state.
// While no reading is live (the link is down, or the instrument fell silent) the main
// window blanks the controls that show them instead, so a last reading never passes for
// a present one.
class IReadingsWindow {
public:
    virtual void RefreshIndicators() = 0;
    // The controls whose text is a reading of the device state (not a setting or a
    // calibration value the window also shows).
    virtual std::vector<TControl*> ReadingControls() const = 0;
    // The readings stopped being live: a window that was waiting for a reading to take
    // gives up its wait rather than take a later one of another moment.
    virtual void ReadingsStopped() {}

protected:
    ~IReadingsWindow() = default;
};

// The experiment register: File Open enters a data set in it.
class IRegisterWindow {
public:
    virtual void RunRegisterInsert() = 0;

protected:
    ~IRegisterWindow() = default;
};

// The calibration window's automatic calibration, ended from its wait box.
class IAutoCalibration {
public:
    virtual void CancelAutoCalibration() = 0;

protected:
    ~IAutoCalibration() = default;
};

// A window holding the dipper's upper and lower level fields (millimetres), which the
// feedback and manual windows fill in when the operator takes a level from the dipper.
class IDipperLimitsWindow {
public:
    virtual void SetDipperUpLimit(double Mm) = 0;
    virtual void SetDipperDownLimit(double Mm) = 0;

protected:
    ~IDipperLimitsWindow() = default;
};

// The pump window, a second face of the layer-by-layer manual window's doser controls: it
// shows the doser move that window started (the move button with that tag goes down), its
// stop, and the injector preset picked there. Nothing of this runs a handler.
class IDoserMirror {
public:
    virtual void ShowDoserMove(int Tag) = 0;
    virtual void ReleaseDoserMoveButtons() = 0;
    virtual void SelectInjectorPreset(int Index) = 0;

protected:
    ~IDoserMirror() = default;
};

// The calibration window, which repeats the rotation buttons of the revolver and of the
// dipper rotator (shown down without running their handlers) and owns the doser balance's
// liquid level.
class IRotationMirror {
public:
    virtual void ShowRotation(bool Revolver, bool Clockwise) = 0;
    virtual void ReleaseRotationButtons(bool Revolver) = 0;
    virtual void TakeDoserBalanceBottomLevel() = 0;

protected:
    ~IRotationMirror() = default;
};

// A window that shows the doser's syringe, or a volume or rate of the doser: the syringe
// changed (its diameter, its largest volume), in any window. Every such window follows at
// once, shown or not, docked behind another page or not: the ranges of its doser fields
// and the syringe it shows. A rate or volume it holds stays as shown; one the new range no
// longer holds is refused at START with that range.
class ISyringeWindow {
public:
    virtual void SyringeChanged() = 0;

protected:
    ~ISyringeWindow() = default;
};
