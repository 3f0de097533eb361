// What the tool windows and the settings dialog ask of the main window, without its
// header. Each does nothing (or gives null) when the main window does not exist.
#pragma once
#include <optional>
#include <string>

class TDockSite;
class TForm;
enum class TToolWindowKind;

// Hides the window menu's entry of a kind the connected device does not serve.
void HideViewAction(TToolWindowKind Kind);
// The dock area windows dock into at start.
TDockSite* MainDockArea();
// Shows the dock panel while a window is dragged, and fits it to what is docked after.
void ShowMainDockPanel();
void UpdateMainDockPanel();
// Brings forward the dock page of the docked window with this caption.
void ActivateMainDockPage(const std::string& Caption);
// The main window's menu command that connects the instrument, as its menu reads now
// ("Device > Connect"); the program's own words without a main window.
std::string ConnectCommandPath();
// Whether the readings shown are the instrument's present ones; none without a main window.
std::optional<bool> MainReadingsLive();
// Loads the language file and applies it to every window.
void ChangeMainLanguage(const std::string& Path);
// The window the link's script notices go to while a script or its dry run runs; without
// one they are dropped (a cycle question then reads 0 and the cycle ends).
void SetScriptNoticeWindow(TForm* Window);
// Stops the notices going to Window, when they go there.
void ReleaseScriptNoticeWindow(TForm* Window);
