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
#include <string>
#include <vector>

class TGroupBox;
class TMotor;
class TRxSpinEdit;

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

// Shows a field at Shown, the value its code runs (or its range holds): when that is not
// the value the field held, the field keeps a mark with its range beside it until the
// operator next enters it (a speed field whose 0 stands its drive names that too).
void ShowSnappedValue(const TSentValue& Value, double Shown);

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
// window stays idle. No run starts on a value the instrument kept from before.
class TRunStart {
public:
    TRunStart();
    // Without Send, what was held is dropped: nothing of this start reaches the instrument.
    ~TRunStart();
    TRunStart(const TRunStart&) = delete;
    TRunStart& operator=(const TRunStart&) = delete;
    // Whether every value sent so far was accepted; when not, the operator is told which
    // were refused and that nothing was started (once per start).
    bool Accepted();
    // What the window sent goes out in its order, the start word last, when every value
    // was accepted (true); otherwise nothing goes out and the operator is told (false).
    bool Send();

private:
    bool FEnded = false;
    bool FTold = false;
};
// The box that tells a refused start: each refusal on its line, then that nothing started.
std::string RefusedStartText(const std::vector<std::string>& Refusals);
