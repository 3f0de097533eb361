// What the emulator's drives really did, read from its own device-state reports: started
// with "--log-reports", it logs every packet it sends with the time its drives stood at,
// so a drive's speed in model time comes from two of its positions and their times, free
// of when the program happened to read them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "hwzel/EmulatorProcess.h"

// The places of the drives' positions in a device-state report.
enum class TStateField {
    Barrier1 = 0,
    Dipper = 1,
    Barrier2 = 5,
    Doser = 9,
    RotatingBarrier = 10,
    Tape = 11,
    Pump = 14
};

struct TDriveRun {
    double StepsPerSecond = 0;  // model time; the sign is the direction
    int Reports = 0;            // how many reports the run spans
};

// The longest stretch of reports over which the drive kept moving one way, and the speed
// over it. A report counts as moving when the drive moved both since the report before and
// until the report after, so the stretch starts and ends while the drive runs.
// SpeedUp is the emulator's, as it was started.
inline TDriveRun MeasuredRun(const std::vector<std::string>& Lines, TStateField Field,
                             double SpeedUp = std::atof(TEmulatorProcess::SpeedUp))
{
    struct TSample {
        double Us, Position;
    };
    std::vector<TSample> samples;
    for (const std::string& line : Lines) {
        std::istringstream in(line);
        std::string report, body;
        double us = 0;
        if (!(in >> report >> us >> body) || report != "report" || body != "IINF") continue;
        std::string value;
        for (int i = 0; i <= static_cast<int>(Field) && (in >> value); ++i)
            if (i == static_cast<int>(Field))
                samples.push_back(
                    {us, static_cast<double>(static_cast<std::int32_t>(std::strtoul(value.c_str(), nullptr, 16)))});
    }
    const double speedUp = SpeedUp;
    TDriveRun best;
    std::size_t first = 0;
    for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
        const double before = samples[i].Position - samples[i - 1].Position;
        const double after = samples[i + 1].Position - samples[i].Position;
        const bool moving = before != 0 && after != 0 && (before > 0) == (after > 0);
        if (!moving) {
            first = 0;
            continue;
        }
        if (first == 0) first = i;
        const int reports = static_cast<int>(i - first + 1);
        if (reports > best.Reports && samples[i].Us > samples[first].Us) {
            best.Reports = reports;
            best.StepsPerSecond = (samples[i].Position - samples[first].Position) /
                                  ((samples[i].Us - samples[first].Us) * 1e-6 * speedUp);
        }
    }
    return best;
}

// The seconds the emulator's drives of Drives spent in the motions its report lines name,
// from the line First on, in model time.
inline double MotionSeconds(const std::vector<std::string>& Lines, std::size_t First, const std::vector<int>& Drives,
                            int& Motions)
{
    double seconds = 0;
    Motions = 0;
    for (std::size_t i = First; i < Lines.size(); ++i) {
        std::istringstream line(Lines[i]);
        std::string word;
        int drive = -1;
        double start = 0, end = 0;
        if (!(line >> word >> drive >> start >> end) || word != "motion") continue;
        if (std::find(Drives.begin(), Drives.end(), drive) == Drives.end()) continue;
        seconds += end - start;
        ++Motions;
    }
    return seconds;
}
