// The demonstration trough's physical model: the isotherm's phases, drives that travel
// at their speeds in (sped-up) real time, the film area and the balance, and the isotherm
// and deposition processes as the emulator runs them over its protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "Emulator.h"
#include "TestSupport.h"
#include "TroughModel.h"

namespace {

struct TModelRun {
    explicit TModelRun(double SpeedUp = 1) : TModelRun(Options(SpeedUp)) {}
    explicit TModelRun(const TTroughModelOptions& ModelOptions) : Model(ModelOptions, Now)
    {
        Model.Send = [this](const std::string& Body) { Sent.push_back(Body); };
    }
    static TTroughModelOptions Options(double SpeedUp)
    {
        TTroughModelOptions o;
        o.SpeedUp = SpeedUp;
        return o;
    }
    void AdvanceMs(std::int64_t Ms)
    {
        Now += Ms * 1000;
        Model.Advance(Now);
    }
    int Count(const std::string& Body) const
    {
        int n = 0;
        for (const std::string& s : Sent) n += s == Body;
        return n;
    }
    std::int64_t Now = 5000000;
    TTroughModel Model;
    std::vector<std::string> Sent;
};

std::vector<std::uint32_t> Fields(const std::string& Body)
{
    std::vector<std::uint32_t> out;
    for (std::size_t at = Body.find(' '); at != std::string::npos; at = Body.find(' ', at + 1))
        out.push_back(static_cast<std::uint32_t>(std::strtoul(Body.c_str() + at + 1, nullptr, 16)));
    return out;
}

}  // namespace

TEST(TroughModel, IsothermIsStearicAcids)
{
    struct TCase {
        double Area;  // Å² per molecule
        double Low, High;
    };
    const TCase cases[] = {
        {80, 0, 0.005},     {25.1, 0, 0.005},  // gas: a clean surface down to the lift-off
        {24.8, 0.05, 0.5},                     // lifted off
        {22, 8, 12},                           // tilted condensed: a rise that steepens
        {19.5, 24.5, 25},                      // the kink into the untilted condensed branch
        {19.2, 34.9, 35.1},                    // 35 mN/m per Å² from 20.2 Å²
        {18.65, 54, 55},                       // collapse near 55 mN/m
        {12, 55.3, 55.45},                     // collapsed: a plateau just above it
        {1, 55.9, 56},                         // however far the folded film is compressed
    };
    for (const TCase& c : cases) {
        const double p = TTroughModel::Isotherm(c.Area);
        EXPECT_GE(p, c.Low) << c.Area;
        EXPECT_LE(p, c.High) << c.Area;
    }
    // Compression never lowers the pressure, before the collapse or past it, so a
    // collapsed film opened again loses pressure all the way down.
    for (double a = 100; a > 0.02; a -= 0.01)
        EXPECT_LE(TTroughModel::Isotherm(a), TTroughModel::Isotherm(a - 0.01)) << a;
    // The collapse at 18.63 Å²: the steep branch ends there, and past it 2 Å² more of
    // compression raise the pressure by a tenth of a mN/m at most.
    EXPECT_NEAR(TTroughModel::Isotherm(18.63), 55, 0.05);
    EXPECT_GT(TTroughModel::Isotherm(18.63) - TTroughModel::Isotherm(18.68), 1.5);
    for (double a = 18.6; a > 2; a -= 0.1)
        EXPECT_LT(TTroughModel::Isotherm(a - 2) - TTroughModel::Isotherm(a), 0.11) << a;
    // The steep branch, drawn through 30 and 50 mN/m, meets zero pressure at 20.2 Å².
    auto areaAt = [](double Pressure) {
        double a = 25;
        while (TTroughModel::Isotherm(a) < Pressure) a -= 0.001;
        return a;
    };
    const double a30 = areaAt(30), a50 = areaAt(50);
    EXPECT_NEAR(a30 + (a30 - a50) * 30 / 20, 20.2, 0.05);
}

TEST(TroughModel, OpenTroughReadsACleanSurfaceAndAreaFollowsTheBarriers)
{
    TModelRun r(100);
    EXPECT_DOUBLE_EQ(r.Model.AreaCm2(), 240);
    // 40 µL of 1 mg/mL of a 284.48 g/mol acid: 8.47e16 molecules, 28.3 Å² each when open,
    // still beyond the lift-off.
    EXPECT_NEAR(r.Model.AreaPerMoleculeA2(), 28.34, 0.01);
    EXPECT_NEAR(r.Model.BalanceCounts(), 11296, 1);  // a clean surface
    // 4000 steps each = 10 mm each: 2 cm of 7.5 cm wide film gone.
    r.Model.Move(TTroughModel::Barrier1, true, 4000, r.Now);
    r.Model.Move(TTroughModel::Barrier2, true, 4000, r.Now);
    r.AdvanceMs(2000);
    EXPECT_DOUBLE_EQ(r.Model.AreaCm2(), 225);
}

TEST(TroughModel, DrivesTravelAtTheirSpeedsAndReportTheirEndOnce)
{
    TModelRun r(10);                        // ten simulated seconds per second
    r.Model.SetParameter(0x01, 0x01, 400);  // barrier 1: 400 steps/s = 1 mm/s
    r.Model.Move(TTroughModel::Barrier1, true, 4000, r.Now);
    r.AdvanceMs(500);  // 5 simulated seconds
    EXPECT_NEAR(r.Model.Position(TTroughModel::Barrier1), 2000, 1);
    EXPECT_TRUE(r.Model.Moving(TTroughModel::Barrier1));
    EXPECT_EQ(r.Count("M03 0003"), 0);
    r.AdvanceMs(600);
    EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Barrier1), 4000);
    r.AdvanceMs(100);
    EXPECT_EQ(r.Count("M03 0003"), 1);
    EXPECT_EQ(r.Count("M04 00"), 1);

    // Back by more than it went: held at the end of its travel. A stop ends a move at once.
    r.Model.Move(TTroughModel::Barrier1, false, 10000, r.Now);
    r.AdvanceMs(2000);
    EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Barrier1), 0);
    r.Model.SetParameter(0x01, 0x02, 800);
    r.Model.Move(TTroughModel::Dipper, false, 0, r.Now);  // until stopped
    r.AdvanceMs(100);
    r.Model.Stop(TTroughModel::Dipper, r.Now);
    const double stopped = r.Model.Position(TTroughModel::Dipper);
    r.AdvanceMs(1000);
    EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Dipper), stopped);
    EXPECT_NEAR(stopped, 20000 - 800, 1);
}

// The turning drives of the layer-by-layer accessory: 400 steps a turn at 400 steps per
// second until the rotation speed is set, counted both ways without end (below 0 as a
// signed count); each turn's end tells where both drives stand.
TEST(TroughModel, TurningDrivesCountTheirStepsBothWaysAndTellWhereBothStand)
{
    TModelRun r;
    auto positions = [&r]() -> std::vector<std::uint32_t> {
        for (auto s = r.Sent.rbegin(); s != r.Sent.rend(); ++s)
            if (s->rfind("IINR ", 0) == 0) return Fields(*s);
        return {};
    };
    r.Model.Turn(TTroughModel::Revolver, 0x01, 300, r.Now);  // three quarters of a turn
    r.AdvanceMs(500);
    EXPECT_NEAR(r.Model.Position(TTroughModel::Revolver), 200, 1);
    EXPECT_EQ(r.Count("M0B"), 0);
    r.AdvanceMs(300);
    EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Revolver), 0.75 * TTroughModel::TurnStepsPerRevolution);
    EXPECT_EQ(r.Count("M0B"), 1);
    EXPECT_EQ(positions(), (std::vector<std::uint32_t>{0, 300, 0, r.Model.BalanceCounts(), 0x304}));

    r.Model.Turn(TTroughModel::Revolver, 0x02, 400, r.Now);  // a whole turn back, past 0
    r.Model.Turn(TTroughModel::DipperRotator, 0x01, 100, r.Now);
    r.AdvanceMs(1100);
    EXPECT_EQ(r.Count("M0A"), 1);
    EXPECT_EQ(r.Count("M0B"), 2);
    ASSERT_EQ(positions().size(), 5u);
    EXPECT_EQ(static_cast<std::int32_t>(positions()[0]), 100);
    EXPECT_EQ(static_cast<std::int32_t>(positions()[1]), -100);

    r.Model.SetParameter(0x0C, 0x00, 100);  // the rotation speed: 100 steps per second
    r.Model.Turn(TTroughModel::Revolver, 0x01, 100, r.Now);
    r.AdvanceMs(900);
    EXPECT_EQ(r.Count("M0B"), 2);
    r.AdvanceMs(200);
    EXPECT_EQ(r.Count("M0B"), 3);
    EXPECT_EQ(static_cast<std::int32_t>(positions()[1]), 0);
}

// The revolver's rings as the model carries them: the dipper is over a cell when the
// rotator stands at its ring's position and the revolver at the cell's place, counted in
// whole turns either way.
TEST(TroughModel, TheDipperIsOverTheCellItsRingAndPlaceGive)
{
    struct TCase {
        std::int32_t Rotator, Revolver;
        int Cell;
    };
    const TCase cases[] = {
        {0, 0, 0},        // over the trough, wherever the revolver stands
        {0, 150, 0},      //
        {100, 0, 1},      // ring 1, its first cell at the revolver's zero
        {100, 100, 3},    // a quarter turn: the third of 8
        {100, -50, 8},    // an eighth of a turn back: the last of ring 1
        {300, 200, 15},   // half a turn on ring 2: the seventh of 12
        {300, 1000, 15},  // two and a half turns
        {-100, 0, 9},     // a quarter turn back: ring 2's position
        {200, 0, -1},     // between the rings
        {100, 20, -1},    // between two cells
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rotator) + " " + std::to_string(c.Revolver));
        TModelRun r(100);
        for (auto [drive, steps] :
             {std::pair{TTroughModel::DipperRotator, c.Rotator}, {TTroughModel::Revolver, c.Revolver}})
            if (steps != 0)
                r.Model.Turn(drive, steps > 0 ? 0x01 : 0x02, static_cast<std::uint32_t>(std::abs(steps)), r.Now);
        r.AdvanceMs(200);
        EXPECT_EQ(r.Model.CellUnderDipper(), c.Cell);
    }
}

// Film preparation injects its volume from where the doser stands, and the solution's
// compound lands on the surface: the injected millilitres times the concentration.
TEST(TroughModel, FilmPreparationInjectsFromWhereTheDoserStandsAndSpreadsTheCompound)
{
    TModelRun r(100);
    r.Model.SetParameter(0x08, 0x02, 400);  // the doser's speed, steps per second
    r.Model.Move(TTroughModel::Doser, true, 1000, r.Now);
    r.AdvanceMs(100);
    ASSERT_DOUBLE_EQ(r.Model.Position(TTroughModel::Doser), 1000);
    const double moleculesBefore = r.Model.AreaCm2() * 1e16 / r.Model.AreaPerMoleculeA2();
    const double steps = std::round(0.02 * TTroughModel::DoserStepsPerMl);  // 20 µL
    r.Model.SetParameter(0x13, 0x02, 0);                                    // the open trough
    r.Model.SetParameter(0x13, 0x05, 0);                                    // the doser
    r.Model.SetParameter(0x13, 0x08, static_cast<std::uint32_t>(steps));
    r.Model.SetParameter(0x13, 0x0B, 100);
    r.Model.RunProcess(0x0C, r.Now);
    for (int i = 0; i < 100 && r.Model.Running(); ++i) r.AdvanceMs(20);
    ASSERT_FALSE(r.Model.Running());
    EXPECT_EQ(r.Count("M22"), 1);
    EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Doser), 1000 + steps);
    // 20 µL of 1 mg/mL of a 284.48 g/mol acid: 4.23e16 molecules more.
    const double molecules = r.Model.AreaCm2() * 1e16 / r.Model.AreaPerMoleculeA2();
    EXPECT_NEAR((molecules - moleculesBefore) / 1e16, 4.234, 0.005);
}

TEST(TroughModel, IsothermRunThroughTheEmulatorDrawsTheCurveAndEndsWithTheLastPoint)
{
    TEmulatorOptions options;
    options.SpeedUp = 1000;
    TTroughEmulator emulator(options);
    std::vector<std::string> bodies;
    std::string pending;
    emulator.Write = [&](const std::string& Bytes) {
        pending += Bytes;
        for (std::size_t end; (end = pending.find('$')) != std::string::npos; pending.erase(0, end + 1))
            bodies.push_back(pending.substr(pending.find('@') + 3, end - pending.find('@') - 3));
    };
    emulator.Log = [](const std::string&) {};
    std::int64_t now = 1000000;
    auto frame = [&](const std::string& Payload) {
        const std::string bytes = "@" + SumDigits(Payload) + " " + Payload + "$" + std::string(1, '\0');
        emulator.Received(bytes.data(), bytes.size(), now);
    };
    frame("05 01 00000002");  // by travel
    frame("05 02 00000000");
    frame("05 03 0000DAC0");  // to 56000 steps per barrier
    frame("05 04 00000320");  // a point every 800 steps
    frame("05 05 00000190");  // 400 steps/s
    frame("05 08 00000001");
    frame("06 01");
    for (int i = 0; i < 400; ++i) {
        now += 20000;
        emulator.Tick(now);
    }
    std::vector<std::vector<std::uint32_t>> points;
    int started = 0, finished = 0, ended = 0;
    bool pointAfterFinish = false;
    for (const std::string& b : bodies) {
        if (b.rfind("IIZT", 0) == 0) {
            points.push_back(Fields(b));
            pointAfterFinish = pointAfterFinish || finished > 0;
        }
        started += b == "M01 0000";
        finished += b == "M02 0000";
        ended += b == "M04 00";
    }
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(pointAfterFinish);
    ASSERT_GE(points.size(), 60u);  // 56000 / 800 points and the ends
    EXPECT_EQ(points.front()[0], 0u);
    EXPECT_EQ(points.back()[0], 56000u);
    EXPECT_EQ(points.back()[4], 56000u);
    // From a clean surface through the phases into the collapse.
    // The balance reads 100 counts less per mN/m: from 0 up into the collapse near 55 mN/m,
    // then along the collapsed film's plateau, which compression never lowers: 55.81 mN/m
    // at 30 cm², 3.54 Å² a molecule.
    EXPECT_NEAR(points.front()[2], 11296u, 1);
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LE(points[i][2], points[i - 1][2]) << i;
    EXPECT_NEAR(points.back()[2], 11296u - 5581, 1);
    // Time runs at the model's pace: 140 s for 56000 steps at 400 steps/s, in tenths.
    EXPECT_NEAR(points.back()[3], 1400u, 2);
}

TEST(TroughModel, DepositionHoldsThePressureWhileTheSubstrateTakesFilm)
{
    TModelRun r(100);
    r.Model.SetParameter(0x01, 0x06, 24000);  // top level
    r.Model.SetParameter(0x01, 0x07, 16000);  // bottom level
    r.Model.SetParameter(0x07, 0x01, 1);      // Y
    r.Model.SetParameter(0x07, 0x02, 11296 - 2500);
    r.Model.SetParameter(0x07, 0x03, 2000);  // up and down speeds
    r.Model.SetParameter(0x07, 0x04, 2000);
    r.Model.SetParameter(0x07, 0x05, 1);  // a second's pause at either level
    r.Model.SetParameter(0x07, 0x06, 1);
    r.Model.SetParameter(0x07, 0x07, 2);  // strokes
    r.Model.SetParameter(0x07, 0x0C, 2000);
    r.Model.RunProcess(0x02, r.Now);
    double lowest = 1e9, highest = 0, closedAtFirstStroke = 0;
    // Looks every half second of model time, so the second's pause at either level is seen.
    for (int i = 0; i < 12000 && r.Count("M06 0001") == 0; ++i) {
        r.AdvanceMs(5);
        lowest = std::min(lowest, r.Model.Position(TTroughModel::Dipper));
        highest = std::max(highest, r.Model.Position(TTroughModel::Dipper));
        if (closedAtFirstStroke == 0 && r.Count("M05 0000") == 1)
            closedAtFirstStroke = r.Model.Position(TTroughModel::Barrier1);
    }
    EXPECT_EQ(r.Count("M06 0001"), 1);
    EXPECT_DOUBLE_EQ(lowest, 16000);
    EXPECT_DOUBLE_EQ(highest, 24000);
    // The film went onto the substrate: the barriers closed further to hold 25 mN/m.
    EXPECT_NEAR(r.Model.SurfacePressure(), 25, 0.5);
    EXPECT_GT(r.Model.Position(TTroughModel::Barrier1), closedAtFirstStroke + 1000);
    EXPECT_FALSE(r.Model.Running());
}

TEST(TroughModel, TheSubstrateTakesFilmOnBothFacesOverEveryStrokeThatDeposits)
{
    // One cycle between 50 and 20 mm at 25 mN/m: a plate W mm wide takes 2 * W * 30 mm²
    // of film on each stroke that deposits (X going down, Z going up, Y both ways), and
    // only while the dipper platform holds it over the trough: over cell 12 (the platform
    // at ring 2, the revolver a quarter turn on) or between two cells it takes none.
    struct TCase {
        int Type;
        double WidthMm;
        double TakenCm2;
        std::uint32_t Rotator = 0, Revolver = 0;
    };
    const TCase cases[] = {{1, 25, 30},          {0, 25, 15},          {2, 25, 15},        {1, 10, 12},
                           {1, 25, 0, 300, 100}, {1, 25, 0, 300, 120}, {1, 25, 30, 0, 100}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        SCOPED_TRACE(c.WidthMm);
        SCOPED_TRACE(std::to_string(c.Rotator) + " " + std::to_string(c.Revolver));
        TTroughModelOptions options = TModelRun::Options(1);
        options.SubstrateWidthMm = c.WidthMm;
        TModelRun r(options);
        if (c.Rotator != 0) r.Model.Turn(TTroughModel::DipperRotator, 0x01, c.Rotator, r.Now);
        if (c.Revolver != 0) r.Model.Turn(TTroughModel::Revolver, 0x01, c.Revolver, r.Now);
        r.AdvanceMs(2000);
        ASSERT_EQ(r.Model.CellUnderDipper(), c.Rotator == 0 ? 0 : c.Revolver == 100 ? 12 : -1);
        r.Model.SetParameter(0x01, 0x06, 20000);  // top level
        r.Model.SetParameter(0x01, 0x07, 8000);   // bottom level
        r.Model.SetParameter(0x07, 0x01, static_cast<std::uint32_t>(c.Type));
        r.Model.SetParameter(0x07, 0x02, 11296 - 2500);
        r.Model.SetParameter(0x07, 0x03, 2000);
        r.Model.SetParameter(0x07, 0x04, 2000);
        r.Model.SetParameter(0x07, 0x07, 2);
        r.Model.SetParameter(0x07, 0x0C, 2000);
        r.Model.RunProcess(0x02, r.Now);
        double before = 0;
        for (int i = 0; i < 10000 && r.Model.Running(); ++i) {
            r.AdvanceMs(20);
            if (before == 0 && r.Count("M05 0000") == 1) before = r.Model.AreaCm2();
        }
        EXPECT_EQ(r.Count("M06 0001"), 1);
        // The pressure held (the barriers a little behind at the last stroke's end), so the
        // area the barriers closed is the area of film taken.
        EXPECT_NEAR(r.Model.SurfacePressure(), 25, 0.3);
        EXPECT_NEAR(before - r.Model.AreaCm2(), c.TakenCm2, std::max(0.3, c.TakenCm2 * 0.02));
    }
}

TEST(TroughModel, IsothermToATargetPressureStopsThere)
{
    TModelRun r(1000);
    r.Model.SetParameter(0x05, 0x01, 3);     // by travel, to a pressure
    r.Model.SetParameter(0x05, 0x03, 0);     // no end position
    r.Model.SetParameter(0x05, 0x04, 400);   // a point per mm
    r.Model.SetParameter(0x05, 0x05, 400);   // 1 mm/s
    r.Model.SetParameter(0x05, 0x08, 1);     // one stroke
    r.Model.SetParameter(0x05, 0x0B, 7296);  // 40 mN/m
    r.Model.RunProcess(0x01, r.Now);
    for (int i = 0; i < 1000 && r.Count("M04 00") == 0; ++i) r.AdvanceMs(20);
    EXPECT_EQ(r.Count("M02 0000"), 1);
    EXPECT_EQ(r.Count("M04 00"), 1);
    EXPECT_NEAR(r.Model.SurfacePressure(), 40, 0.5);
    EXPECT_FALSE(r.Model.Moving(TTroughModel::Barrier1));
}

// A film compressed past its collapse and opened again loses pressure all the way, as a
// buckled film does: from the collapsed plateau down the condensed branch to a clean
// surface's reading with the trough open.
TEST(TroughModel, AFilmPastItsCollapseLosesPressureAsTheTroughOpens)
{
    TModelRun r(100);
    r.Model.SetParameter(0x01, 0x01, 4000);
    r.Model.SetParameter(0x01, 0x0B, 4000);
    for (int drive : {TTroughModel::Barrier1, TTroughModel::Barrier2}) r.Model.Move(drive, true, 58000, r.Now);
    r.AdvanceMs(200);
    ASSERT_DOUBLE_EQ(r.Model.AreaCm2(), 22.5);
    EXPECT_GT(r.Model.SurfacePressure(), 55.5);
    for (int drive : {TTroughModel::Barrier1, TTroughModel::Barrier2}) r.Model.Move(drive, false, 58000, r.Now);
    double previous = r.Model.SurfacePressure();
    while (r.Model.Moving(TTroughModel::Barrier1)) {
        r.AdvanceMs(1);
        EXPECT_LE(r.Model.SurfacePressure(), previous) << r.Model.AreaCm2();
        previous = r.Model.SurfacePressure();
    }
    EXPECT_DOUBLE_EQ(r.Model.AreaCm2(), 240);
    EXPECT_EQ(r.Model.BalanceCounts(), 11296u);
}

// Every process that holds a pressure with the barriers and finds them at an end of their
// travel short of it ends there with its word, and no other: a film spread too densely
// (120 µL: collapsed even on the open trough) stands above every pressure of the
// condensed branch with the trough open; 60 mN/m lies beyond the collapse with the
// barriers closed.
TEST(TroughModel, EveryPressureHoldAtAnEndOfItsTravelEndsWithItsWord)
{
    // A process: its start, the setting of its pressure and its barrier speeds.
    struct TProcess {
        int Item;
        std::pair<int, int> Pressure;
        std::vector<std::pair<int, int>> Speeds;
    };
    const TProcess deposition{0x02, {0x07, 0x02}, {{0x07, 0x0C}, {0x07, 0x03}, {0x07, 0x04}}};
    const TProcess roll{0x06, {0x0E, 0x03}, {{0x0E, 0x07}, {0x0E, 0x08}}};
    const TProcess disk{0x08, {0x0F, 0x03}, {{0x0F, 0x05}, {0x0F, 0x06}}};
    const TProcess cylinder{0x09, {0x10, 0x03}, {{0x10, 0x05}, {0x10, 0x06}}};
    struct TCase {
        const char* Name;
        const TProcess& Process;
        double SpreadMicrolitres;
        double Target;      // mN/m
        double Barrier1At;  // where barrier 1 stands at the end
        const char* Word;   // its end
    };
    const TCase cases[] = {
        {"deposition, dense film", deposition, 120, 30, 0, "M04 02"},
        {"deposition, no film", deposition, 2, 30, 58000, "M08 0001"},
        {"deposition, beyond the collapse", deposition, 40, 58, 58000, "M04 02"},
        {"roll, dense film", roll, 120, 0.1, 0, "M14"},
        {"roll, beyond the collapse", roll, 40, 60, 58000, "M14"},
        {"disk, dense film", disk, 120, 0.1, 0, "M04 02"},
        {"disk, beyond the collapse", disk, 40, 60, 58000, "M04 02"},
        {"cylinder, dense film", cylinder, 120, 0.1, 0, "M04 02"},
        {"cylinder, beyond the collapse", cylinder, 40, 60, 58000, "M04 02"},
    };
    // Every other end, the pressure reached and a stroke begun among them.
    const char* words[] = {"M04 02", "M08 0001", "M08 0000", "M07", "M05 0000", "M14", "M11", "M16", "M18"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTroughModelOptions options = TModelRun::Options(1);
        options.SpreadMicrolitres = c.SpreadMicrolitres;
        TModelRun r(options);
        r.Model.SetParameter(0x01, 0x06, 20000);  // the deposition's levels
        r.Model.SetParameter(0x01, 0x07, 8000);
        r.Model.SetParameter(0x07, 0x07, 6);
        // The carrying drives slower than barrier 1's whole travel, so the hold ends first.
        for (auto [group, item] : {std::pair{0x0E, 0x02}, {0x0F, 0x02}, {0x10, 0x02}})
            r.Model.SetParameter(group, item, 10);
        for (auto [group, item] : c.Process.Speeds) r.Model.SetParameter(group, item, 4000);
        r.Model.SetParameter(c.Process.Pressure.first, c.Process.Pressure.second,
                             static_cast<std::uint32_t>(std::lround(11296 - 100 * c.Target)));
        const bool above = r.Model.SurfacePressure() > c.Target;
        r.Model.RunProcess(c.Process.Item, r.Now);
        for (int i = 0; i < 2000 && r.Model.Running(); ++i) r.AdvanceMs(20);
        EXPECT_FALSE(r.Model.Running());
        EXPECT_EQ(r.Count(c.Word), 1);
        for (const char* word : words) {
            if (std::string(word) != c.Word) {
                EXPECT_EQ(r.Count(word), 0) << word;
            }
        }
        EXPECT_FALSE(r.Model.Moving(TTroughModel::Barrier1));
        EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Barrier1), c.Barrier1At);
        // The pressure stands where it stood, on the same side of the one asked for.
        EXPECT_EQ(r.Model.SurfacePressure() > c.Target, above);
        EXPECT_GT(std::fabs(r.Model.SurfacePressure() - c.Target), 1);
    }
}

// The pump drawn back aspirates the surface: a film spread far too densely is gone after a
// few millilitres, the balance reads a clean surface, and compound spread again makes the
// same film as on a fresh trough.
TEST(TroughModel, ThePumpDrawnBackCleansTheSurfaceForASpreadAgain)
{
    TTroughModelOptions options = TModelRun::Options(100);
    options.SpreadMicrolitres = 120;
    TModelRun r(options);
    EXPECT_GT(r.Model.SurfacePressure(), 55);
    r.Model.SetParameter(0x01, 0x0D, 3200);  // the pump at 1 ml/s
    // 120 µL of the acid cover 513 cm² packed: 12.8 ml take them; 5 ml leave most.
    r.Model.Move(TTroughModel::Pump, false, 5 * 3200, r.Now);
    r.AdvanceMs(100);
    ASSERT_DOUBLE_EQ(r.Model.Position(TTroughModel::Pump), -5 * 3200);
    EXPECT_GT(r.Model.SurfacePressure(), 55);
    // The move carries where the pump goes: 15 ml drawn back from its reset.
    r.Model.Move(TTroughModel::Pump, false, 15 * 3200, r.Now);
    r.AdvanceMs(200);
    ASSERT_DOUBLE_EQ(r.Model.Position(TTroughModel::Pump), -15 * 3200);
    EXPECT_EQ(r.Model.BalanceCounts(), 11296u);
    EXPECT_GT(r.Model.AreaPerMoleculeA2(), 1e8);  // nothing left on the surface
    // Pumped forward by hand, the pump aspirates nothing.
    r.Model.ResetPosition(TTroughModel::Pump, r.Now);
    r.Model.Move(TTroughModel::Pump, true, 3200, r.Now);
    r.AdvanceMs(100);
    EXPECT_EQ(r.Model.BalanceCounts(), 11296u);
    // Film preparation spreads 40 µL on the clean surface: the film of a fresh trough.
    const double steps = std::round(0.04 * TTroughModel::DoserStepsPerMl);
    r.Model.SetParameter(0x13, 0x02, 0);
    r.Model.SetParameter(0x13, 0x05, 0);
    r.Model.SetParameter(0x13, 0x08, static_cast<std::uint32_t>(steps));
    r.Model.SetParameter(0x13, 0x0B, 4000);
    r.Model.RunProcess(0x0C, r.Now);
    for (int i = 0; i < 100 && r.Model.Running(); ++i) r.AdvanceMs(20);
    ASSERT_FALSE(r.Model.Running());
    EXPECT_NEAR(r.Model.AreaPerMoleculeA2(), TTroughModel(TModelRun::Options(1), 0).AreaPerMoleculeA2(), 0.01);
}

// The pump goes to the position its move carries, counted from its reset the way it
// turns, wherever it stands; the reset counts from 0 again where it stands, and a move
// under way still ends where it would have.
TEST(TroughModel, ThePumpGoesWhereItsMoveSaysAndItsResetCountsFromZero)
{
    TModelRun r(TModelRun::Options(100));
    r.Model.SetParameter(0x01, 0x0D, 3200);  // 1 ml a second
    struct Case {
        bool Forward;
        double Ml;
        double Ends;
    };
    const Case cases[] = {
        {true, 2, 2},     {true, 3, 3},   {true, 1, 1},    // forward: 2, 3, 1 from the reset
        {false, 2, -2},   {false, 3, -3}, {false, 1, -1},  // back: the same volumes drawn
        {true, 0.5, 0.5},                                  // from behind the reset, forward past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Ml) + (c.Forward ? " forward" : " back"));
        r.Model.Move(TTroughModel::Pump, c.Forward, static_cast<std::uint32_t>(c.Ml * 3200), r.Now);
        r.AdvanceMs(200);  // 20 s of model time: every move here has ended
        EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Pump), c.Ends * 3200);
    }
    r.Model.ResetPosition(TTroughModel::Pump, r.Now);
    EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Pump), 0);
    // Reset halfway through a move of 4 ml: the pump still turns its 4 ml.
    r.Model.Move(TTroughModel::Pump, true, 4 * 3200, r.Now);
    r.AdvanceMs(20);  // 2 s: 2 ml on
    const double halfway = r.Model.Position(TTroughModel::Pump);
    ASSERT_GT(halfway, 0);
    ASSERT_LT(halfway, 4 * 3200);
    r.Model.ResetPosition(TTroughModel::Pump, r.Now);
    r.AdvanceMs(200);
    EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Pump), 4 * 3200 - halfway);
}

// A move to a pressure ends with a plain stop where the pressure is met, and with the
// report of a pressure out of reach where the barriers come to the end of their travel
// first: above the collapsed film's plateau, or on a clean surface that no compression
// lifts.
TEST(TroughModel, AMoveToAPressureBeyondTheTravelEndsNotReached)
{
    struct TCase {
        const char* Name;
        double SpreadMicrolitres;
        double Target;  // mN/m
        bool Reached;
    };
    const TCase cases[] = {
        {"within the film's reach", 40, 20, true},
        {"above the collapsed plateau", 40, 60, false},
        {"on a clean surface", 0, 10, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTroughModelOptions options = TModelRun::Options(100);
        options.SpreadMicrolitres = c.SpreadMicrolitres;
        TModelRun r(options);
        r.Model.SetParameter(0x01, 0x01, 4000);
        r.Model.SetParameter(0x01, 0x0B, 4000);
        r.Model.SetParameter(0x05, 0x0A, static_cast<std::uint32_t>(std::lround(11296 - 100 * c.Target)));
        r.Model.RunProcess(0x03, r.Now);
        for (int i = 0; i < 1000 && r.Model.Running(); ++i) r.AdvanceMs(5);
        ASSERT_FALSE(r.Model.Running());
        EXPECT_EQ(r.Count("M04 02"), c.Reached ? 0 : 1);
        EXPECT_EQ(r.Count("M03 0003"), c.Reached ? 1 : 0);
        EXPECT_EQ(r.Count("M04 00"), c.Reached ? 1 : 0);
        for (int drive : {TTroughModel::Barrier1, TTroughModel::Barrier2}) {
            EXPECT_FALSE(r.Model.Moving(drive));
            if (!c.Reached) {
                EXPECT_DOUBLE_EQ(r.Model.Position(drive), TTroughModel::BarrierTravelSteps);
            }
        }
        if (c.Reached) {
            EXPECT_NEAR(r.Model.SurfacePressure(), c.Target, 0.2);
        } else {
            EXPECT_LT(r.Model.SurfacePressure(), c.Target - 1);
        }
    }
}

// The runs that hold a pressure bring the film to it before anything turns: barrier 1
// approaches (here opening a film compressed to about 30 mN/m toward 25), and the
// substrate's drive stands until the film is within the run's range of the pressure.
TEST(TroughModel, AHoldingRunTurnsOnlyOnceTheFilmIsWithinItsRange)
{
    struct TCase {
        const char* Name;
        int Item;
        int Group;  // of its settings: speed 02, pressure 03, range 04, approach and feedback
        int Approach, Feedback;
        int Drive;  // the substrate's
        const char* Finished;
    };
    const TCase cases[] = {
        {"roll", 0x06, 0x0E, 0x08, 0x07, TTroughModel::RotatingBarrier, "M11"},
        {"disk", 0x08, 0x0F, 0x06, 0x05, TTroughModel::Spindle, "M16"},
        {"cylinder membrane", 0x09, 0x10, 0x06, 0x05, TTroughModel::Spindle, "M18"},
    };
    constexpr double Target = 25, Range = 0.5;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TModelRun r(10);
        r.Model.SetParameter(0x01, 0x01, 4000);
        r.Model.SetParameter(0x01, 0x0B, 4000);
        for (int drive : {TTroughModel::Barrier1, TTroughModel::Barrier2}) r.Model.Move(drive, true, 20320, r.Now);
        r.AdvanceMs(1000);
        ASSERT_NEAR(r.Model.SurfacePressure(), 30, 1.5);
        r.Model.SetParameter(c.Group, 0x02, 400);
        r.Model.SetParameter(c.Group, 0x03, static_cast<std::uint32_t>(std::lround(11296 - 100 * Target)));
        r.Model.SetParameter(c.Group, 0x04, static_cast<std::uint32_t>(100 * Range));
        r.Model.SetParameter(c.Group, c.Approach, 40);
        r.Model.SetParameter(c.Group, c.Feedback, 40);
        const double substrateAt = r.Model.Position(c.Drive);
        const double barrierAt = r.Model.Position(TTroughModel::Barrier1);
        r.Model.RunProcess(c.Item, r.Now);
        bool turned = false;
        for (int i = 0; i < 3000 && r.Model.Running(); ++i) {
            r.AdvanceMs(10);
            const bool moved = r.Model.Position(c.Drive) != substrateAt;
            // The substrate turns only with the film within range; once it has, it goes on.
            if (moved && !turned) {
                EXPECT_LE(std::fabs(r.Model.SurfacePressure() - Target), Range + 0.05);
                // Barrier 1 opened to get there.
                EXPECT_LT(r.Model.Position(TTroughModel::Barrier1), barrierAt - 100);
            }
            turned = turned || moved;
        }
        ASSERT_FALSE(r.Model.Running());
        EXPECT_TRUE(turned);
        EXPECT_EQ(r.Count(c.Finished), 1);
        EXPECT_EQ(r.Count("M04 02") + r.Count("M14"), 0);
        EXPECT_DOUBLE_EQ(std::fabs(r.Model.Position(c.Drive) - substrateAt), 4000);
    }
}

// Film preparation spreads on the area it opens first: the injector stands while the
// barriers travel, then injects step by step with the pause after each, and stops once
// the film reached the pressure asked for, even within a step.
TEST(TroughModel, FilmPreparationOpensFirstThenInjectsInStepsWithThePauseBetween)
{
    struct TCase {
        const char* Name;
        double StopPressure;  // mN/m, 0: none
        int Steps;            // steps begun
        bool AllIn;           // the whole volume injected
    };
    const TCase cases[] = {
        {"the whole volume", 0, 4, true},
        {"to a pressure met in the last step", 3, 4, false},
    };
    const double step = std::round(0.01 * TTroughModel::DoserStepsPerMl);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTroughModelOptions options = TModelRun::Options(20);
        options.SpreadMicrolitres = 0;  // a cleaned surface
        TModelRun r(options);
        r.Model.SetParameter(0x01, 0x01, 4000);
        r.Model.SetParameter(0x01, 0x0B, 4000);
        for (int drive : {TTroughModel::Barrier1, TTroughModel::Barrier2}) r.Model.Move(drive, true, 58000, r.Now);
        r.AdvanceMs(1000);
        ASSERT_DOUBLE_EQ(r.Model.AreaCm2(), 22.5);
        // To 196 cm²: each barrier at 11733 steps.
        r.Model.SetParameter(0x13, 0x01,
                             c.StopPressure > 0 ? static_cast<std::uint32_t>(11296 - 100 * c.StopPressure) : 0);
        r.Model.SetParameter(0x13, 0x02, 11733);
        r.Model.SetParameter(0x13, 0x03, 800);  // opening
        r.Model.SetParameter(0x13, 0x05, 0);    // the doser
        r.Model.SetParameter(0x13, 0x08, static_cast<std::uint32_t>(4 * step));
        r.Model.SetParameter(0x13, 0x09, static_cast<std::uint32_t>(step));
        r.Model.SetParameter(0x13, 0x0A, 2);  // s between steps
        r.Model.SetParameter(0x13, 0x0B, 400);
        r.Model.RunProcess(0x0C, r.Now);
        int begun = 0;
        bool wasMoving = false;
        double standingSince = -1;  // model s the doser stood since, between steps
        double modelSeconds = 0;
        for (int i = 0; i < 5000 && r.Model.Running(); ++i) {
            r.AdvanceMs(10);
            modelSeconds += 0.2;
            const bool barriers = r.Model.Moving(TTroughModel::Barrier1) || r.Model.Moving(TTroughModel::Barrier2);
            const bool doser = r.Model.Moving(TTroughModel::Doser);
            if (barriers) {
                EXPECT_FALSE(doser);
                EXPECT_EQ(r.Model.SurfacePressure(), 0);
            }
            if (doser && !wasMoving) {
                ++begun;
                EXPECT_DOUBLE_EQ(r.Model.Position(TTroughModel::Barrier1), 11733);
                EXPECT_NEAR(r.Model.AreaCm2(), 196, 0.01);
                // The pause after the step before it, two seconds of model time.
                if (begun > 1) {
                    EXPECT_GE(modelSeconds - standingSince, 2 - 0.21);
                }
            }
            if (!doser && wasMoving) standingSince = modelSeconds;
            wasMoving = doser;
        }
        ASSERT_FALSE(r.Model.Running());
        EXPECT_EQ(r.Count("M22"), 1);
        EXPECT_EQ(begun, c.Steps);
        const double injected = r.Model.Position(TTroughModel::Doser);
        if (c.AllIn) {
            EXPECT_DOUBLE_EQ(injected, 4 * step);
            EXPECT_NEAR(r.Model.SurfacePressure(), 5, 0.5);
        } else {
            EXPECT_GT(injected, 3 * step);
            EXPECT_LT(injected, 4 * step);
            // Met within the model's look at the balance, a slice of the step.
            EXPECT_GE(r.Model.SurfacePressure(), c.StopPressure);
            EXPECT_LT(r.Model.SurfacePressure(), c.StopPressure + 1);
        }
    }
}
