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

TEST(RunDrives, ARunRefusesTheWordsOfTheDrivesItsStartNamedAndNoOthers)
{
    struct TCase {
        const char* Word;
        TProcessKind Running;
        TStartValues Sent;
        bool Refused;
    };
    const TCase cases[] = {
        // The roads: a cell, the dipper's levels during a deposition.
        {"MoveDipperToCell", pkDeposition, {}, true},
        {"DipTopLevel=", pkDeposition, {}, true},
        {"DipBottomLevel=", pkDeposition, {}, true},
        {"Barrier2MoveRight", pkDeposition, {}, true},
        // Drives a run does not use stay the operator's.
        {"MoveDipperToCell", pkIsotherm, {}, false},
        {"DipperMoveUp", pkIsotherm, {}, false},
        {"Barrier1Stop", pkIsotherm, {}, true},
        {"PeristalticPumpMoveCW", pkDeposition, {}, false},
        {"TapeMoveLeft", pkTapeDeposition, {}, true},
        {"Barrier1MoveLeft", pkTapeDeposition, {}, false},
        {"RotBarrierSpeed=", pkRollDeposition, {}, true},
        // EUD runs barrier 1 and the tape, and the doser only when its START uses it.
        {"DoserMoveUp", pkEUD, {{"EudUseDoser=", 0}}, false},
        {"DoserMoveUp", pkEUD, {{"EudUseDoser=", 1}}, true},
        {"Barrier1MoveLeft", pkEUD, {{"EudUseDoser=", 0}}, true},
        {"Barrier2MoveRight", pkEUD, {{"EudUseDoser=", 1}}, false},
        {"TapeStop", pkEUD, {{"EudUseDoser=", 0}}, true},
        // Tape deposition and rinse: barrier 1 when its horizontal barrier is active, never
        // barrier 2; doser 1 when active at a rate; a rate of 0 leaves a drive standing.
        {"Barrier1MoveLeft", pkTDAR, {{"TdarBarrierActive=", 0}}, false},
        {"Barrier1MoveLeft", pkTDAR, {{"TdarBarrierActive=", 1}}, true},
        {"Barrier2MoveRight", pkTDAR, {{"TdarBarrierActive=", 1}}, false},
        {"DoserMoveUp", pkTDAR, {{"TdarDoser1Active=", 0}, {"TdarDoser1Speed=", 9}}, false},
        {"DoserMoveUp", pkTDAR, {{"TdarDoser1Active=", 1}, {"TdarDoser1Speed=", 0}}, false},
        {"DoserMoveUp", pkTDAR, {{"TdarDoser1Active=", 1}, {"TdarDoser1Speed=", 9}}, true},
        {"RotBarrierMoveLeft", pkTDAR, {{"TdarRotbarSpeed=", 0}}, false},
        {"TapeMoveLeft", pkTDAR, {{"TdarTapeSpeed=", 7}}, true},
        // The doser of tape, disk and cylinder deposition runs in either mode at its rate.
        {"DoserMoveUp", pkTapeDeposition, {{"TdDoserMode=", 0}, {"TdDoserSpeed=", 7}}, true},
        {"DoserMoveUp", pkTapeDeposition, {{"TdDoserMode=", 1}, {"TdDoserSpeed=", 7}}, true},
        {"DoserMoveUp", pkDiskDeposition, {{"DdDoserSpeed=", 7}}, true},
        {"DoserMoveUp", pkDiskDeposition, {{"DdDoserSpeed=", 0}}, false},
        {"DoserStop", pkCylinderMembraneDeposition, {{"CdDoserSpeed=", 0}}, false},
        {"DoserStop", pkCylinderMembraneDeposition, {{"CdDoserSpeed=", 3}}, true},
        // Film preparation owns the dispenser its start named.
        {"PeristalticPumpMoveCW", pkFilmPreparation, {{"FpPumpType=", 1}}, true},
        {"DoserMoveUp", pkFilmPreparation, {{"FpPumpType=", 1}}, false},
        {"DoserMoveUp", pkFilmPreparation, {{"FpPumpType=", 0}}, true},
        {"PeristalticPumpMoveCW", pkFilmPreparation, {{"FpPumpType=", 0}}, false},
        // A start that named nothing leaves every drive of its kind with the run.
        {"DoserMoveUp", pkEUD, {}, true},
        {"Barrier1MoveLeft", pkTDAR, {}, true},
        // A script may drive anything.
        {"PeristalticPumpReset", pkScript, {}, true},
        {"LblDipTopLevel=", pkScript, {}, true},
        // Settings a run takes while it runs, and the stops of everything.
        {"FBSensetivity=", pkDeposition, {}, false},
        {"FBLimitUp=", pkDeposition, {}, false},
        {"RdFeedbackSpeed=", pkRollDeposition, {}, false},
        {"DdApproachSpeed=", pkDiskDeposition, {}, false},
        {"ProcessStop", pkScript, {}, false},
        {"DriveAllStop", pkDeposition, {}, false},
        {"ContinueDeposition", pkDeposition, {}, false},
        // Nothing runs.
        {"MoveDipperToCell", pkNone, {}, false},
    };
    for (const TCase& c : cases) {
        std::string sent;
        for (const auto& [word, value] : c.Sent) sent += " " + word + std::to_string(value);
        SCOPED_TRACE(std::string(c.Word) + " during kind " + std::to_string(c.Running) + sent);
        const std::string refusal = RunDriveRefusal(c.Word, c.Running, c.Sent);
        EXPECT_EQ(!refusal.empty(), c.Refused) << refusal;
    }
    // Every START choice names a word of the instrument and a drive of a run.
    for (const TStartChoice& choice : StartChoicesTable()) {
        EXPECT_NE(FindZelWord(choice.Word), nullptr) << choice.Word;
        EXPECT_NE(choice.Drive, 0u) << choice.Word;
    }
}

TEST(RunDrives, TheBoxNamesTheRunAndEveryDriveOnceAndSaysOnceThatNothingWasSent)
{
    struct TCase {
        TProcessKind Running;
        unsigned Drives;
        const char* Text;
    };
    const TCase cases[] = {
        {pkDeposition, rdDipperRotator | rdRevolver,
         "Deposition is running and drives the dipper rotator and the revolver: nothing was sent. Stop the run "
         "first to command the dipper rotator and the revolver from here."},
        {pkDeposition, rdBarriers,
         "Deposition is running and drives barrier 1 and barrier 2: nothing was sent. Stop the run first to command "
         "barrier 1 and barrier 2 from here."},
        {pkScript, rdBarriers | rdDipper,
         "Script is running and drives barrier 1, barrier 2 and the dipper: nothing was sent. Stop the run first "
         "to command barrier 1, barrier 2 and the dipper from here."},
        {pkDeposition, 0, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(RunDrivesRefusalText(c.Running, c.Drives), c.Text);
    EXPECT_EQ(RunDriveRefusal("MoveDipperToCell", pkDeposition),
              RunDrivesRefusalText(pkDeposition, rdDipperRotator | rdRevolver));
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
        EXPECT_NE(DrivesOfRun(kind, {}), 0u) << kind;
    EXPECT_EQ(DrivesOfRun(pkNone, {}), 0u);
}

}  // namespace
