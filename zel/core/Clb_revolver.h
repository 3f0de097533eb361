// The two turning platforms of the layer-by-layer accessory: the revolver (vessel
// platform) carries cells on up to ten concentric rings, the dipper rotator (dipper
// platform) swings the dipper over the Langmuir-Blodgett trough or over one ring. Both are
// gears whose physical unit is the degree.
#pragma once
#include <cstdint>
#include <string>
#include "Clb_motor.h"

// A gear in degrees: one output revolution is 360 degrees; the physical range is always
// one turn.
class TTurningPlatform : public TClbStage<TGear, TTurningPlatform> {
    friend class TClbStage<TGear, TTurningPlatform>;

public:
    static constexpr int MaxRings = 10;

    double GetShMin() override { return 0; }
    void SetShMin(double) override {}
    double GetShMax() override { return 360; }
    void SetShMax(double) override {}
    double GetShRange() override { return 360; }
    void SetShRange(double) override {}

protected:
    double StageToBase(double Degrees) const { return Degrees * (1.0 / 360); }
    double StageFromBase(double Rev) const { return Rev * 360; }

    // ".countRings", held to 0 to MaxRings.
    int ReadCountRings(TIniFile* Ini, const std::string& Section, int Current) const;
    // The key of ring Ring's parameter: "<name>.ring<Ring>.<Parameter>".
    std::string RingKey(int Ring, const char* Parameter) const;
};

class TRevolver : public TTurningPlatform {
public:
    void Load(TIniFile* Ini, const std::string& Section, const ICalibrateUnit* Defaults) override;
    // The ring layout is configuration that only the settings file sets, and the vessel
    // platform is only ever turned by relative moves, so nothing is written back.
    void Save(TIniFile*, const std::string&) override {}

    // Ring (1-based) of a cell, with the cell's 1-based place in that ring in *CellInRing;
    // 0 for no cell (0 or less), -1 beyond the last ring.
    int CellToRing(int Cell, int* CellInRing) const;
    // Degrees of the cell's place on its ring (the first cell of a ring stands at 0).
    int CellAngle(int Cell);
    // 1-based place in the ring of the cell nearest to Position; 0 for a ring that does
    // not exist.
    int AngleToCell(int Ring, int Position);
    int GetTotalCells() const { return totalCells; }
    int GetCountRings() const { return countRings; }

    // Where a cell stands, in the terms the program and the link share (hwzel.h, next to
    // the cell conversions): the revolver's device position, in steps, that brings the
    // cell under the dipper; the first cell of every ring at the revolver's zero.
    double CellPosition(int Cell);
    // The platform's angle of a device position (a signed step count, as the link keeps
    // it) within one turn: 0 up to 360 degrees.
    double PositionAngle(std::int32_t Position);
    // The cell, numbered as MoveDipperToCell numbers it, standing nearest to the dipper
    // when the dipper rotator is over Ring and the revolver at device Position; a turn
    // past the last cell comes round to the first. 0 over the Langmuir-Blodgett trough
    // or a ring that holds no cells.
    int CellAtPosition(int Ring, std::int32_t Position);

protected:
    int countRings = 0;
    int totalCells = 0;
    int countCells[MaxRings] = {};
    double cellAngle[MaxRings] = {};
};

class TDipperRotator : public TTurningPlatform {
public:
    void Load(TIniFile* Ini, const std::string& Section, const ICalibrateUnit* Defaults) override;
    void Save(TIniFile* Ini, const std::string& Section) override;

    // Index 0 is the Langmuir-Blodgett position, 1 to countRings the rings; an index out
    // of range is held to that range.
    int GetRingPos(int Index) const;
    void SetRingPos(int Index, int Position);
    // First index whose stored position lies within positionThreshold steps; -1 for none.
    int FindRing(int Position) const;
    int GetCountRings() const { return countRings; }
    int GetPositionThreshold() const { return positionThreshold; }

protected:
    int ClampIndex(int Index) const;

    int countRings = 0;
    int ringPos[MaxRings + 1] = {};
    int positionThreshold = 0;
};

// Why the dipper cannot be brought over Cell, in the operator's words, or empty when it can.
// Cell 0 is the Langmuir-Blodgett trough, always reachable; any other cell is a whole
// number, needs its ring on the revolver and that ring's stored position on the dipper
// platform. The number is taken as it was typed or written, never cut to a whole one:
// every cell move (the windows' cell fields, the layer-by-layer check, a script line or
// direct line through the program's cell conversions) asks this one question, so a cell
// that is no cell, or a trough without described rings, says so instead of turning.
std::string CellMoveProblem(const TRevolver& Revolver, const TDipperRotator& Rotator, double Cell);
// The same question for a cell as the operator typed it ("." or "," as the separator): an
// empty text or one that is no number is no cell either, said in the same words.
std::string CellTextProblem(const TRevolver& Revolver, const TDipperRotator& Rotator, const std::string& Typed);
// Where the dipper platform holds the dipper when it is not over the Langmuir-Blodgett
// trough, in the operator's words ("over cell 12", "over no ring of the revolver"), the
// platform and the revolver standing at the device positions given; empty over the trough.
std::string DipperAwayFromTrough(TRevolver& Revolver, const TDipperRotator& Rotator, std::int32_t RotatorPosition,
                                 std::int32_t RevolverPosition);
