// The link to the instrument is in one state at a time, held here and nowhere else: the
// main window sets what only it knows (Simulate from the settings, a reconnect under way,
// the watchdog's finding of a silence), the port is asked each time, and every road to
// the instrument (the provider's lines, a run's start, a manual window's press, a script's
// START, the lost line's handling, the status panel) asks the one state.
#pragma once
#include <string>

enum class TLinkState {
    // No link, or its port is closed: nothing goes out.
    Disconnected,
    // The port is open and the instrument reports: every line goes out.
    Connected,
    // The port is open, and the watchdog found no report within its bound: until the
    // instrument reports again only its stops go out; a press is refused, so that nothing
    // pressed into the silence acts by itself once the instrument answers.
    Silent,
    // The port was opened again into a silence (the operator's Yes, or a Connect) and the
    // instrument has not reported since: as Silent, and the program's own set-up lines go
    // out too, to wait for the instrument's answer.
    Reconnecting,
    // Simulate: the program invents the instrument's reports, runs are played by the
    // simulation, and nothing goes to the instrument, whatever the port does.
    Simulated,
};

// What a line is to the state that lets it through or not.
enum class TLineRole {
    // Moves or sets the instrument, or starts one of its processes.
    Command,
    // Asks the instrument and waits for its answer.
    Query,
    // Halts a drive or a process.
    Stop,
    // The program's set-up of the instrument after a connect.
    SetUp,
    // One of the link's own switches (the dry run's, the prognosis record's): no packet.
    LinkSwitch,
};

class TLinkStatus {
public:
    // The state now: Simulated under Simulate; otherwise the port is asked, then whether
    // a reconnect is under way, then whether the instrument is silent.
    TLinkState State() const;
    bool Simulating() const { return FSimulate; }
    bool Reconnecting() const { return FReconnecting; }
    bool Silent() const { return FSilent; }
    // The main window's: Simulate as the settings say; a reconnect under way, until the
    // instrument reports or the link goes down; the watchdog's silence, until a report.
    void SetSimulate(bool Simulate) { FSimulate = Simulate; }
    void SetReconnecting(bool Reconnecting) { FReconnecting = Reconnecting; }
    void SetSilent(bool Silent) { FSilent = Silent; }
    // As without a main window: no simulation, no reconnect, no silence.
    void Reset() { *this = TLinkStatus(); }

    // Whether a line of Role goes to the link in State.
    static bool LetsThrough(TLinkState State, TLineRole Role);
    // Whether a line of Role goes to the link now.
    bool LetsThrough(TLineRole Role) const { return LetsThrough(State(), Role); }

private:
    bool FSimulate = false;
    bool FReconnecting = false;
    bool FSilent = false;
};

// The program's one link state.
extern TLinkStatus LinkStatus;

// The role of a line the provider writes, by its word.
TLineRole RoleOfLine(const std::string& Line);
// The status panel's text of a state, in the program's language.
std::string LinkStateText(TLinkState State);
