// Calibration units loaded the way the program loads them: from a settings file on disk.
#pragma once
#include <string>

#include "TestSupport.h"
#include "platform/base/FloatFormat.h"
#include "platform/base/IniFiles.h"
#include "zel/core/Clb_motor.h"
#include "zel/core/Clb_revolver.h"

// Loads Unit under Name from a settings file holding Keys in section "CalibrateParam".
inline void LoadUnit(TMotor& Unit, const std::string& Name, const std::string& Keys)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[CalibrateParam]\n" + Keys);
    TIniFile ini(file);
    Unit.SetName(Name);
    Unit.Load(&ini, "CalibrateParam", nullptr);
}

// Loads Unit under Name as a drive that takes steps per second as its speed codes, from
// MinSpeed to MaxSpeed revolutions per second at 400 steps a revolution.
inline void LoadStepsPerSecondDrive(TMotor& Unit, const std::string& Name, double MinSpeed, double MaxSpeed)
{
    std::string keys;
    for (const char* pair : {"Fclk=1", "FclkDivide=1", "uSteps=1", "old=0", "numStepsPerOborot=400"})
        keys += Name + "." + pair + "\n";
    LoadUnit(
        Unit, Name,
        keys + Name + ".minSpeed=" + FloatToStr(MinSpeed) + "\n" + Name + ".maxSpeed=" + FloatToStr(MaxSpeed) + "\n");
}

// The demonstration trough's revolver in section "CalibrateParam": rings of 8 and 12
// cells; the dipper platform over the trough at 0 steps, over ring 1 at 100, ring 2 at 300.
inline constexpr const char* DemoRingKeys =
    "revolver.countRings=2\nrevolver.ring1.countCells=8\nrevolver.ring2.countCells=12\n"
    "dipperRotator.countRings=2\ndipperRotator.ring0.ringPos=0\ndipperRotator.ring1.ringPos=100\n"
    "dipperRotator.ring2.ringPos=300\n";

inline void LoadDemoRings(TRevolver& Revolver, TDipperRotator& Rotator)
{
    LoadUnit(Revolver, "revolver", DemoRingKeys);
    LoadUnit(Rotator, "dipperRotator", DemoRingKeys);
}
