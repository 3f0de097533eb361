/*
 * Declares every tool window kind once, in one static table that can be looked up by kind or by
 * view action name, and implements the tool window base that follows a row of that table. A
 * TToolWindow built with a kind wires its placement, docking, close and life-cycle handlers from
 * its row, and joins a live list that Find and the role templates scan. On creation it hides
 * itself for device types it does not serve, prepares, takes its captions, loads settings (docking
 * when they say so) and then records the keys it holds. On destruction it saves what changed,
 * drops its notice handlers and leaves the list. Free helpers turn controls, hints and list items
 * into caption targets for the numbered items of a language section.
 */
#include "zel/core/Toolwindow.h"

#include <algorithm>

#include "kvc/KvMultiLang.h"
#include "platform/ui/Menus.h"
#include "zel/core/Livereading.h"
#include "zel/core/Notices.h"
#include "zel/core/Mainservices.h"
#include "zel/core/Windowroles.h"

namespace {

// Device-type tests used as a row's Serves and DocksAtStart. Every row that sets Serves uses the
// same test for DocksAtStart, so a window hidden for its device type is never docked and shown by
// LoadSettings.
bool Always(TDeviceType) { return true; }
bool NotLbl(TDeviceType Type) { return Type != dtLbl; }
bool NotTrough(TDeviceType Type) { return Type != dtTrough; }
bool CombinedOnly(TDeviceType Type) { return Type == dtCombined; }

// Placement option sets. Windows that keep their state and active control use the first, and the
// rest only their position.
constexpr unsigned StatePosActive = fpState | fpPosition | fpActiveControl;
constexpr unsigned StatePos = fpState | fpPosition;
constexpr unsigned Pos = fpPosition;

using K = TToolWindowKind;

// The instrument's word that the pressure a process holds with the barriers is out of
// reach (the drives' stop with its reason) reaches the window of that process while it runs.
TNoticeRoute PressureOutOfReach(TProcessKind Process) { return {hlnDrivesStopped, Process}; }

// Built once on first call and never changed afterwards, so the references and pointers that
// WindowPattern and WindowPatternOfViewAction hand out stay valid for the program's life.
const std::vector<TWindowPattern>& Patterns()
{
    // Three windows (deposition, tape, EUD) share the placement section "DepositionControl"
    // and so one remembered position. The EUD row comes last: its run is given back after
    // the script's and the layer-by-layer window's.
    static const std::vector<TWindowPattern> patterns = {
        {.Kind = K::Manual,
         .SettingsSection = "ManualControl",
         .PlacementSection = "ManualControl",
         .PlacementOptions = StatePosActive,
         .LanguageSection = "ManualCtrl",
         .ViewAction = "AViewManualControl",
         .Dockable = true,
         .DockHandlers = true,
         .FillPage = true,
         .DocksAtStart = Always,
         .DragsIntoDockArea = true,
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Notices = {{hlnMotionState}, {hlnDrivesStopped}}},
        {.Kind = K::Manual2,
         .SettingsSection = "ManualControl2",
         .PlacementSection = "ManualControl2",
         .PlacementOptions = StatePosActive,
         .LanguageSection = "ManualCtrl2",
         .ViewAction = "actViewManualControl2",
         .Dockable = true,
         .DockHandlers = true,
         .FillPage = true,
         .DocksAtStart = Always,
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Notices = {{hlnMotionState}, {hlnDrivesStopped}, {hlnDipperRotatorStopped}, {hlnRevolverStopped}}},
        {.Kind = K::Pump,
         .SettingsSection = "PumpControl",
         .PlacementSection = "PumpControl",
         .PlacementOptions = StatePosActive,
         .LanguageSection = "PumpControl",
         .ViewAction = "actViewPumpControl",
         .Dockable = true,
         .DockHandlers = true,
         .FillPage = true,
         .DocksAtStart = Always,
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Notices = {{hlnMotionState}, {hlnDrivesStopped}}},
        {.Kind = K::Isotherm,
         .SettingsSection = "IsothermControl",
         .PlacementSection = "IsothermControl",
         .PlacementOptions = StatePos,
         .LanguageSection = "IsothermCtrl",
         .ViewAction = "AViewIsothermCtrl",
         .Serves = NotLbl,
         .Dockable = true,
         .DockHandlers = true,
         .PullBack = true,
         .DocksAtStart = NotLbl,
         .DragsIntoDockArea = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::ShowStart,
         .Notices = {{hlnIsothermPoint, pkIsotherm}, {hlnIsothermCycle}, {hlnIsothermCompleted}}},
        {.Kind = K::Deposition,
         .SettingsSection = "DepositionControl",
         .PlacementSection = "DepositionControl",
         .PlacementOptions = Pos,
         .LanguageSection = "DepositionCtrl",
         .ViewAction = "AViewDepositionCtrl",
         .Serves = NotLbl,
         .Dockable = true,
         .DockHandlers = true,
         .PullBack = true,
         .DocksAtStart = NotLbl,
         .DragsIntoDockArea = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::ShowStart,
         .Notices = {{hlnDepositionPoint, pkDeposition},
                     {hlnDepositionStroke},
                     {hlnDepositionCompleted},
                     {hlnPressureControl},
                     {hlnSubstanceOver},
                     {hlnContinueAllowed},
                     PressureOutOfReach(pkDeposition)}},
        {.Kind = K::Dipping,
         .SettingsSection = "DippingControl",
         .PlacementSection = "DippingControl",
         .PlacementOptions = Pos,
         .LanguageSection = "DippingCtrl",
         .ViewAction = "AViewDippingCtrl",
         .Serves = NotLbl,
         .Dockable = true,
         .DockHandlers = true,
         .PullBack = true,
         .DocksAtStart = NotLbl,
         .DragsIntoDockArea = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::ShowStart},
        {.Kind = K::Roll,
         .SettingsSection = "RollDepositionCtrl",
         .PlacementSection = "RollDepositionControl",
         .PlacementOptions = Pos,
         .LanguageSection = "RollDepositionCtrl",
         .ViewAction = "actViewRollDepositionCtrl",
         .Serves = NotTrough,
         .Dockable = true,
         .DockHandlers = true,
         .DocksAtStart = NotTrough,
         .DragsIntoDockArea = true,
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::ShowStartAndRunWhenIdle,
         .Notices = {{hlnRollPoint, pkRollDeposition},
                     {hlnRollStarted},
                     {hlnRollFinished},
                     {hlnRollLimitSwitch},
                     PressureOutOfReach(pkRollDeposition)}},
        {.Kind = K::Tape,
         .SettingsSection = "TapeDepositionCtrl",
         .PlacementSection = "DepositionControl",
         .PlacementOptions = Pos,
         .LanguageSection = "ContTapeCtrl",
         .ViewAction = "actViewTapeDepositionCtrl",
         .Serves = CombinedOnly,
         .Dockable = true,
         .DocksAtStart = CombinedOnly,
         .DragsIntoDockArea = true,
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::ShowStart,
         .Notices = {{hlnTapePoint, pkTapeDeposition},
                     {hlnTapeStarted},
                     {hlnTapeFinished},
                     PressureOutOfReach(pkTapeDeposition)}},
        {.Kind = K::Disk,
         .SettingsSection = "DiskDepositionCtrl",
         .PlacementSection = "DiskDepositionControl",
         .PlacementOptions = Pos,
         .LanguageSection = "DiskDepositionCtrl",
         .ViewAction = "actViewDiskDepositionCtrl",
         .Serves = NotTrough,
         .Dockable = true,
         .DockHandlers = true,
         .DocksAtStart = NotTrough,
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::EnableRun,
         .Notices = {{hlnDiskPoint, pkDiskDeposition},
                     {hlnDiskStarted},
                     {hlnDiskFinished},
                     PressureOutOfReach(pkDiskDeposition)}},
        {.Kind = K::CylinderMembrane,
         .SettingsSection = "CylinderMembraneDepositionCtrl",
         .PlacementSection = "CylMemDepControl",
         .PlacementOptions = Pos,
         .LanguageSection = "CylinderMembraneDepositionCtrl",
         .ViewAction = "actViewCylinderMembraneDepositionCtrl",
         .Serves = NotTrough,
         .Dockable = true,
         .DockHandlers = true,
         .DocksAtStart = NotTrough,
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::EnableRun,
         .Notices = {{hlnCylPoint, pkCylinderMembraneDeposition},
                     {hlnCylStarted},
                     {hlnCylFinished},
                     PressureOutOfReach(pkCylinderMembraneDeposition)}},
        {.Kind = K::TDAR,
         .SettingsSection = "TDARCtrl",
         .PlacementSection = "TDARControl",
         .PlacementOptions = Pos,
         .LanguageSection = "TDARCtrl",
         .ViewAction = "actViewTDARCtrl",
         .Serves = NotTrough,
         .Dockable = true,
         .DockHandlers = true,
         .DocksAtStart = NotTrough,
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::EnableRun,
         .Notices = {{hlnTdarPoint, pkTDAR},
                     {hlnMotionState},
                     {hlnTdarStarted},
                     {hlnTdarFinished},
                     PressureOutOfReach(pkTDAR)}},
        {.Kind = K::FilmPreparation,
         .SettingsSection = "FilmPreparationControl",
         .PlacementSection = "FilmPreparationControl",
         .PlacementOptions = Pos,
         .LanguageSection = "FilmPreparationControl",
         .ViewAction = "actViewFilmPreparation",
         .Serves = NotLbl,
         .Dockable = true,
         .DockHandlers = true,
         .PullBack = true,
         .DocksAtStart = NotLbl,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::ShowStart,
         .Notices = {{hlnFilmPrepPoint, pkFilmPreparation},
                     {hlnFilmPrepStarted},
                     {hlnFilmPrepFinished},
                     PressureOutOfReach(pkFilmPreparation)}},
        {.Kind = K::Calibration,
         .PlacementSection = "CalibrateDevice",
         .PlacementOptions = StatePosActive,
         .LanguageSection = "CalibrateDevice",
         .ViewAction = "AViewCalibrate",
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Notices = {{hlnMotionState}, {hlnDrivesStopped}, {hlnDeviceState}}},
        {.Kind = K::DepositionFB,
         .SettingsSection = "DepositionFB",
         .PlacementSection = "DepositionFB",
         .PlacementOptions = StatePosActive,
         .LanguageSection = "DepositionFB",
         .ViewAction = "actViewDepositionFB",
         .TranslatesOnLanguageChange = true},
        {.Kind = K::ExpSetup,
         .SettingsSection = "ExpSetupForm",
         .PlacementSection = "ExpSetupForm",
         .PlacementOptions = StatePosActive,
         .LanguageSection = "ExpSetup",
         .ViewAction = "AViewExperimentalSetup",
         .TranslatesOnLanguageChange = true},
        {.Kind = K::DepPosInfo,
         .PlacementSection = "DepPosInfo",
         .PlacementOptions = Pos,
         .ShownAtStartOf = K::Deposition},
        // The script recorder takes one row from each device state report while a script
        // runs (not from state changes); a move to a pressure of the script that ends out
        // of reach ends the script's run.
        {.Kind = K::Script,
         .PlacementSection = "ScriptControl",
         .PlacementOptions = Pos,
         .LanguageSection = "ScriptCtrl",
         .ViewAction = "AViewScriptCtrl",
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::EnableStartAndRun,
         .Notices = {{hlnDeviceState, pkScript}, PressureOutOfReach(pkScript)}},
        // The status window is refreshed by the main window with every status update,
        // shown or not.
        {.Kind = K::Status, .PlacementSection = "StatusWindow", .PlacementOptions = Pos, .PullBack = true},
        // The layer-by-layer window shows the manual window's dipper speed, which its
        // moves without a speed of their own take.
        {.Kind = K::Lbl,
         .SettingsSection = "LBL",
         .LanguageSection = "Lbl",
         .ViewAction = "actViewLBL",
         .RefreshesReadings = true,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::EnableRun},
        // The EUD window's START stays hidden after its run unless it is given back here.
        {.Kind = K::Eud,
         .SettingsSection = "EudControl",
         .PlacementSection = "DepositionControl",
         .PlacementOptions = Pos,
         .LanguageSection = "EudControl",
         .ViewAction = "actViewEUD",
         .Serves = NotLbl,
         .Dockable = true,
         .DockHandlers = true,
         .PullBack = true,
         .DocksAtStart = NotLbl,
         .TranslatesOnLanguageChange = true,
         .Start = TStartHandling::EnableRun},
    };
    // Each of the 20 kinds of TToolWindowKind has exactly one row here.
    return patterns;
}

// The windows that exist now, in their order of construction. The constructor adds a window and
// the destructor removes it. The list holds pointers only and owns nothing.
std::vector<TToolWindow*>& LiveWindows()
{
    static std::vector<TToolWindow*> windows;
    return windows;
}

// Pixels of a window that stay on screen when its stored position lies beyond the edge.
constexpr int OnScreenCorner = 20;

}  // namespace

// The table's order is the order in which ForEachRole calls windows.
const std::vector<TWindowPattern>& WindowPatterns() { return Patterns(); }

// A linear search, with at most 20 rows.
const TWindowPattern& WindowPattern(TToolWindowKind Kind)
{
    for (const TWindowPattern& p : Patterns())
        if (p.Kind == Kind) return p;
    // Since every kind has a row, this fallback to the first row (Manual) is reached only for a
    // value outside the enumeration.
    return Patterns().front();
}

// Matching is by exact, case-sensitive name; the first row that matches wins.
const TWindowPattern* WindowPatternOfViewAction(const std::string& ActionName)
{
    for (const TWindowPattern& p : Patterns())
        if (ActionName == p.ViewAction) return &p;
    return nullptr;
}

namespace {

// A function-local static is built on first use, so a call made while another file is still being
// initialised finds it ready.
TMissingCaptionObserver& MissingCaptionObserver()
{
    static TMissingCaptionObserver observer;
    return observer;
}

}  // namespace

// Replaces any earlier observer; only one listens at a time.
void SetMissingCaptionObserver(TMissingCaptionObserver Observer) { MissingCaptionObserver() = std::move(Observer); }

// Item numbers are the positions in Targets. A window that wants item 5 without items 0 to 4
// passes empty targets for those places.
void ApplyNumberedCaptions(const std::string& Section, const std::vector<TCaptionTarget>& Targets)
{
    // Rows without a language section, such as Status and DepPosInfo, keep their design captions.
    if (!MultiLang || Section.empty()) return;
    TStringList items;
    // When the section can't be read, no caption changes and the observer hears nothing.
    if (!MultiLang->GetLangNumericItems(Section.c_str(), "", &items)) return;
    const TMissingCaptionObserver& missing = MissingCaptionObserver();
    for (size_t i = 0; i < Targets.size(); ++i) {
        // An empty target is a deliberate gap and is never reported as missing.
        if (!Targets[i]) continue;
        // Example: a section with 3 items and 5 targets sets targets 0 to 2, and reports items 3
        // and 4 to the observer. An item that exists but is empty is reported as well, and its
        // target keeps its text.
        const bool given = i < static_cast<size_t>(items.Count()) && !items[static_cast<int>(i)].empty();
        if (given)
            Targets[i](items[static_cast<int>(i)]);
        else if (missing)
            missing(Section, i);
    }
}

// The target keeps only the pointer, so it must not be called after the control is destroyed.
TCaptionTarget CaptionOf(TControl* Control)
{
    return [Control](const std::string& Text) { Control->SetCaption(Text); };
}

TCaptionTarget CaptionOf(std::initializer_list<TControl*> Controls)
{
    // The initializer_list is copied into a vector: its backing array does not outlive the call,
    // but the target is called later.
    return [Controls = std::vector<TControl*>(Controls)](const std::string& Text) {
        for (TControl* control : Controls) control->SetCaption(Text);
    };
}

TCaptionTarget HintOf(TControl* Control)
{
    return [Control](const std::string& Text) { Control->SetHint(Text); };
}

TCaptionTarget HintOf(std::initializer_list<TControl*> Controls)
{
    return [Controls = std::vector<TControl*>(Controls)](const std::string& Text) {
        for (TControl* control : Controls) control->SetHint(Text);
    };
}

// The whole list is read, the one item is replaced and the list is written back. The selected
// index is read before SetItems and set again after it.
TCaptionTarget ItemText(TComboBox* Combo, int Index)
{
    return [Combo, Index](const std::string& Text) {
        TStringList items = Combo->Items();
        // An index past the end of the list changes nothing, so a language file with more items
        // than the list has entries is harmless.
        if (Index >= items.Count()) return;
        const int selected = Combo->GetItemIndex();
        items[Index] = Text;
        Combo->SetItems(items);
        Combo->SetItemIndex(selected);
    };
}

void SetEnabledWithColour(TControl* Control, bool Enabled)
{
    Control->SetEnabled(Enabled);
    // Grey (128, 128, 128) while disabled, the normal window text colour while enabled.
    Control->Font()->SetColor(Enabled ? clWindowText : RGB(128, 128, 128));
}

// Only the handlers that the kind's row asks for are installed. A window whose row is neither
// Dockable nor DockHandlers gets no dock or close handlers at all.
TToolWindow::TToolWindow(TComponent* Owner, TToolWindowKind Kind) : TForm(Owner), FKind(Kind)
{
    // Without a stored place each window opens a step beside the one opened before it.
    Position = poDefault;
    FormPlacement = new TFormPlacement(this);
    FormPlacement->IniSection = Pattern().PlacementSection;
    FormPlacement->Options = Pattern().PlacementOptions;
    // Placement is switched off for rows without a placement section, such as Lbl, so those
    // windows neither restore nor store a position.
    FormPlacement->SetActive(*Pattern().PlacementSection != 0);
    if (Pattern().PullBack)
        FormPlacement->OnRestorePlacement = [this](TObject* Sender) { FormPlacementRestorePlacement(Sender); };
    if (Pattern().Dockable) DragKind = dkDock;
    // DockHandlers without Dockable does not occur in the table. Tape is Dockable without
    // DockHandlers, so its dock and undock events leave its placement as it is.
    if (Pattern().DockHandlers) {
        OnStartDock = [this](TObject* Sender) { FormStartDock(Sender); };
        OnEndDock = [this](TObject* Sender, TObject* Target, int X, int Y) { FormEndDock(Sender, Target, X, Y); };
        OnUnDock = [this](TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow) {
            FormUnDock(Sender, Client, NewTarget, Allow);
        };
    }
    // Only dockable windows redirect the operator's close back to their dock page.
    if (Pattern().Dockable) OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    // Registered here rather than in FormCreate, so Find sees the window as soon as it is
    // constructed. With two windows of one kind, Find returns the one made first.
    LiveWindows().push_back(this);
}

TToolWindow::~TToolWindow()
{
    // The notice dispatcher must not call a handler bound to a window that is being destroyed.
    NoticeDispatcher().Unregister(this);
    auto& windows = LiveWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

TToolWindow* TToolWindow::Find(TToolWindowKind Kind)
{
    for (TToolWindow* w : LiveWindows())
        if (w->FKind == Kind) return w;
    return nullptr;
}

// The settings file name is set first, so that the placement reads from the program's file. Hiding
// comes before LoadSettings: a window not served for this device type is also not docked there
// (see the table's paired tests).
void TToolWindow::FormCreate(TObject*)
{
    FormPlacement->IniFileName = SettingsFileName;
    // Example: with dtLbl as the device type, NotLbl fails for Isotherm, so its view action is
    // hidden and the window too.
    if (Pattern().Serves && !Pattern().Serves(DeviceType)) {
        HideViewAction(FKind);
        Hide();
    }
    // The steps run in this order: PrepareWindow, then captions, then the START row, then
    // settings.
    PrepareWindow();
    ApplyLanguage();
    KeepStartRowInSight();
    LoadSettings();
    // A window that shows the instrument's readings shows none before the first report:
    // the design's "0" or "0.0" would pass for a reading. The main window fills them in
    // with the first live report and blanks them whenever the readings stop.
    if (auto* readings = dynamic_cast<IReadingsWindow*>(this); readings && !ReadingsLive())
        for (TControl* control : readings->ReadingControls()) control->SetText("");
    // What the window holds once its settings are read is what the file holds from this
    // program; a window's own steps after its load count as read too.
    if (TIniFile* ini = SettingsFile(); ini && *Pattern().SettingsSection)
        FStoredKeys.Take(*ini, [this, ini] { WriteValues(*ini); });
}

// Saves while the window's controls still exist.
void TToolWindow::FormDestroy(TObject*) { SaveSettings(); }

// Only a START whose parent is the window itself is handled. A START inside a panel leaves the
// call without effect.
void TToolWindow::KeepStartRowInSight()
{
    auto* process = dynamic_cast<IProcessWindow*>(this);
    TControl* start = process ? process->StartButton() : nullptr;
    if (!start || start->GetParent() != this) return;
    // The row of START: Stop at its place and whatever else lies within its height.
    constexpr int Slack = 4;
    // Example: START at top 300 with height 25 gives the band 296 to 329. A control at top 298
    // with height 25 (ending at 323) joins the row; one at top 290 does not.
    const int top = start->GetTop() - Slack, bottom = start->GetTop() + start->GetHeight() + Slack;
    std::vector<TControl*> row;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        // Aligned controls are left out, since their alignment already places them.
        if (control->GetAlign() == alNone && control->GetTop() >= top &&
            control->GetTop() + control->GetHeight() <= bottom)
            row.push_back(control);
    }
    KeepInSight(row);
}

// Registers with the program's shared notice dispatcher; the destructor unregisters the window.
void TToolWindow::HandleNotice(THlNotifyCode Code, TNoticeHandler Handler)
{
    NoticeDispatcher().Register(this, Code, std::move(Handler));
}

// By default only item 0, the window's own caption. Windows that override this list more targets
// after it.
std::vector<TCaptionTarget> TToolWindow::CaptionTargets() { return {CaptionOf(this)}; }

void TToolWindow::ApplyLanguage() { ApplyNumberedCaptions(Pattern().LanguageSection, CaptionTargets()); }

// The program's shared settings file; it may be null.
TIniFile* TToolWindow::SettingsFile() { return IniFile; }

// The settings file is needed even for windows without a settings section: the early return skips
// both docking and LoadValues.
void TToolWindow::LoadSettings()
{
    const TWindowPattern& pattern = Pattern();
    TIniFile* ini = SettingsFile();
    if (!ini || *pattern.SettingsSection == 0) return;
    if (pattern.Dockable) {
        // Docked defaults to true, so on a first start without a stored value a dockable window
        // docks, if its device type allows it and a dock area exists.
        const bool docked = ini->ReadBool(pattern.SettingsSection, "Docked", true);
        TDockSite* dockArea = MainDockArea();
        if (docked && pattern.DocksAtStart && pattern.DocksAtStart(DeviceType) && dockArea) {
            // A docked window neither restores nor stores a position.
            ManualDock(dockArea, pattern.FillPage);
            StopPlacement();
            SetVisible(true);
        }
    }
    // Values are read whether or not the window docked.
    LoadValues();
}

// Nothing is written without a file or a settings section.
void TToolWindow::SaveSettings()
{
    TIniFile* ini = SettingsFile();
    if (!ini || *Pattern().SettingsSection == 0) return;
    FStoredKeys.WriteChanged(*ini, [this, ini] { WriteValues(*ini); });
}

std::vector<TIniWrite> TToolWindow::SettingsAsWritten()
{
    TIniFile* ini = SettingsFile();
    if (!ini || *Pattern().SettingsSection == 0) return {};
    // The same WriteValues call as SaveSettings, so the list holds the keys and texts that a save
    // would produce.
    return ini->CollectWrites([this, ini] { WriteValues(*ini); });
}

void TToolWindow::WriteValues(TIniFile& Ini)
{
    SaveValues();
    // Only dockable windows store the Docked key, as true when the window sits in a dock area.
    if (Pattern().Dockable) Ini.WriteBool(Pattern().SettingsSection, "Docked", !Floating());
}

// The dock panel is shown as a drag starts, so there is a place to drop the window.
void TToolWindow::FormStartDock(TObject*) { ShowMainDockPanel(); }

// After a drag: floating, the placement resumes and keeps the new place; docked, the placement is
// saved and stopped. The dock panel is updated in either case.
void TToolWindow::FormEndDock(TObject*, TObject*, int, int)
{
    if (Floating())
        FormPlacement->SetActive(true);
    else
        StopPlacement();
    UpdateMainDockPanel();
}

void TToolWindow::StopPlacement()
{
    // The normal place the window had floating is where it floats again after the next
    // start; docked, its placement stores nothing more.
    if (FormPlacement->GetActive() && FormPlacement->Restored()) FormPlacement->SaveFormPlacement();
    // Once inactive, the placement is switched on again only by FormEndDock or FormUnDock, when
    // the window floats.
    FormPlacement->SetActive(false);
}

// Undocked, the window's placement is switched on again, so its floating position is kept.
void TToolWindow::FormUnDock(TObject*, TControl*, TWinControl*, bool&)
{
    UpdateMainDockPanel();
    FormPlacement->SetActive(true);
}

// A docked window, or one with no dock area to return to, closes normally.
void TToolWindow::FormClose(TObject*, TCloseAction& Action)
{
    TDockSite* dockArea = MainDockArea();
    if (!Floating() || !dockArea) return;
    // Docked as LoadSettings docks it, and shown on its page.
    Action = caNone;
    ManualDock(dockArea, Pattern().FillPage);
    StopPlacement();
    SetVisible(true);
    UpdateMainDockPanel();
    // The dock page is found by the window's caption, so that page shows after a close.
    ActivateMainDockPage(GetCaption());
}

// Example: on a screen 1920 wide, a stored left of 2500 becomes 1900, leaving 20 pixels in sight.
// Negative positions are not changed.
void TToolWindow::FormPlacementRestorePlacement(TObject*)
{
    // Only the left and top edges are tested: a corner of the window stays on screen.
    const int maxLeft = Screen->Width() - OnScreenCorner;
    const int maxTop = Screen->Height() - OnScreenCorner;
    if (GetLeft() > maxLeft) SetLeft(maxLeft);
    if (GetTop() > maxTop) SetTop(maxTop);
}
