/*
 * Keeps a form's normal bounds, show state, focused control and a version stamp in one
 * settings-file section, and reads them back. The constructor's hook restores on the first
 * WM_SHOWWINDOW with WParam 1 when active, and saves on WM_DESTROY only when active and after that
 * first show. Each restore gives FStoredKeys a run of WritePlacement after placing the form, which
 * a later save passes to WriteChanged. Both do nothing while IniFileName is empty.
 */
#include "platform/ui/Placement.h"

#include <cstdio>

#include "platform/base/IniFiles.h"

namespace {

const char* const KeyFlags = "Flags";
const char* const KeyShowCmd = "ShowCmd";
const char* const KeyPixels = "PixelsPerInch";
const char* const KeyMinMaxPos = "MinMaxPos";
const char* const KeyNormPos = "NormPos";
const char* const KeyVisible = "Visible";
const char* const KeyActiveControl = "ActiveControl";
const char* const KeyFormVersion = "FormVersion";

// The platform's show commands as stored in "ShowCmd".
constexpr int SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3;

// Four ints with three commas need at most 48 bytes, so the text is never cut; (10, 20, 810, 620)
// gives "10,20,810,620".
std::string FourNumbers(int A, int B, int C, int D)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", A, B, C, D);
    return text;
}

// The trailing %c makes leftover text count as a fifth item, so only exactly four numbers succeed:
// " 1 , 2,3,4 " passes, while "1,2,3,4x" (5) and "1,2,3" (3) fail.
bool ParseFour(const std::string& Text, int (&Out)[4])
{
    char tail = 0;
    return std::sscanf(Text.c_str(), " %d , %d , %d , %d %c", &Out[0], &Out[1], &Out[2], &Out[3], &tail) == 4;
}

}  // namespace

TFormPlacement::TFormPlacement(TForm* Owner) : TComponent(Owner), FForm(Owner)
{
    // Heard through the form's window procedure: the first show restores, the destroy stores.
    // A form that never showed in this run stores nothing: its place is the one stored
    // before, not the place it was made at.
    FHook = FForm->AttachHook(TMessageHook{[this](TMessage& m) {
                                               // FRestored is set even while inactive, so
                                               // activating the placement later never restores on a
                                               // later show.
                                               if (m.Msg == WM_SHOWWINDOW && m.WParam == 1 && !FRestored) {
                                                   FRestored = true;
                                                   if (FActive) RestoreFormPlacement();
                                               } else if (m.Msg == WM_DESTROY && FActive && FRestored) {
                                                   SaveFormPlacement();
                                               }
                                               return false;
                                           },
                                           nullptr});
}

TFormPlacement::~TFormPlacement()
{
    if (FForm) FForm->DetachHook(FHook);
}

std::string TFormPlacement::Section() const { return IniSection.empty() ? FForm->Name : IniSection; }

void TFormPlacement::RestoreFormPlacement()
{
    if (IniFileName.empty()) return;
    TIniFile ini(IniFileName);
    const std::string section = Section();
    // The default read is Version itself, so a section without FormVersion counts as matching.
    if (ini.ReadInteger(section, KeyFormVersion, Version) != Version) return;
    int pos[4];
    const bool havePosition = ParseFour(ini.ReadString(section, KeyNormPos, ""), pos);
    // Bounds need positive width and height; unparsable text or "0,0,0,0" leaves the form where it
    // is.
    if ((Options & fpPosition) && havePosition && pos[2] > pos[0] && pos[3] > pos[1]) {
        // A window the operator cannot resize keeps its own size; only its place comes back.
        if (!FForm->Sizeable()) {
            // Stored 100,50,900,650 on a 400 by 300 form becomes 100,50,500,350.
            pos[2] = pos[0] + FForm->GetWidth();
            pos[3] = pos[1] + FForm->GetHeight();
        }
        FForm->SetNormalBounds(Rect(pos[0], pos[1], pos[2], pos[3]));
    }
    if (Options & fpState) {
        const int showCmd = ini.ReadInteger(section, KeyShowCmd, SW_SHOWNORMAL);
        // Nor is a window the operator cannot resize maximised: nothing would restore it.
        FForm->SetWindowState(showCmd == SW_SHOWMAXIMIZED && FForm->Sizeable() ? wsMaximized : wsNormal);
    }
    if (Options & fpActiveControl) {
        const std::string name = ini.ReadString(section, KeyActiveControl, "");
        // An empty or unknown name, or a component that is not a control, leaves the focus as it
        // is.
        if (auto* control = dynamic_cast<TControl*>(FForm->FindComponent(name))) FForm->SetActiveControl(control);
    }
    if (OnRestorePlacement) OnRestorePlacement(this);
    // Runs after OnRestorePlacement, so a handler's correction is already in the form when
    // WritePlacement runs here.
    FStoredKeys.Take(ini, [&] { WritePlacement(ini); });
}

void TFormPlacement::SaveFormPlacement()
{
    if (IniFileName.empty()) return;
    TIniFile ini(IniFileName);
    FStoredKeys.WriteChanged(ini, [&] { WritePlacement(ini); });
    if (OnSavePlacement) OnSavePlacement(this);
}

void TFormPlacement::WritePlacement(TIniFile& Ini)
{
    const std::string section = Section();
    const TWindowState state = FForm->GetWindowState();
    const TRect normal = FForm->NormalBounds();
    // Flags is 2 only when maximised, 0 otherwise.
    Ini.WriteInteger(section, KeyFlags, state == wsMaximized ? 2 : 0);
    Ini.WriteInteger(section, KeyShowCmd,
                     state == wsMaximized   ? SW_SHOWMAXIMIZED
                     : state == wsMinimized ? SW_SHOWMINIMIZED
                                            : SW_SHOWNORMAL);
    Ini.WriteInteger(section, KeyPixels, ScreenPixelsPerInch);
    Ini.WriteString(section, KeyMinMaxPos, FourNumbers(-1, -1, -1, -1));
    Ini.WriteString(section, KeyNormPos, FourNumbers(normal.Left, normal.Top, normal.Right, normal.Bottom));
    Ini.WriteBool(section, KeyVisible, FForm->GetVisible());
    // With fpActiveControl off the key is not written at all; with no focused control it is
    // written empty.
    if (Options & fpActiveControl) {
        TControl* active = FForm->ActiveControl();
        Ini.WriteString(section, KeyActiveControl, active ? active->Name : std::string());
    }
    Ini.WriteInteger(section, KeyFormVersion, Version);
}
