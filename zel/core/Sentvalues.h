// The value a window's field shows, on its way to the instrument. Every speed, pressure,
// volume and position a window sends is converted here, from the value the field reads
// back from its text and the range the field holds now, by the bounded conversion of
// Clb_bound: the field shows what is sent, and a value outside its field's range (stored
// by an earlier version, left behind by a range a syringe, a calibration or a tie
// narrowed) is refused at START with the field's caption and range, never sent clamped,
// held at a code's end or cut to code 0.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include "zel/core/Common.h"

class TGroupBox;
class TMotor;
class TRxSpinEdit;
namespace KVC {
class TKvEdit;
}

// One value a window sends: its field, its caption as the operator reads it
// ("<group>.<label>"), and the unit that turns it into a device value: a speed of Speed,
// or the count Count gives for the value (a position, a volume, a pressure).
struct TSentValue {
    TRxSpinEdit* Edit = nullptr;
    std::string Caption;
    TMotor* Speed = nullptr;
    std::function<double(double Value)> Count;
    // The drive's speed as a share of the shown value (a pair of barriers shows the
    // speed at which they close together, each runs half of it).
    double Share = 1;
};

// A value a window sends, named "<group>.<label>" as the operator reads it.
TSentValue SentSpeed(const TGroupBox* Group, const std::string& Label, TRxSpinEdit* Edit, TMotor& Unit,
                     double Share = 1);
TSentValue SentCount(const TGroupBox* Group, const std::string& Label, TRxSpinEdit* Edit,
                     std::function<double(double)> Count);

// The device value of the field's shown value: true with it when it goes out as shown;
// false with the operator's message in Refusal otherwise.
bool SentDeviceValue(const TSentValue& Value, std::int32_t& Device, std::string* Refusal = nullptr);
// START's check over every value a window sends: false, after a box that names the first
// value that cannot go out as shown and its field's range; then nothing is sent.
bool CheckSentValues(const std::vector<TSentValue>& Values);

// The code of a speed field, for the windows' sending once START's check has passed: the
// nearest code of the shown speed. A speed that cannot go out as shown is refused to the
// start under way (TRunStart), which then starts nothing; 0 comes back and is never sent.
std::int32_t FieldSpeedCode(TRxSpinEdit* Edit, TMotor& Unit, double Share = 1);
// The count of a value field, once START's check has passed: the nearest whole count of
// the shown value converted by Count.
std::int32_t FieldCount(const TRxSpinEdit* Edit, const std::function<double(double)>& Count);

// ---- A run's start: one step that succeeds whole or fails whole ----
//
// Everything a window sends for a run (its values, then its start word, or a move) goes
// through the provider while a TRunStart lives; nothing reaches the instrument until Send.
// A value the provider or a window's conversion refuses anywhere on the way comes back
// here: then nothing at all goes out, the operator is told once, in one box, and the
// window stays idle. No run starts on a value the instrument kept from before, and none
// on an instrument that is not connected: the link is asked as the start is accepted and
// again as it sends, and a start it cannot take sends nothing and is told so.

// The box of a start the instrument cannot take: it is not connected, nothing was sent or
// started, and how the operator connects it, in the main menu's own words.
std::string NotConnectedText();
// What a start is to the link's state: a process window's run, which the simulation plays
// under Simulate, or any other command of the operator's (a manual move, a drive's run, a
// calibration's), which under Simulate is refused, since nothing reaches the instrument then.
enum class TStartRoad { Command, Run };
// Why a start of Road may not go to the instrument in the link's state now (LinkStatus), in
// one box's words: not connected (NotConnectedText), not answering, reconnecting, or
// simulating; empty when it may. Every start asks it, so nothing pressed while the
// instrument cannot take it waits to act by itself later.
std::string LinkRefusal(TStartRoad Road);
// Whether a command of the operator's may go to the instrument now (LinkRefusal of a
// command). Otherwise false, after one box that says why: the caller then makes, starts
// and sends nothing. Every start asks it, through TRunStart or (a script, which the link
// runs line by line, and a press that commands several drives) directly.
bool CheckInstrumentConnected();
// The box of a START that would dip its substrate while the dipper platform holds it away
// from the trough (Away, as DipperAwayFromTrough words it): the substrate would never pass
// through the film, so nothing was sent or started; and how the operator brings it back.
std::string DipperAwayText(const std::string& Away);
// Whether a run that dips its substrate through the film (a deposition, a dipping) may
// start: the dipper platform stands over the trough, as the instrument reported it last,
// or the instrument has no platform. Otherwise false, after one box (DipperAwayText): the
// caller then makes, starts and sends nothing.
bool CheckDipperOverTrough();
// The box of a START under Simulate of a run the simulation cannot play (a script, whose
// lines the link runs on the instrument one by one; EUD, of which the instrument reports
// nothing): why, that nothing was sent or started, and how the run can be made.
std::string NotSimulatedText(TProcessKind Process);
std::string ScriptNotSimulatedText();
// Whether a START of the kind is refused because the program simulates and the
// simulation cannot play the kind: then true, after one box (NotSimulatedText), and the
// caller makes, starts and sends nothing.
bool SimulationRefuses(TProcessKind Process);
// Whether a script (its own, the dipping's or the layer-by-layer's) may start now: never
// under Simulate (SimulationRefuses); otherwise as CheckInstrumentConnected. The caller
// then makes, starts and sends nothing.
bool CheckScriptStart();

class TRunStart {
public:
    explicit TRunStart(TStartRoad Road = TStartRoad::Command);
    // Without Send, what was held is dropped: nothing of this start reaches the instrument.
    ~TRunStart();
    TRunStart(const TRunStart&) = delete;
    TRunStart& operator=(const TRunStart&) = delete;
    // Whether every value sent so far was accepted and the link's state takes the start
    // (LinkRefusal); when not, the operator is told which values were refused, or why the
    // link cannot take it, and that nothing was started (once per start).
    bool Accepted();
    // What the window sent goes out in its order, the start word last, when every value
    // was accepted and the link is still connected (true); otherwise nothing goes out and
    // the operator is told (false): a line that went while the run was being prepared
    // leaves a start that never reached the instrument.
    bool Send();

private:
    TStartRoad FRoad;
    bool FEnded = false;
    bool FTold = false;
};
// The box that tells a refused start: each refusal on its line, then that nothing started.
std::string RefusedStartText(const std::vector<std::string>& Refusals);
// Sends what Commands send as one start of their own, a command of the operator's (a
// manual move, a drive's run): true when it went out; false, after the start's one box,
// when a value was refused or the link cannot take it (LinkRefusal). A latching button
// shows the answer: down only when its press went out.
bool SendAsStart(const std::function<void()>& Commands);

// The steps of a move by a positive amount, Count of them as the unit converts it: the
// nearest whole count, and at least one, since the instrument runs a move of 0 until it
// is stopped.
std::int32_t MoveCount(double Count);

// ---- The code's value, as fields show it and runs save it ----

// The code of a speed a drive runs, for a speed that no field holds (a slider's position,
// a calibration run's fixed speed, a manual window's entry held to its drive's speeds):
// true with the nearest code when Speed lies within the drive's speeds; false, with Code
// untouched, for anything else. A share runs the drive at Speed times Share.
bool DriveSpeedCode(TMotor& Unit, double Speed, std::int32_t& Code, double Share = 1);
// The code of a speed an entry holds to its drive's speeds (a manual window's entry, which
// brings a typed value into that range and marks it as it does): the nearest code of the
// speed within the drive's speeds; 0 (the drive stands) for a speed not above 0.
std::int32_t HeldSpeedCode(TMotor& Unit, double Speed);
// A speed that goes out under one of the link's conversion codes (a feedback limit, a
// coefficient on a drive's speed scale), as no field holds it: true with the code the
// link's own conversion sends and the speed that code gives; false when the link would
// refuse the speed.
bool ConversionSpeedCode(std::uint32_t Conversion, double Speed, std::int32_t& Code, double& CodeSpeed);
// The speed a code runs, as a field of Share shows it: Unit's speed of Code over Share.
double CodeSpeed(TMotor& Unit, double Code, double Share = 1);

// The speed of a code as an entry shows it: the value at the entry's decimals that
// converts back to the code (a pair's field shows the code's speed over Share). Where
// neighbouring codes lie closer together than the last decimal no shown value does, and
// the nearest shown value stands for the code nearest to it.
double ShownSpeedOfCode(const TRxSpinEdit* Edit, TMotor& Unit, double Code, double Share = 1);
// Leaving a speed entry: the value clamped to the speeds the entry takes and its drive runs,
// and put on the speed of the nearest code; the entry changes only when that differs. Its
// mark gives the range when the range moved the value, and what was typed and what runs
// when the drive's steps moved it. 0 stays in an entry that offers it (the drive stands).
void KeepOnDeviceSpeed(TRxSpinEdit* Edit, TMotor& Unit, double Share = 1);
// Why a speed moved to a step of its drive: "<drive> runs in steps here", the pair of
// barriers of a shared speed named as the barriers.
std::string DriveInSteps(const TMotor& Unit, double Share = 1);
// A manual window's speed entry just confirmed by the operator, once it shows the speed of
// the code its drive runs now: when that is not the value Typed (the entry's text as the
// operator left it), its mark says what was typed, what runs and why, as a process
// window's entry says it. Nothing is marked for a value the keys stepped or code set.
void TellRunSpeed(KVC::TKvEdit* Edit, const std::string& Typed, const TMotor& Unit);
// Each entry of a drive's speed keeps on its drive's speeds when it is left.
void KeepSpeedsOnDevice(std::initializer_list<std::pair<TRxSpinEdit*, TMotor*>> Speeds);
// Each sent speed of Values keeps on its drive's speeds when its entry is left.
void KeepSentSpeedsOnDevice(const std::vector<TSentValue>& Values);
// Every speed of Values that goes out as shown is put on the speed of its code (a stored
// speed or a window's default shows what its drive runs); a value that cannot go out is
// left as it is for START to name.
void ShowSpeedsOfCodes(const std::vector<TSentValue>& Values);

// The value a run saves and the settings keep for a sent value: for a speed that goes
// out, the speed its code runs (which a field of few decimals may show only rounded);
// otherwise the field's value.
double SentValueOf(const TSentValue& Value);
// SentValueOf as a run's saved parameters write it: at the field's decimals when they
// write it exactly, else with the few more decimals the code's speed needs.
std::string SentValueText(const TSentValue& Value);
