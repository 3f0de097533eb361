// A running process owns its drives. The instrument runs a process on its own drives
// (the barriers of an isotherm, the dipper and the platform a deposition's substrate hangs
// from, the tape and rotating barrier of a tape deposition, ...); a command from any other
// window that moves, stops, turns or re-sets the speed or a level of one of them would
// swing a substrate that is in the film, move a barrier that holds the pressure or change
// a stroke under way. Such a command is refused with a box that names the run, and nothing
// of it is sent. This module is the one place that knows which drives each process kind
// runs and which drive each command word commands; the provider asks it for every word,
// so every window's road meets the same rule. Settings a run takes while it runs (the
// feedback speeds, the deposition's sensitivity and speed limits) command no drive here
// and go out as before.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>
#include "zel/core/Common.h"

// The instrument's drives a window can command directly, one bit each.
enum TRunDrive : unsigned {
    rdBarrier1 = 1u << 0,
    rdBarrier2 = 1u << 1,
    rdDipper = 1u << 2,
    rdDipperRotator = 1u << 3,
    rdRevolver = 1u << 4,
    rdDoser = 1u << 5,
    rdRotatingBarrier = 1u << 6,
    rdTape = 1u << 7,
    rdPump = 1u << 8,
    rdBarriers = rdBarrier1 | rdBarrier2,
    rdEveryDrive = (1u << 9) - 1,
};

// A command word and the drives it moves, stops, turns or sets the speed or a level of.
struct TDriveWord {
    const char* Word;
    unsigned Drives;
};
// Every such word of the provider; a word not listed commands no drive of its own.
const std::vector<TDriveWord>& DriveWords();

// A process kind, the name its refusals give it, and the drives it runs. A run whose
// dispenser is chosen at START (film preparation's doser or pump) adds the one its start
// named (DispenserDrives).
struct TRunDrives {
    TProcessKind Kind;
    const char* Name;
    unsigned Drives;
    bool RunsItsDispenser = false;
};
const std::vector<TRunDrives>& RunDrivesTable();

// The drives Word commands; 0 for a word that commands none.
unsigned DrivesOfWord(const char* Word);
// The drives a process of Kind runs; Dispenser is the doser (rdDoser) or the pump (rdPump)
// its start named, for a run that runs its dispenser.
unsigned DrivesOfRun(TProcessKind Kind, unsigned Dispenser);
// Why Word may not go out while a process of Running runs: the run named, the drives it
// shares with the word, and that nothing was sent; empty when the word may go out.
std::string RunDriveRefusal(const char* Word, TProcessKind Running, unsigned Dispenser);

// For a window about to change what it shows or keeps for a command (a level it takes,
// a member it sets) before it sends it: true when none of Words is refused now; false,
// after the refusal's box, when one is, and the window then changes nothing.
bool CheckDrivesFree(std::initializer_list<const char*> Words);

// A value the operator changed and the program sent to the running process while it runs
// (a feedback speed, the deposition's sensitivity): the run's window keeps it in the run's
// saved set, with the time into the run, so the set tells what ran. Nothing while no
// process runs.
void RecordRunChange(const std::string& Setting, const std::string& Value);

// A running process also owns what it reads its points through: the calibrations that turn
// the instrument's counts into the pressures and areas its rows keep and its end is judged
// by. A change to one while the run goes would make the rows before and after it disagree
// and judge the film by a line it was not measured by, while the instrument holds the film
// by its counts as before. Such a change is refused with a box that names the run, and
// nothing of it is sent to the instrument or kept in the program or its settings.
enum TRunReading : unsigned {
    rrBalance = 1u << 0,       // the main balance's line: the surface pressure
    rrDoserBalance = 1u << 1,  // the doser balance's line: the doser's pressure
    rrTroughArea = 1u << 2,    // the trough's area: the area and the area per molecule
};

// A process kind and the calibrations its points are read through.
struct TRunReadings {
    TProcessKind Kind;
    unsigned Readings;
};
const std::vector<TRunReadings>& RunReadingsTable();

// The calibrations a process of Kind reads its points through.
unsigned ReadingsOfRun(TProcessKind Kind);
// The calibrations a command word carries to the instrument ("CLBCoeff=" the main
// balance's line); 0 for a word that carries none.
unsigned ReadingsOfWord(const char* Word);
// Why Readings may not change while a process of Running runs: the run named, the
// calibrations it reads through among them, and that nothing was sent or kept; empty when
// they may.
std::string RunReadingRefusal(unsigned Readings, TProcessKind Running);
// For a window about to change a calibration: true when the running process reads none of
// Readings; false, after the refusal's box, when it does, and the window then changes,
// sends and keeps nothing.
bool CheckReadingsFree(unsigned Readings);

// Whether a stop of every drive sent now is the running process's Stop too: the run's
// drives halt with it, so the run ends as stopped rather than taking the halt for an end it
// reached. A script commands every drive itself: a stop of every drive during it is its own.
bool AllStopStopsRun(TProcessKind Running);
