// The instrument's state as the windows see it: the link's one state (LinkStatus), the
// last device state, the running process, and the program's own messages to the main window. Windows include this,
// not the main window's header.
#pragma once
#include "hwzel/hwzel.h"
#include "platform/ui/Dialogs.h"
#include "platform/base/Strings.h"
#include "zel/core/Common.h"
#include "zel/core/Linkstate.h"

// Sent to the active child window to save its content; both parameters 0.
constexpr UINT WM_SAVE = 3026;
// A message box raised by the main window for any module: first parameter the address of a
// zero-terminated text, second the box type (0 warning, 1 error, 2 information, 3
// confirmation). The text is read while the message is handled: a module that posts its
// own text keeps it alive until then; PostShowMessage posts a copy that goes with the
// message.
constexpr UINT WM_SHOWMESSAGE = WM_USER + 2001;  // 3025
// The drive refusals of a press, told in one box once the press is over; no parameters.
constexpr UINT WM_PRESSREFUSALS = WM_USER + 2006;

// The last device state the instrument reported (zeros until the first report).
extern TDeviceState DeviceState;

// Posts a copy of the text to the main window, which shows it in a box of the type; the
// caller may change or drop its text at once. False when the main window does not exist.
bool PostShowMessage(const std::string& Text, TMsgDlgType Type);
// Asks the main window to tell the drive refusals of the press under way once the press
// is over (TellPressRefusals). False when the main window does not exist.
bool PostPressRefusals();

// What the operator is told when a run ends because the line to the device went.
inline constexpr char LostLineFailureText[] = "Process failed: the connection to the device was lost.";
// What the operator is told when a run ends because the operator disconnected the device:
// the run is not completed, and nothing it was sent afterwards is in it.
inline constexpr char DisconnectedRunText[] =
    "Process ended: the device was disconnected by the operator. The rows recorded up to the Disconnect are saved.";
// What the operator is told when the link comes up again after a run ended while it was
// down: the instrument never heard that run's stop, so the program stops it then.
inline constexpr char DrivesStoppedAtConnectText[] =
    "A run ended while the connection to the device was down; the device may have gone on with it. Its process and "
    "drives were stopped now.";

// The running process; pkNone without a main window.
TProcessKind RunningProcess();
// Whether the program invents the instrument's reports (Simulate): the link's state is
// Simulated (LinkStatus). False without a main window.
bool SimulatesInstrument();
// Records the running process: the process windows' STARTs follow it, and the
// simulation runs it when the program simulates; with pkNone the process panel names
// nothing. Nothing without a main window.
void SetProcess(TProcessKind Kind);
// The lines of the main window's process panel (a null list changes nothing).
void SetProcessList(const TStringList* List);
// One line in place of the process panel's lines.
void SetProcessText(const std::string& Text);
