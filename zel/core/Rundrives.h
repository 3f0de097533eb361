// A running process owns its drives. The instrument runs a process on its own drives
// (the barriers of an isotherm, the dipper and the platform a deposition's substrate hangs
// from, the tape and rotating barrier of a tape deposition, ...); a command from any other
// window that moves, stops, turns or re-sets the speed or a level of one of them would
// swing a substrate that is in the film, move a barrier that holds the pressure or change
// a stroke under way. Such a command is refused with a box that names the run, and nothing
// of it is sent. This module is the one place that knows which drives each process kind
// runs and which drive each command word commands; the provider asks it for every word,
// so every window's road meets the same rule. A run drives what its START named: a doser,
// a barrier or a dispenser its START left out answers the operator. Settings a run takes
// while it runs (the feedback speeds, the deposition's sensitivity and speed limits)
// command no drive here and go out as before.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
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

// What a run's START sent: each word with its value, the last one sent for a word.
using TStartValues = std::map<std::string, std::uint32_t>;

// A process kind, the name its refusals give it, and the drives it always runs.
struct TRunDrives {
    TProcessKind Kind;
    const char* Name;
    unsigned Drives;
};
const std::vector<TRunDrives>& RunDrivesTable();

// A drive a run of Kind runs or leaves free as its START says: the run drives it when
// its START sent Word with a value Drives answers true for, or did not send Word at all.
struct TStartChoice {
    TProcessKind Kind;
    const char* Word;
    unsigned Drive;
    bool (*Drives)(std::uint32_t Value);
};
const std::vector<TStartChoice>& StartChoicesTable();

// The drives Word commands; 0 for a word that commands none.
unsigned DrivesOfWord(const char* Word);
// The drives a process of Kind runs, its START having sent Sent.
unsigned DrivesOfRun(TProcessKind Kind, const TStartValues& Sent);
// The box of a command refused for Drives of a running process of Running: the run
// named, every drive once, and that nothing was sent; empty for no drive.
std::string RunDrivesRefusalText(TProcessKind Running, unsigned Drives);
// Why Word may not go out while a process of Running runs, its START having sent Sent:
// RunDrivesRefusalText of the drives it shares with the word; empty when it may go out.
std::string RunDriveRefusal(const char* Word, TProcessKind Running, const TStartValues& Sent = {});

// One press, one box. A press (a click, a typed value confirmed) may command several
// drives, each on its own road; those a running process owns are gathered while the
// press goes on, and the main window tells them once it is over, in one box that names
// every drive the press could not command, with the refused values of the same press
// (Also) below. Without a main window the box comes at once.
void TellRefusedDrives(TProcessKind Running, unsigned Drives, const std::vector<std::string>& Also = {});
// The gathered box, shown now; nothing when nothing was gathered.
void TellPressRefusals();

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
