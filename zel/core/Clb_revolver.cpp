/*
 * Reads the layout of a revolver (cells per ring) and of the dipper platform (a step position for
 * the trough and for each ring), maps cell numbers to rings, angles and drive positions and back,
 * and builds the sentences that refuse a cell move or say where the dipper stands. TRevolver::Load
 * fills countCells, totalCells and cellAngle, which every cell mapping reads, so it must run
 * before them. CellMoveProblem checks a cell against both the revolver's cells and the platform's
 * rings, and CellTextProblem parses typed text before handing it on. An empty string from either
 * means the move may go ahead.
 */
#include "Clb_revolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Clbmath.h"
#include "platform/base/FloatFormat.h"

// ---- TTurningPlatform ----

int TTurningPlatform::ReadCountRings(TIniFile* Ini, const std::string& Section, int Current) const
{
    // Starting from Current means a missing key keeps the count already held.
    int count = Current;
    ReadClbInteger(Ini, Section, name + ".countRings", count);
    // A negative count means no rings; the ring tables hold at most MaxRings.
    return std::clamp(count, 0, MaxRings);
}

std::string TTurningPlatform::RingKey(int Ring, const char* Parameter) const
{
    return name + ".ring" + std::to_string(Ring) + "." + Parameter;
}

// ---- TRevolver ----

void TRevolver::Load(TIniFile* Ini, const std::string& Section, const ICalibrateUnit* Defaults)
{
    if (!Ini) return;
    TGear::Load(Ini, Section, Defaults);
    // Reset first so that loading again does not add onto the previous sum.
    totalCells = 0;
    countRings = ReadCountRings(Ini, Section, countRings);
    for (int ring = 1; ring <= countRings; ++ring) {
        // Ring keys are numbered from 1; the tables are indexed from 0.
        int& cells = countCells[ring - 1];
        ReadClbInteger(Ini, Section, RingKey(ring, "countCells"), cells);
        // A negative count would make later cells fall onto earlier rings.
        cells = std::max(cells, 0);
        totalCells += cells;
    }
    // Every slot up to MaxRings gets an angle, and a ring without cells gets 1 rather than a
    // division by zero: 12 cells give 30 degrees a cell.
    for (int ring = 0; ring < MaxRings; ++ring) cellAngle[ring] = countCells[ring] < 1 ? 1 : 360.0 / countCells[ring];
}

int TRevolver::CellToRing(int Cell, int* CellInRing) const
{
    // Cells are numbered from 1; there is no cell 0 or below.
    if (Cell <= 0) return 0;
    int rest = Cell;
    for (int ring = 0; ring < countRings; ++ring) {
        // Written before subtracting, so it ends as the place within the ring returned. With rings
        // of 12 and 8 cells, cell 15 leaves rest 3 after ring 1, then place 3 and rest -5 on ring
        // 2, giving ring 2, place 3.
        if (CellInRing) *CellInRing = rest;
        rest -= countCells[ring];
        if (rest <= 0) return ring + 1;
    }
    // The cell lies beyond every ring.
    return -1;
}

int TRevolver::CellAngle(int Cell)
{
    int place = 0;
    const int ring = CellToRing(Cell, &place);
    if (ring <= 0) return 0;
    // Places count from 1, so the first cell of a ring sits at 0 degrees; place 3 on an 8-cell
    // ring is 2 x 45 = 90.
    return DoubleToInt32((place - 1) * cellAngle[ring - 1]);
}

int TRevolver::AngleToCell(int Ring, int Position)
{
    if (Ring < 1 || Ring > countRings) return 0;
    const double position = static_cast<std::uint32_t>(Position);
    const std::int32_t place = DoubleToInt32(position / cellAngle[Ring - 1] + 1 + 0.5);
    // A position past the last cell still gives the ring's last cell.
    return std::min(place, countCells[Ring - 1]);
}

// ShToHw passes the angle through the gear and adds zeroHw; the result is rounded to a whole step.
double TRevolver::CellPosition(int Cell) { return std::round(TRevolver::ShToHw(CellAngle(Cell))); }

double TRevolver::PositionAngle(std::int32_t Position)
{
    // fmod keeps the sign of its first argument, so -90 degrees becomes 270.
    const double degrees = std::fmod(TRevolver::HwToSh(Position), 360.0);
    return degrees < 0 ? degrees + 360 : degrees;
}

int TRevolver::CellAtPosition(int Ring, std::int32_t Position)
{
    if (Ring < 1 || Ring > countRings || countCells[Ring - 1] < 1) return 0;
    const int cells = countCells[Ring - 1];
    // The modulo wraps an angle near a full turn to the first cell: with 12 cells, 355 degrees
    // rounds to place 12, which becomes 0.
    const int place = static_cast<int>(std::lround(PositionAngle(Position) / cellAngle[Ring - 1])) % cells;
    int before = 0;
    for (int ring = 1; ring < Ring; ++ring) before += countCells[ring - 1];
    // Cells of earlier rings come first: place 0 on ring 2 after a 12-cell ring is cell 13.
    return before + place + 1;
}

// ---- TDipperRotator ----

void TDipperRotator::Load(TIniFile* Ini, const std::string& Section, const ICalibrateUnit* Defaults)
{
    if (!Ini) return;
    TGear::Load(Ini, Section, Defaults);
    countRings = ReadCountRings(Ini, Section, countRings);
    // Index 0 is the trough's position and 1 to countRings the rings', so the table holds
    // countRings + 1 entries.
    for (int index = 0; index <= countRings; ++index)
        ReadClbInteger(Ini, Section, RingKey(index, "ringPos"), ringPos[index]);
    // The threshold is configured in degrees of the platform and kept in steps.
    double thresholdDegrees = 5;
    ReadClbFloat(Ini, Section, name + ".positionThreshold", thresholdDegrees);
    // Converted as a distance, without zeroHw, since it bounds a difference of positions.
    positionThreshold = DoubleToInt32(TDipperRotator::ShToHwDelta(thresholdDegrees));
}

void TDipperRotator::Save(TIniFile* Ini, const std::string& Section)
{
    if (!Ini) return;
    for (int index = 0; index <= countRings; ++index)
        Ini->WriteInteger(Section, RingKey(index, "ringPos"), ringPos[index]);
    TGear::Save(Ini, Section);
}

// Keeps any index inside the entries Load and Save handle.
int TDipperRotator::ClampIndex(int Index) const { return std::clamp(Index, 0, countRings); }

int TDipperRotator::GetRingPos(int Index) const { return ringPos[ClampIndex(Index)]; }

void TDipperRotator::SetRingPos(int Index, int Position) { ringPos[ClampIndex(Index)] = Position; }

int TDipperRotator::FindRing(int Position) const
{
    for (int index = 0; index <= countRings; ++index) {
        // Widened so the difference of two 32-bit positions cannot overflow.
        const std::int64_t distance = std::int64_t{Position} - ringPos[index];
        // The lowest index within the threshold wins when windows overlap.
        if ((distance < 0 ? -distance : distance) <= positionThreshold) return index;
    }
    return -1;
}

// ---- Cell moves ----

namespace {
// Where a lab describes its own revolver: the ring layout is configuration the program
// only reads, the dipper platform's ring positions are stored by the calibration window.
constexpr const char* RingsAreDescribed =
    "The rings are described in zel.ini, section [CalibrateParam]: revolver.countRings and "
    "revolver.ring<N>.countCells for the cells of each ring, dipperRotator.countRings and "
    "dipperRotator.ring<N>.ringPos for the dipper platform over each ring (stored with the "
    "device calibration window's \"LB\", \"Ring 1\", \"Ring 2\").";

// The cells there are, ending the sentence of a refusal.
std::string CellsThereAre(int Total)
{
    return Total < 1 ? std::string(
                           "and while the revolver has no rings described only 0, the "
                           "Langmuir-Blodgett trough, can be reached.")
                     : "0 for the Langmuir-Blodgett trough and 1 to " + std::to_string(Total) +
                           " on the revolver's rings. Nothing turns.";
}
}  // namespace

std::string CellMoveProblem(const TRevolver& Revolver, const TDipperRotator& Rotator, double Cell)
{
    // Cell 0, the trough, is always reachable.
    if (Cell == 0) return {};
    const int total = Revolver.GetTotalCells();
    // The number as it was given: a cell number cut or rounded would name another cell.
    const std::string cell = "Cell " + FloatToStr(Cell);
    // Checked before the ring count, so 2.5 is refused as not a cell even when no rings are
    // described.
    if (!std::isfinite(Cell) || std::trunc(Cell) != Cell)
        return cell + " is not a cell: cells are whole numbers, " + CellsThereAre(total);
    if (total < 1)
        return cell + " cannot be reached: the revolver has no rings described, so nothing turns. " + RingsAreDescribed;
    if (Cell < 0 || Cell > total)
        return cell + " is not on the revolver: its rings hold cells 1 to " + std::to_string(total) +
               " (cell 0 is the Langmuir-Blodgett trough).";
    int place = 0;
    // Cell lies within 1 to total here, so CellToRing returns a ring of 1 or more.
    const int ring = Revolver.CellToRing(static_cast<int>(Cell), &place);
    if (ring > Rotator.GetCountRings())
        return cell + " lies on ring " + std::to_string(ring) +
               ", but the dipper platform has no position for that ring, so the dipper cannot be brought over "
               "it. " +
               RingsAreDescribed;
    return {};
}

std::string CellTextProblem(const TRevolver& Revolver, const TDipperRotator& Rotator, const std::string& Typed)
{
    double cell = 0;
    // Text that reads as a number, with a point or a comma, gets the numeric checks.
    if (TryStrToFloat(Typed, cell, dsPointOrComma)) return CellMoveProblem(Revolver, Rotator, cell);
    const std::string::size_type begin = Typed.find_first_not_of(" \t\r\n");
    const int total = Revolver.GetTotalCells();
    if (begin == std::string::npos) return "No cell is given: cells are whole numbers, " + CellsThereAre(total);
    // The refusal quotes the text without its surrounding whitespace.
    const std::string text = Typed.substr(begin, Typed.find_last_not_of(" \t\r\n") + 1 - begin);
    return "\"" + text + "\" is not a cell: cells are whole numbers, " + CellsThereAre(total);
}

std::string DipperAwayFromTrough(TRevolver& Revolver, const TDipperRotator& Rotator, std::int32_t RotatorPosition,
                                 std::int32_t RevolverPosition)
{
    const int ring = Rotator.FindRing(RotatorPosition);
    // Ring 0 is the trough position, so no warning is due there.
    if (ring == 0) return {};
    if (ring < 0) return "over no ring of the revolver";
    return "over cell " + std::to_string(Revolver.CellAtPosition(ring, RevolverPosition));
}
