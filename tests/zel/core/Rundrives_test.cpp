// Which drives a running process owns: every instrument word that moves, stops or turns
// a drive, or sets the speed a moving drive runs at, names its drive, and the decision
// refuses exactly the words of the running process's drives; the run's own settings and
// the stops of everything go out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hwzel/ZelCommandTable.h"
#include "zel/core/Rundrives.h"

namespace {

TEST(RunDrives, EveryWordThatMovesAStopsOrTurnsADriveNamesItsDrive)
{
    // The instrument's packets of the drives: group 03 (moves and stops, item 00 stopping
    // every drive at once), 0A the dipper rotator, 0B the revolver, and the speeds a
    // moving drive takes at once.
    const std::pair<std::uint8_t, std::uint8_t> speeds[] = {{0x01, 0x01}, {0x01, 0x02}, {0x01, 0x0B}, {0x01, 0x0C},
                                                            {0x01, 0x0D}, {0x08, 0x02}, {0x09, 0x02}};
    int checked = 0;
    for (const TZelWord& word : ZelWords) {
        bool drive = word.Group == 0x0A || word.Group == 0x0B || (word.Group == 0x03 && word.Item != 0x00);
        for (const auto& [group, item] : speeds) drive = drive || (word.Group == group && word.Item == item);
        if (!drive || word.Word[0] == '=') continue;
        ++checked;
        EXPECT_NE(DrivesOfWord(word.Word), 0u) << word.Word;
    }
    EXPECT_GT(checked, 30);
}

TEST(RunDrives, ARunRefusesTheWordsOfItsDrivesAndNoOthers)
{
    struct TCase {
        const char* Word;
        TProcessKind Running;
        unsigned Dispenser;
        bool Refused;
    };
    const TCase cases[] = {
        // The roads: a cell, the dipper's levels during a deposition.
        {"MoveDipperToCell", pkDeposition, rdPump, true},
        {"DipTopLevel=", pkDeposition, rdPump, true},
        {"DipBottomLevel=", pkDeposition, rdPump, true},
        {"Barrier2MoveRight", pkDeposition, rdPump, true},
        // Drives a run does not use stay the operator's.
        {"MoveDipperToCell", pkIsotherm, rdPump, false},
        {"DipperMoveUp", pkIsotherm, rdPump, false},
        {"Barrier1Stop", pkIsotherm, rdPump, true},
        {"PeristalticPumpMoveCW", pkDeposition, rdPump, false},
        {"TapeMoveLeft", pkTapeDeposition, rdPump, true},
        {"RotBarrierSpeed=", pkRollDeposition, rdPump, true},
        {"DoserMoveUp", pkDiskDeposition, rdPump, true},
        // Film preparation owns the dispenser its start named.
        {"PeristalticPumpMoveCW", pkFilmPreparation, rdPump, true},
        {"DoserMoveUp", pkFilmPreparation, rdPump, false},
        {"DoserMoveUp", pkFilmPreparation, rdDoser, true},
        {"PeristalticPumpMoveCW", pkFilmPreparation, rdDoser, false},
        // A script may drive anything.
        {"PeristalticPumpReset", pkScript, rdPump, true},
        {"LblDipTopLevel=", pkScript, rdPump, true},
        // Settings a run takes while it runs, and the stops of everything.
        {"FBSensetivity=", pkDeposition, rdPump, false},
        {"FBLimitUp=", pkDeposition, rdPump, false},
        {"RdFeedbackSpeed=", pkRollDeposition, rdPump, false},
        {"DdApproachSpeed=", pkDiskDeposition, rdPump, false},
        {"ProcessStop", pkScript, rdPump, false},
        {"DriveAllStop", pkDeposition, rdPump, false},
        {"ContinueDeposition", pkDeposition, rdPump, false},
        // Nothing runs.
        {"MoveDipperToCell", pkNone, rdPump, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Word) + " during kind " + std::to_string(c.Running));
        const std::string refusal = RunDriveRefusal(c.Word, c.Running, c.Dispenser);
        EXPECT_EQ(!refusal.empty(), c.Refused) << refusal;
    }
    // The box names the run and what it drives.
    EXPECT_EQ(RunDriveRefusal("MoveDipperToCell", pkDeposition, rdPump),
              "Deposition is running and drives the dipper rotator and the revolver: nothing was sent. Stop the run "
              "first to command the dipper rotator and the revolver from here.");
}

// What a run reads its points through answers to it as its drives do: a calibration it
// reads through is refused, one it does not stays the operator's.
TEST(RunDrives, ARunRefusesAChangeOfTheCalibrationsItReadsThroughAndNoOthers)
{
    struct TCase {
        unsigned Readings;
        TProcessKind Running;
        bool Refused;
    };
    const TCase cases[] = {
        {rrBalance, pkDeposition, true},
        {rrBalance, pkIsotherm, true},
        {rrTroughArea, pkIsotherm, true},
        {rrTroughArea, pkFilmPreparation, true},
        {rrBalance, pkEUD, true},
        {rrDoserBalance, pkTapeDeposition, true},
        {rrDoserBalance, pkTDAR, true},
        // The trough runs do not read the doser balance, the accessories not the area.
        {rrDoserBalance, pkDeposition, false},
        {rrDoserBalance, pkIsotherm, false},
        {rrTroughArea, pkDiskDeposition, false},
        {rrBalance, pkNone, false},
        {0, pkDeposition, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("readings " + std::to_string(c.Readings) + " during kind " + std::to_string(c.Running));
        const std::string refusal = RunReadingRefusal(c.Readings, c.Running);
        EXPECT_EQ(!refusal.empty(), c.Refused) << refusal;
    }
    // Every run reads the surface pressure through the main balance.
    for (const TRunDrives& run : RunDrivesTable()) EXPECT_TRUE(ReadingsOfRun(run.Kind) & rrBalance) << run.Name;
    // The balance's record is the one word that carries a calibration to the instrument.
    EXPECT_EQ(ReadingsOfWord("CLBCoeff="), static_cast<unsigned>(rrBalance));
    EXPECT_EQ(ReadingsOfWord("=CLBCoeff"), 0u);
    EXPECT_EQ(ReadingsOfWord("DipperMoveUp"), 0u);
    // The box names the run and only what it reads through.
    EXPECT_EQ(RunReadingRefusal(rrBalance | rrDoserBalance, pkDeposition),
              "Deposition is running and reads its points through the main balance's calibration: nothing was sent or "
              "kept. Stop the run first to change the main balance's calibration.");
    EXPECT_EQ(RunReadingRefusal(rrBalance | rrDoserBalance | rrTroughArea, pkIsotherm),
              "Isotherm is running and reads its points through the main balance's calibration and the trough area's "
              "calibration: nothing was sent or kept. Stop the run first to change the main balance's calibration and "
              "the trough area's calibration.");
}

// A stop of every drive halts whatever runs on them: it is the run's Stop, but for a script,
// which commands every drive itself.
TEST(RunDrives, AStopOfEveryDriveStopsEveryRunButAScript)
{
    for (TProcessKind kind : {pkIsotherm, pkDeposition, pkTapeDeposition, pkRollDeposition, pkDiskDeposition,
                              pkCylinderMembraneDeposition, pkTDAR, pkEUD, pkFilmPreparation})
        EXPECT_TRUE(AllStopStopsRun(kind)) << kind;
    EXPECT_FALSE(AllStopStopsRun(pkScript));
    EXPECT_FALSE(AllStopStopsRun(pkNone));
}

TEST(RunDrives, EveryProcessKindHasARowWithADrive)
{
    for (TProcessKind kind : {pkIsotherm, pkDeposition, pkScript, pkTapeDeposition, pkRollDeposition, pkDiskDeposition,
                              pkCylinderMembraneDeposition, pkTDAR, pkEUD, pkFilmPreparation})
        EXPECT_NE(DrivesOfRun(kind, 0), 0u) << kind;
    EXPECT_EQ(DrivesOfRun(pkNone, rdPump), 0u);
}

}  // namespace
