// The pressure a run holds with its barriers while the substrate takes film, judged
// reading by reading. The barriers' feedback keeps the film within a band of the pressure
// asked: the run's own band (the feedback's sensitivity, an accessory's pressure range),
// and never narrower than MinimumBand, the wander an ordinary feedback lag leaves while
// the substrate moves. A reading beyond the band is film the barriers did not bring back
// in time: the layer laid then was not laid at the pressure asked. The first moment that
// happened and the furthest reading beyond the band, with the moment it was read, are kept
// for the run's end: each is told where it happened, so a run whose film first slipped in
// one stroke and sank furthest in another names both strokes.
#pragma once
#include <string>

class THeldPressure {
public:
    // The narrowest band judged, mN/m either way.
    static constexpr double MinimumBand = 1.0;
    // When judging begins: with the run (the instrument announces its strokes once the
    // pressure holds), or once a reading has come within the band (the run first brings the
    // film to its pressure).
    enum class TFrom { Start, FirstHeld };

    // A run holding Pressure (mN/m) within Band either way begins.
    void Begin(double Pressure, double Band, TFrom From);
    // A run that holds no pressure: nothing is judged.
    void Clear();
    bool Active() const { return FActive; }
    double Pressure() const { return FPressure; }
    double Band() const { return FBand; }

    // A reading of the film (mN/m) at a moment the run holds its pressure; Where names the
    // moment for the operator ("in stroke 2", "at 12.5 s").
    void Reading(double Pressure, const std::string& Where);
    // Whether the film left the band once judged.
    bool Lapsed() const;
    // What the operator reads of a lapse, short: "in stroke 2, lowest 0.000 mN/m" when the
    // film left the band and read furthest from it in one moment, else "left in stroke 1,
    // lowest 0.000 mN/m in stroke 4"; empty when the pressure was held.
    std::string Detail() const;
    // The lapse as a sentence, naming the pressure asked and its band: "The film pressure
    // was not held within ...". Empty when the pressure was held.
    std::string Account() const;
    // The box of a run that ended on the lapse: "Process ended: the film pressure ...".
    std::string Sentence() const;

private:
    bool FActive = false;
    TFrom FFrom = TFrom::Start;
    double FPressure = 0, FBand = 0;
    bool FHeldOnce = false;  // a reading came within the band
    bool FLapsed = false;
    std::string FWhere;  // the moment of the first reading beyond the band
    // The furthest readings below and above the band and the moments they were read (valid
    // once one was beyond it).
    bool FBelow = false, FAbove = false;
    double FLowest = 0, FHighest = 0;
    std::string FLowestWhere, FHighestWhere;

    // The lapse told: the account after "the film pressure was not held within ...: ".
    std::string Went() const;
};
