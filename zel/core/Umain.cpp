#include "zel/core/Umain.h"
#include "zel/core/Mainservices.h"

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <iterator>
#include <cstdio>
#include <ctime>
#include <exception>

#include "kvc/KvMultiLang.h"
#include "platform/filer/SXFiler.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/base/FileDates.h"
#include "platform/base/FloatFormat.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clb_bound.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Notices.h"
#include "zel/core/Rundrives.h"
#include "zel/core/Simulation.h"
#include "zel/core/Uabout.h"
#include "zel/core/Udeviceinfo.h"
#include "zel/core/Usettings.h"
#include "zel/core/Windowroles.h"
#include "zel/core/Ustatus.h"
#include "zel/experiment/Usedatasetmanager.h"

TFMain* FMain = nullptr;

namespace {

// The dock area's width and the status panels' widths.
constexpr int DockAreaWidth = 232;
constexpr int ConnectionPanelWidth = 70, ReadingPanelWidth = 90, ProcessPanelWidth = 50;
// The status panel of the running process; the others hold the connection and the readings.
constexpr int ProcessPanel = 5;

// The main window's own posted messages: the watchdog's question, asked outside the
// process timer's tick, and the set-up lines of a connect made while the instrument was
// silent, sent once it speaks.
constexpr UINT WM_ASKRECONNECT = WM_USER + 2004;
constexpr UINT WM_LINKHEARD = WM_USER + 2005;
// The end of the runs the operator's Disconnect cut, after the reports that came before it.
constexpr UINT WM_DISCONNECTEDRUNS = WM_USER + 2009;

using THandler = void (TFMain::*)(TObject*);

// The actions in the list's order: the hints of the language file are read in this order.
struct TActionSpec {
    TAction* TFMain::*Field;
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* ShortCut;
    THandler Handler;
};

#define ACTION(field, category, caption, shortcut, handler)          \
    {                                                                \
        &TFMain::field, #field, category, caption, shortcut, handler \
    }
// A view of a window that may be docked; its window kind names it as its view action.
#define VIEW(field, caption)                                 \
    {                                                        \
        &TFMain::field, #field, "View", caption, "", nullptr \
    }

const TActionSpec ActionSpecs[] = {
    ACTION(AFileOpen, "File", "Open", "Ctrl+O", &TFMain::AFileOpenExecute),
    ACTION(AHelpAbout, "Help", "About", "", &TFMain::AHelpAboutExecute),
    ACTION(AFileSave, "File", "Save", "Ctrl+S", &TFMain::AFileSaveExecute),
    ACTION(AFileSettings, "File", "Settings", "", &TFMain::AFileSettingsExecute),
    ACTION(AFileExit, "File", "Exit", "", &TFMain::AFileExitExecute),
    ACTION(AViewExperimentalSetup, "View", "Experimental setup", "", &TFMain::AViewExperimentalSetupExecute),
    VIEW(AViewManualControl, "LB Manual Control"),
    ACTION(AViewCalibrate, "View", "Calibrate", "", &TFMain::AViewCalibrateExecute),
    ACTION(actViewDepositionFB, "View", "Deposition feedback", "", &TFMain::actViewDepositionFBExecute),
    VIEW(AViewIsothermCtrl, "Isotherm Control"),
    VIEW(AViewDepositionCtrl, "Deposition Control"),
    VIEW(AViewDippingCtrl, "Dipping Control"),
    ACTION(AHrdwSetup, "Device", "Device settings", "", &TFMain::AHrdwSetupExecute),
    ACTION(AShowBuffer, "Device", "AShowBuffer", "Ctrl+Alt+T", &TFMain::AShowBufferExecute),
    ACTION(AConnect, "Device", "Connect", "", &TFMain::AConnectExecute),
    ACTION(ADisconnect, "Device", "Disconnect", "", &TFMain::ADisconnectExecute),
    ACTION(AHelpDeviceInfo, "Help", "Device Info", "", &TFMain::AHelpDeviceInfoExecute),
    ACTION(AInit, "Device", "Init device", "", &TFMain::AInitExecute),
    ACTION(AViewScriptCtrl, "View", "Script Control", "", &TFMain::AViewScriptCtrlExecute),
    VIEW(actViewRollDepositionCtrl, "Roll Deposition Control"),
    VIEW(actViewTapeDepositionCtrl, "Tape Deposition Control"),
    VIEW(actViewManualControl2, "LbL Manual Control"),
    VIEW(actViewDiskDepositionCtrl, "Disk Deposition Control"),
    VIEW(actViewCylinderMembraneDepositionCtrl, "Cylinder Membrane Deposition Control"),
    VIEW(actViewTDARCtrl, "Tape Deposition and Rinse Control"),
    ACTION(actHelp, "Help", "Help", "F1", &TFMain::actHelpExecute),
    ACTION(actViewLBL, "View", "Layer-by-Layer setup", "", &TFMain::actViewLBLExecute),
    VIEW(actViewEUD, "View EUD"),
    VIEW(actViewFilmPreparation, "Film Preparation"),
    VIEW(actViewPumpControl, "Pump Control"),
};

#undef ACTION
#undef VIEW

// Menus: an item names its action, or (for a separator) has the caption "-".
struct TMenuSpec {
    const char* Name;
    const char* Action;   // null: no action
    const char* Caption;  // for items without an action
    bool Visible;
    int Tag;
};

// The window menu's commands, as the tags of its items.
enum TWindowMenuTag { wmCascade = 0, wmTileHorizontal = 1, wmTileVertical = 2, wmArrangeAll = 3 };

struct TMenuGroup {
    const char* Name;
    const char* Caption;
    std::vector<TMenuSpec> Items;
};

const std::vector<TMenuGroup>& MenuGroups()
{
    static const std::vector<TMenuGroup> groups = {
        {"MIFile",
         "File",
         {{"MIFileOpen", "AFileOpen", "", true, 0},
          {"MIFileSave", "AFileSave", "", true, 0},
          {"N1", nullptr, "-", true, 0},
          {"MIFileSettings", "AFileSettings", "", true, 0},
          {"N2", nullptr, "-", true, 0},
          {"MIFileExit", "AFileExit", "", true, 0}}},
        {"MIView",
         "View",
         {{"MIViewExperimentalSetup", "AViewExperimentalSetup", "", true, 0},
          {"LayerbyLayersetup1", "actViewLBL", "", true, 0},
          {"MIViewManualControl", "AViewManualControl", "", true, 0},
          {"ManualControl21", "actViewManualControl2", "", false, 0},
          {"MIPumpControl", "actViewPumpControl", "", false, 0},
          {"MIViewDepositionFB", "actViewDepositionFB", "", true, 0},
          {"MIViewCalibrate", "AViewCalibrate", "", true, 0},
          {"N3", nullptr, "-", true, 0},
          {"MIViewIsothermCtrl", "AViewIsothermCtrl", "", true, 0},
          {"MIViewDeposition", "AViewDepositionCtrl", "", true, 0},
          {"MIViewDipping", "AViewDippingCtrl", "", true, 0},
          {"MIViewScriptControl", "AViewScriptCtrl", "", true, 0},
          {"TapeDepositionControl1", "actViewTapeDepositionCtrl", "", false, 0},
          {"ContinuousTapeControl1", "actViewRollDepositionCtrl", "", false, 0},
          {"DiskDepositionControl1", "actViewDiskDepositionCtrl", "", false, 0},
          {"CylindermembraneDepositionControl1", "actViewCylinderMembraneDepositionCtrl", "", false, 0},
          {"Tapedepositionandrinse1", "actViewTDARCtrl", "", false, 0},
          {"actViewEUD1", "actViewEUD", "", false, 0},
          {"MIViewFilmPreparation", "actViewFilmPreparation", "", false, 0}}},
        {"MIDevice",
         "Device",
         {{"MIDeviceConnect", "AConnect", "", true, 0},
          {"MIDeviceDisconnect", "ADisconnect", "", true, 0},
          {"MIDeviceInit", "AInit", "", true, 0},
          {"N4", nullptr, "-", true, 0},
          {"MIDeviceSettings", "AHrdwSetup", "", true, 0}}},
        {"miWindow",
         "&Window",
         {{"Cascade1", nullptr, "&Cascade", true, wmCascade},
          {"Tilehorizontal1", nullptr, "Tile &horizontal", true, wmTileHorizontal},
          {"Tilevertical1", nullptr, "Tile &vertical", true, wmTileVertical},
          {"ArrangeAll1", nullptr, "&Arrange All", true, wmArrangeAll},
          {"N5", nullptr, "-", true, 0}}},
        {"MIHelp",
         "Help",
         {{"actHelp1", "actHelp", "", true, 0},
          {"N6", nullptr, "-", true, 0},
          {"MIHelpDeviceInfo", "AHelpDeviceInfo", "", true, 0},
          {"N7", nullptr, "-", true, 0},
          {"MIHelpAbout", "AHelpAbout", "", true, 0}}},
    };
    return groups;
}

// Tool bar buttons in order; null is a separator.
const char* const ToolBarActions[] = {"AFileOpen",
                                      "AFileSave",
                                      nullptr,
                                      "AViewExperimentalSetup",
                                      "AViewManualControl",
                                      "actViewManualControl2",
                                      "actViewDepositionFB",
                                      "AViewCalibrate",
                                      nullptr,
                                      "AViewIsothermCtrl",
                                      "AViewDepositionCtrl",
                                      "AViewDippingCtrl",
                                      "AViewScriptCtrl"};

std::string FilePart(const std::string& Path)
{
    const size_t slash = Path.find_last_of("/\\");
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// How far right the controls of a window reach.
int ContentWidth(const TWinControl* Parent)
{
    int right = 0;
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        const TControl* control = Parent->Controls(i);
        if (!control->GetVisible()) continue;
        const bool aligned = control->GetAlign() != alNone;
        int width = control->GetWidth();
        // An aligned container takes its width from the window: only its contents count.
        if (const auto* inner = dynamic_cast<const TWinControl*>(control); inner && inner->ControlCount() > 0)
            width = aligned ? ContentWidth(inner) : std::max(width, ContentWidth(inner) + 4);
        else if (aligned)
            width = 0;
        right = std::max(right, (aligned ? 0 : control->GetLeft()) + width);
    }
    return right + 8;
}

// A view of a window: shown and in front, in its normal state when it was minimised. A
// maximised window stays maximised: its normal place is where the operator restores it to.
void BringForwardOrShow(TForm* Window) { Window->BringBack(); }

}  // namespace

// ---------------------------------------------------------------------------------------

TFMain::TFMain(TComponent* Owner) : TForm(Owner)
{
    Name = "FMain";
    SetCaption("Zelmora control");
    Position = poScreenCenter;
    SetBounds(0, 0, 1024, 700);

    MultiLang = new KVC::TKvMultiLang(this);
    MultiLang->Name = "MultiLang";
    MultiLang->LangFileName = "english.lng";
    ActionList = new TActionList(this);
    ActionList->Name = "ActionList";
    BuildActions();

    ControlBar = new TControlBar(this);
    ControlBar->Name = "ControlBar";
    ControlBar->SetHeight(ControlBar->RowSize + 2);
    ControlBar->SetAlign(alTop);
    ControlBar->SetParent(this);
    ControlBar->OnAcceptDrag = [this](TForm* Client) { return ControlBarAccepts(Client); };
    ToolBar = new TToolBar(this);
    ToolBar->Name = "ToolBar";
    ToolBar->SetAlign(alClient);
    ToolBar->SetParent(ControlBar);
    BuildToolBar();

    StatusBar = new TStatusBar(this);
    StatusBar->Name = "StatusBar";
    StatusBar->SetHeight(19);
    StatusBar->SetAlign(alBottom);
    StatusBar->SetParent(this);
    StatusBar->AddPanel("Disconnected", ConnectionPanelWidth);
    for (int i = 0; i < 4; ++i) StatusBar->AddPanel("", ReadingPanelWidth);
    StatusBar->AddPanel("Process: None", ProcessPanelWidth);

    pnlDock = new TPanel(this);
    pnlDock->Name = "pnlDock";
    pnlDock->SetCaption("");
    pnlDock->SetWidth(DockAreaWidth);
    pnlDock->SetAlign(alRight);
    pnlDock->SetVisible(false);
    pnlDock->SetParent(this);
    splDock = new TSplitter(this);
    splDock->Name = "splDock";
    splDock->Control = pnlDock;
    splDock->MinSize = DockAreaWidth / 2;
    splDock->SetAlign(alRight);
    splDock->SetVisible(false);
    splDock->SetParent(this);
    pnlTabCaption = new TPanel(this);
    pnlTabCaption->Name = "pnlTabCaption";
    pnlTabCaption->SetHeight(20);
    pnlTabCaption->SetAlign(alTop);
    pnlTabCaption->SetBevelOuter(bvLowered);
    pnlTabCaption->Font()->SetStyle(TFontStyles() << fsBold);
    pnlTabCaption->SetParent(pnlDock);
    pgcDock = new TPageControl(this);
    pgcDock->Name = "pgcDock";
    pgcDock->SetTabPosition(tpRight);
    pgcDock->MultiLine = true;
    pgcDock->SetAlign(alClient);
    pgcDock->SetParent(pnlDock);
    pgcDock->OnChange = [this](TObject*) {
        UpdateDockCaption();
        FitDockToActivePage();
    };
    pgcDock->OnAcceptDrag = [this](TForm* Client) { return DockAreaAccepts(Client); };
    pgcDock->OnDockChanged = [this](TObject*) { UpdateDockPanel(); };

    MainMenu = new TMainMenu(this);
    MainMenu->Name = "MainMenu";
    BuildMenus();
    SetMenu(MainMenu);
    SetFormStyle(fsMDIForm);
    SetWindowMenu(miWindow);
    // The frame of the child windows opens over the whole screen.
    SetWindowState(wsMaximized);

    MemCleanTimer = new TTimer();
    MemCleanTimer->SetInterval(5000);
    MemCleanTimer->OnTimer = [this](TObject* Sender) { MemCleanTimerTimer(Sender); };
    SimulateTimer = new TTimer();
    SimulateTimer->SetInterval(100);
    SimulateTimer->SetEnabled(false);
    SimulateTimer->OnTimer = [this](TObject* Sender) { SimulateTimerTimer(Sender); };
    UpdateProcessTimer = new TTimer();
    UpdateProcessTimer->SetInterval(1000);
    UpdateProcessTimer->OnTimer = [this](TObject* Sender) { UpdateProcessTimerTimer(Sender); };
    MemCleanTimer->SetEnabled(true);
    UpdateProcessTimer->SetEnabled(true);

    // The data members, in the window's order of set-up.
    FilerLibrary = std::make_unique<TCustomDLL>();
    LinkLibrary = std::make_unique<TCustomDLL>();
    Simulation = std::make_unique<TSimulation>(
        [this](WPARAM Code, LPARAM Payload) { return static_cast<std::int32_t>(OnLinkNotify(Code, Payload)); });
    // A main window starts with the link as it finds it: no simulation, no reconnect.
    LinkStatus.Reset();
    ProcessNames = std::make_unique<TStringList>();
    ProcessNamesChanged = false;
    if (DeviceType == dtLbl) SetCaption("Lbl control");
    LastResponseTick = GetTickCount();

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    FMain = this;
}

TFMain::~TFMain()
{
    // The link is stopped below and answers its last questions meanwhile; its reports,
    // a lost line's among them, find no windows to act on any more.
    FClosing = true;
    for (TTimer* timer : {MemCleanTimer, SimulateTimer, UpdateProcessTimer}) {
        timer->SetEnabled(false);
        delete timer;
    }
    ProcessNames.reset();
    // Unsaved data of ended runs are written while the filer is still loaded.
    UseDataSetManager.Collect();
    // The link library goes first, but only after the link object it made is gone.
    ReleaseLink();
    LinkLibrary.reset();
    FilerLibrary.reset();
    if (::MultiLang == MultiLang) ::MultiLang = nullptr;
    if (FMain == this) {
        FMain = nullptr;
        LinkStatus.Reset();
    }
}

void TFMain::BuildActions()
{
    for (const TActionSpec& entry : ActionSpecs) {
        TAction* action =
            ActionList->AddAction(entry.Name, entry.Category, entry.Caption, TextToShortCut(entry.ShortCut));
        this->*entry.Field = action;
        if (entry.Handler) {
            const THandler handler = entry.Handler;
            action->OnExecute = [this, handler](TObject* Sender) { (this->*handler)(Sender); };
        } else {
            const TToolWindowKind kind = WindowPatternOfViewAction(entry.Name)->Kind;
            action->OnExecute = [this, kind](TObject*) { ViewDockable(kind); };
        }
    }
}

void TFMain::BuildMenus()
{
    for (const TMenuGroup& group : MenuGroups()) {
        TMenuItem* menu = NewMenuItem(this, MainMenu->Items(), group.Name, group.Caption);
        if (std::string(group.Name) == "miWindow") miWindow = menu;
        for (const TMenuSpec& entry : group.Items) {
            TAction* action = nullptr;
            if (entry.Action)
                for (int i = 0; i < ActionList->ActionCount(); ++i)
                    if (ActionList->Actions(i)->Name == entry.Action) action = ActionList->Actions(i);
            TMenuItem* item = NewMenuItem(this, menu, entry.Name, entry.Action ? "" : entry.Caption, action);
            item->Tag = entry.Tag;
            if (!entry.Visible) item->SetVisible(false);
            if (menu == miWindow && !item->IsLine())
                item->OnClick = [this](TObject* Sender) { WindowMenuClick(Sender); };
        }
    }
}

void TFMain::BuildToolBar()
{
    int separator = 0;
    for (const char* name : ToolBarActions) {
        if (!name) {
            ToolBar->AddSeparator("ToolButton" + std::to_string(++separator));
            continue;
        }
        for (int i = 0; i < ActionList->ActionCount(); ++i)
            if (ActionList->Actions(i)->Name == name) {
                TToolButton* button = ToolBar->AddButton(std::string("btn") + name, ActionList->Actions(i));
                if (std::string(name) == "actViewManualControl2") {
                    button->Name = "btnManualCtrl2";
                    button->SetVisible(false);
                }
            }
    }
}

TAction* TFMain::ViewAction(TToolWindowKind Kind) const
{
    const std::string name = WindowPattern(Kind).ViewAction;
    if (name.empty()) return nullptr;
    for (int i = 0; i < ActionList->ActionCount(); ++i)
        if (ActionList->Actions(i)->Name == name) return ActionList->Actions(i);
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Creation and settings

void TFMain::FormCreate(TObject*)
{
    ::MultiLang = MultiLang;
    CalibrateParam.fileName = SettingsFileName;
    LoadSettings();

    const bool trough = DeviceType != dtLbl;
    for (TAction* action : {AViewExperimentalSetup, actViewDepositionFB, AViewIsothermCtrl, AViewDepositionCtrl,
                            AViewDippingCtrl, AFileOpen, AFileSave})
        action->SetEnabled(trough);
    if (DeviceType == dtCombined)
        for (int i = 0; i < 3; ++i) StatusBar->AddPanel("", ReadingPanelWidth);

    BindFiler();
    BindLink();
    // The two library boxes above come before this, so they always show their English texts.
    ApplyLanguage();
    if (LinkStatus.Simulating()) std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void TFMain::LoadSettings()
{
    CalibrateParam.LoadFromFile();
    if (!IniFile) return;
    // Only the file-name part counts: the file is looked for in the program's Language folder.
    const std::string language = IniFile->ReadString("Common", "LangFileName", FilePart(MultiLang->LangFileName));
    MultiLang->LangFileName = AppPath + "Language/" + FilePart(language);
    LinkStatus.SetSimulate(IniFile->ReadBool("Common", "Simulate", false));
    FilerLibrary->SetFileName(IniFile->ReadString("Common", "FilerDllFileName", ""));
    LinkLibrary->SetFileName(IniFile->ReadString("Common", "HLFileName", ""));

    // Numbers from the file are held to what the settings dialog allows; anything else
    // is the default, never a value the program cannot work with.
    const TAppSettings defaults;
    AppSettings.UpdateStatusInterval = static_cast<std::uint32_t>(IniFile->ReadIntegerInRange(
        "Settings", "UpdateStatusInterval", static_cast<int>(defaults.UpdateStatusInterval), 100, 10000));
    AppSettings.UpdateReceivedDataInterval = static_cast<std::uint32_t>(IniFile->ReadIntegerInRange(
        "Settings", "UpdateReceivedDataInterval", static_cast<int>(defaults.UpdateReceivedDataInterval), 100, 10000));
    AppSettings.ADCDataAccuracy = static_cast<std::uint8_t>(
        IniFile->ReadIntegerInRange("Settings", "ADCDataAccuracy", defaults.ADCDataAccuracy, 0, 3));
    // The watchdog's silence bound: positive and at most an hour.
    ResponseTimeout = IniFile->ReadIntegerInRange("Settings", "DeviceResponseMaxTimeInterval", 3000, 1, 3600000);
    FStoredKeys.Take(*IniFile, [this] { WriteSettings(); });
}

void TFMain::SaveSettings()
{
    // As the tool windows do: what another program on the folder stored meanwhile stays
    // unless this program changed it.
    if (IniFile) FStoredKeys.WriteChanged(*IniFile, [this] { WriteSettings(); });
}

void TFMain::WriteSettings()
{
    // The file name only, as it is read: the folder is always the program's Language folder,
    // so a program folder moved elsewhere keeps its language.
    IniFile->WriteString("Common", "LangFileName", FilePart(MultiLang->LangFileName));
    IniFile->WriteInteger("Settings", "UpdateStatusInterval", static_cast<int>(AppSettings.UpdateStatusInterval));
    IniFile->WriteInteger("Settings", "UpdateReceivedDataInterval",
                          static_cast<int>(AppSettings.UpdateReceivedDataInterval));
    IniFile->WriteInteger("Settings", "ADCDataAccuracy", AppSettings.ADCDataAccuracy);
}

void TFMain::BindFiler()
{
    if (FilerLibrary->GetLoaded())
        if (auto get = reinterpret_cast<TGetSXFiler>(GetProcAddress(FilerLibrary->Handle, GetSXFilerExportName)))
            Filer = get();
    if (!Filer)
        Application->MessageBox(
            GetResString("Error of loading filer", "Error of loading filer") + " " + FilerLibrary->FileName,
            Application->Title, MB_OK | MB_ICONWARNING);
}

void TFMain::BindLink()
{
    if (LinkLibrary->GetLoaded())
        if (auto create =
                reinterpret_cast<TCreateHardwareLinkFunc>(GetProcAddress(LinkLibrary->Handle, CreateHardwareLinkName)))
            HlProvider.Link = create();
    IHardwareLink* link = HlProvider.Link;
    if (!link) {
        Application->MessageBox(GetResString("Error of loading hardware library", "Error of loading hardware library") +
                                    " " + LinkLibrary->FileName,
                                Application->Title, MB_OK | MB_ICONERROR);
        return;
    }
    link->SetNotifyTarget(Handle(), WM_LINKNOTIFY);
    link->SetSettingsFile(0, SettingsFileName.c_str());
    link->LoadSettings();
    // A failed connection shows at the next status tick; nothing is said here.
    try {
        link->Connect();
    } catch (...) {
    }
}

void TFMain::ReleaseLink()
{
    if (!HlProvider.Link || !LinkLibrary || !LinkLibrary->GetLoaded()) return;
    if (auto destroy =
            reinterpret_cast<TDestroyHardwareLinkFunc>(GetProcAddress(LinkLibrary->Handle, DestroyHardwareLinkName))) {
        IHardwareLink* link = HlProvider.Link;
        HlProvider.Link = nullptr;
        destroy(link);
    } else {
        // A library that cannot take its object back stays loaded with it.
        (void)LinkLibrary.release();
    }
}

void TFMain::FormShow(TObject*) { UpdateDockPanel(); }

void TFMain::FormDestroy(TObject*)
{
    if (IHardwareLink* link = HlProvider.Link) {
        link->SaveSettings();
        link->Disconnect();
    }
    SaveSettings();
    DoneCommon();
}

// ---------------------------------------------------------------------------------------
// Language

namespace {
const char* const UntranslatedMenuText =
    "The language file %s gives no text for %d menu items: they keep their captions.";
}  // namespace

void TFMain::ApplyLanguage()
{
    if (!IsExistingFile(MultiLang->LangFileName)) return;
    int untranslated = 0;
    ApplyMenuLanguage(MainMenu->Items(), untranslated);
    // A file that names menu items with no text is damaged: the operator hears of it once
    // for that file, not at every item, window or switch back to it.
    const std::string& file = MultiLang->LangFileName;
    if (untranslated > 0 &&
        std::find(ToldLanguageFiles.begin(), ToldLanguageFiles.end(), file) == ToldLanguageFiles.end()) {
        ToldLanguageFiles.push_back(file);
        MessageDlg(
            ReplaceFirst(ReplaceFirst(GetResString(UntranslatedMenuText, UntranslatedMenuText), "%s", FilePart(file)),
                         "%d", std::to_string(untranslated)),
            mtWarning, mbOK);
    }
    for (int i = 0; i < ActionList->ActionCount(); ++i) {
        TAction* action = ActionList->Actions(i);
        std::string hint;
        MultiLang->GetLangItem("ActionHint", action->Name.c_str(), &hint);
        action->SetHint(hint);
    }
    if (ResourceStrings) MultiLang->GetLangItems("Resource", ResourceStrings);
}

void TFMain::ApplyMenuLanguage(TMenuItem* Item, int& Untranslated)
{
    for (int i = 0; i < Item->Count(); ++i) {
        TMenuItem* sub = Item->Items(i);
        std::string caption = sub->GetCaption();
        MultiLang->GetLangItem("Menu", sub->Name.c_str(), &caption);
        // As in the windows' own sections, an empty text keeps the caption.
        if (caption.empty() && !sub->GetCaption().empty()) {
            caption = sub->GetCaption();
            ++Untranslated;
        }
        // An item's action carries the translation: its tool button reads the same text
        // as the menu, in every language the operator switches to.
        if (TAction* action = sub->GetAction())
            action->SetCaption(caption);
        else
            sub->SetCaption(caption);
        if (sub->Count() > 0) ApplyMenuLanguage(sub, Untranslated);
    }
}

void TFMain::ChangeLanguage(const std::string& Path)
{
    MultiLang->LangFileName = Path;
    ApplyLanguage();
    for (const TWindowPattern& kind : WindowPatterns())
        if (kind.TranslatesOnLanguageChange)
            if (TToolWindow* window = TToolWindow::Find(kind.Kind)) {
                window->ApplyLanguage();
                // A longer translation gets its room now, not at the window's next show.
                if (window->GetVisible()) window->FitToTexts();
            }
}

// ---------------------------------------------------------------------------------------
// Dock area

void TFMain::ShowDockPanel() { pnlDock->SetVisible(true); }

void TFMain::UpdateDockPanel()
{
    pnlDock->SetVisible(pgcDock->PageCount() > 0);
    splDock->SetVisible(pnlDock->GetVisible());
    if (!pnlDock->GetVisible()) return;
    UpdateDockCaption();
    FitDockToActivePage();
}

void TFMain::FitDockToActivePage()
{
    TTabSheet* page = pgcDock->GetActivePage();
    TForm* form = page ? page->DockedForm() : nullptr;
    const int needed = std::max(DockAreaWidth, form ? ContentWidth(form) + pgcDock->TabsExtent() : 0);
    if (pnlDock->GetWidth() == needed) return;
    pnlDock->SetWidth(needed);
    AlignControls();
}

void TFMain::UpdateDockCaption()
{
    TTabSheet* page = pgcDock->GetActivePage();
    if (!page) return;
    TForm* first = page->DockedForm();
    pnlTabCaption->SetCaption(first && !first->GetCaption().empty() ? first->GetCaption() : page->GetCaption());
}

void TFMain::ActivateDockPage(const std::string& Caption)
{
    for (int i = 0; i < pgcDock->PageCount(); ++i)
        if (pgcDock->Pages(i)->GetCaption() == Caption) pgcDock->SetActivePageIndex(i);
}

bool TFMain::DockAreaAccepts(TForm* Client) const
{
    auto* window = dynamic_cast<TToolWindow*>(Client);
    return window && window->Pattern().DragsIntoDockArea;
}

bool TFMain::ControlBarAccepts(TForm* Client) const { return !DockAreaAccepts(Client); }

// ---------------------------------------------------------------------------------------
// Actions

void TFMain::ViewDockable(TToolWindowKind Kind)
{
    TToolWindow* window = TToolWindow::Find(Kind);
    if (!window) return;
    if (window->HostDockSite() != pgcDock) {
        BringForwardOrShow(window);
        return;
    }
    // A docked window closed on its page comes back on it: shown, its page in front.
    if (!window->GetVisible()) {
        window->Show();
        UpdateDockPanel();
    }
    ActivateDockPage(window->GetCaption());
}

void TFMain::AFileOpenExecute(TObject*)
{
    if (auto* setup = FindRole<IRegisterWindow>(TToolWindowKind::ExpSetup)) setup->RunRegisterInsert();
}

void TFMain::AFileSaveExecute(TObject*)
{
    if (TForm* child = ActiveMDIChild()) SendMessage(child->Handle(), WM_SAVE, 0, 0);
}

void TFMain::AFileExitExecute(TObject*) { Close(); }

void TFMain::AViewExperimentalSetupExecute(TObject*)
{
    if (TToolWindow* window = TToolWindow::Find(TToolWindowKind::ExpSetup)) BringForwardOrShow(window);
}

void TFMain::AViewCalibrateExecute(TObject*)
{
    if (TToolWindow* window = TToolWindow::Find(TToolWindowKind::Calibration)) BringForwardOrShow(window);
}

void TFMain::actViewDepositionFBExecute(TObject*)
{
    if (TToolWindow* window = TToolWindow::Find(TToolWindowKind::DepositionFB)) BringForwardOrShow(window);
}

void TFMain::AViewScriptCtrlExecute(TObject*)
{
    if (TToolWindow* window = TToolWindow::Find(TToolWindowKind::Script)) BringForwardOrShow(window);
}

void TFMain::actViewLBLExecute(TObject*)
{
    if (TToolWindow* window = TToolWindow::Find(TToolWindowKind::Lbl)) BringForwardOrShow(window);
}

void TFMain::AHrdwSetupExecute(TObject*)
{
    IHardwareLink* link = HlProvider.Link;
    if (!link) return;
    const bool wasConnected = link->IsConnected();
    link->SendCommand("ShowSetup", nullptr, 0);
    // A setting changed while connected is applied at once: the port opened again, or,
    // when it cannot open, the link disconnected, which the status says now and a
    // running process meets as a lost line.
    const bool connected = link->IsConnected();
    ShowLinkState(connected);
    if (wasConnected && !connected && ProcessKind != pkNone) EndRunsOnLostLine();
    if (connected) {
        UpdateResponseTick();
        LinkCameUp();
    }
}

void TFMain::AShowBufferExecute(TObject*)
{
    if (HlProvider.Link) HlProvider.Link->SendCommand("ShowBuffer", nullptr, 0);
}

void TFMain::AConnectExecute(TObject*)
{
    IHardwareLink* link = HlProvider.Link;
    if (!link) return;
    // A reconnect under way goes on as it is: its set-up lines go out once.
    if (LinkStatus.Reconnecting() && link->IsConnected()) {
        ShowLinkState(true);
        return;
    }
    // A connect on a port already open to a silent instrument.
    ConnectLink(link->IsConnected() && InstrumentSilent());
}

void TFMain::ConnectLink(bool InSilence)
{
    // The runs a Disconnect cut end before the line is open again: nothing after it is theirs.
    EndRunsOnDisconnect();
    IHardwareLink* link = HlProvider.Link;
    LinkStatus.SetReconnecting(false);
    FSetUpAwaitsReport = false;
    link->Connect();
    const bool connected = link->IsConnected();
    // Into a silence, the set-up lines wait for the instrument's next report; when it
    // stays silent for the watchdog's bound from now on (an instrument that waits to be
    // spoken to, or one still frozen) they go out then, and wait for its answer however
    // long it stays silent (UpdateProcessTimerTimer).
    LinkStatus.SetReconnecting(connected && InSilence);
    FSetUpAwaitsReport = LinkStatus.Reconnecting();
    if (connected) UpdateResponseTick();
    if (!LinkStatus.Reconnecting()) AInitExecute(this);
    ShowLinkState(connected);
    if (connected && !LinkStatus.Reconnecting()) LinkCameUp();
}

void TFMain::InstrumentSpoke()
{
    const bool silent = LinkStatus.Silent();
    UpdateResponseTick();
    // The silence is over: the panel says so at once.
    if (silent && !LinkStatus.Reconnecting()) ShowLinkState(HlProvider.LinkConnected());
    if (!LinkStatus.Reconnecting()) return;
    LinkStatus.SetReconnecting(false);
    const bool setUp = std::exchange(FSetUpAwaitsReport, false);
    ShowLinkState(HlProvider.Link && HlProvider.Link->IsConnected());
    // Sent after this report's handling, not inside it.
    PostMessage(Handle(), WM_LINKHEARD, setUp ? 1 : 0, 0);
}

void TFMain::WMLinkHeard(bool SendSetUp)
{
    IHardwareLink* link = HlProvider.Link;
    if (FClosing || !link || !link->IsConnected()) return;
    if (SendSetUp) AInitExecute(this);
    LinkCameUp();
}

void TFMain::SendSetUpIntoSilence()
{
    FSetUpAwaitsReport = false;
    IHardwareLink* link = HlProvider.Link;
    if (!link || !link->IsConnected()) return;
    // Unanswered for the link's attempts, the first line waits on: a frozen instrument
    // reads it when it comes back, and its silence stays a silence, not a lost line.
    link->SendCommand(HlAwaitAnswerLine, nullptr, 0);
    AInitExecute(this);
}

bool TFMain::InstrumentSilent() const
{
    return static_cast<DWORD>(GetTickCount() - LastResponseTick) > static_cast<DWORD>(ResponseTimeout);
}

void TFMain::ADisconnectExecute(TObject*)
{
    // A run under way ends at the operator's Disconnect: nothing the instrument sends
    // once the line is closed ever reaches the program (a port drops what waits in it when
    // it opens again), so a run that went on after a Connect would hold a gap nobody sees.
    // A simulated run uses no line and goes on.
    const bool endsRuns = ProcessKind != pkNone && !LinkStatus.Simulating();
    // The runs end at the Disconnect, once the reports that came before it (still on their
    // way to their windows) are rows; what comes after it is not theirs, the instrument's
    // answer to the stop below included, which must not pass for the run's own end.
    FDisconnectEndsRuns = endsRuns;
    const bool posted = endsRuns && PostMessage(Handle(), WM_DISCONNECTEDRUNS, 0, 0);
    // The instrument does not go on with a run nobody records: one that answers stops its
    // process and drives before the line closes, as at Stop; a silent one is stopped when
    // it is connected again (LinkCameUp).
    if (endsRuns) FDisconnectStopHeard = StopProcessBeforeDisconnect();
    DisconnectLink();
    if (endsRuns && !posted) EndRunsOnDisconnect();
}

void TFMain::DisconnectLink()
{
    LinkStatus.SetReconnecting(false);
    FSetUpAwaitsReport = false;
    if (IHardwareLink* link = HlProvider.Link) link->Disconnect();
    ShowLinkState(false);
}

bool TFMain::StopProcessBeforeDisconnect()
{
    IHardwareLink* link = HlProvider.Link;
    // A silent instrument would not hear it now.
    if (!link || !link->IsConnected() || LinkStatus.Reconnecting() || InstrumentSilent()) return false;
    HlProvider.StopInstrument();
    // The link sends its lines in their order, each once the instrument confirmed the one
    // before: the reply to a query behind them says it took the stop.
    std::string name;
    HlProvider.GetDeviceName(name);
    return !name.empty();
}

void TFMain::EndRunsOnDisconnect()
{
    if (!std::exchange(FDisconnectEndsRuns, false)) return;
    for (const TWindowPattern& kind : WindowPatterns())
        if (auto* window = FindRole<IProcessWindow>(kind.Kind)) window->LinkDisconnected();
    // A process whose run no window holds ends here.
    if (ProcessKind != pkNone) {
        SetProcess(pkNone);
        PostShowMessage(DisconnectedRunText, mtWarning);
    }
    // The runs ended with the line closed (a connect ends them first), so the instrument
    // is stopped when it comes up again, unless it confirmed the stop before it closed.
    if (FDisconnectStopHeard) FRunEndedUnheard = false;
}

void TFMain::ShowLinkState(bool Connected)
{
    if (FStatus) FStatus->ShowConnected(Connected);
    // The link's one state; under Simulate the reports the program shows are invented,
    // whatever the port does.
    StatusBar->Panels(0)->SetText(LinkStateText(LinkStatus.State()));
    // Simulated reports stand for the instrument whatever the link does.
    if (!Connected && !LinkStatus.Simulating()) SetReadingsLive(false);
}

void TFMain::LinkCameUp()
{
    if (!FRunEndedUnheard) return;
    FRunEndedUnheard = false;
    // Nothing records a run the program has given up, and drives left to run unwatched
    // can ruin the film or the substrate: the instrument's process and every drive stop.
    HlProvider.StopInstrument();
    MessageDlg(DrivesStoppedAtConnectText, mtInformation, mbOK);
}

void TFMain::AInitExecute(TObject*)
{
    IHardwareLink* link = HlProvider.Link;
    if (!link || !link->IsConnected()) return;
    HlProvider.SetInputFlowInterval(CalibrateParam.InputFlowInterval);
    HlProvider.SetCLBCoeff(CalibrateParam.ballance.GetDeviceRecord());
}

void TFMain::actHelpExecute(TObject*) { ShowHelp(); }

namespace {

// A dialog that exists only while it is shown.
template <class TDialog>
void ShowModalDialog()
{
    TDialog* dialog = CreateForm<TDialog>(nullptr);
    try {
        dialog->ShowModal();
    } catch (...) {
        FreeForm(dialog);
        throw;
    }
    FreeForm(dialog);
}

}  // namespace

void TFMain::AFileSettingsExecute(TObject*) { ShowModalDialog<TFSettings>(); }
void TFMain::AHelpDeviceInfoExecute(TObject*) { ShowModalDialog<TFDeviceInfo>(); }
void TFMain::AHelpAboutExecute(TObject*) { ShowModalDialog<TFAbout>(); }

void TFMain::WindowMenuClick(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item) return;
    switch (item->Tag) {
    case wmCascade:
        Cascade();
        break;
    case wmTileHorizontal:
        TileMode = tbHorizontal;
        Tile();
        break;
    case wmTileVertical:
        TileMode = tbVertical;
        Tile();
        break;
    case wmArrangeAll:
        ArrangeIcons();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Timers

void TFMain::MemCleanTimerTimer(TObject*) { UseDataSetManager.Collect(); }

void TFMain::UpdateProcessTimerTimer(TObject*)
{
    IHardwareLink* link = HlProvider.Link;
    FConnected = link && link->IsConnected();
    if (!FConnected) {
        LinkStatus.SetReconnecting(false);
        FSetUpAwaitsReport = false;
    }
    // A reconnect's set-up lines that waited the watchdog's bound for a report.
    if (FConnected && FSetUpAwaitsReport && InstrumentSilent()) SendSetUpIntoSilence();
    // One question per silence: a report clears the mark, and a question still open or
    // on its way is never doubled, nor asked while a reconnect is under way.
    if (FConnected && !LinkStatus.Reconnecting() && !LinkStatus.Silent() && !FReconnectQuestionOpen &&
        InstrumentSilent()) {
        // A silence is no lost line: the port is open, and the instrument may well go on
        // with the run it was given while its reports pause. The run and the link stay as
        // they are whatever the answer, and its rows are recorded as soon as reports come
        // again; only the readings shown are no longer the present ones.
        SetReadingsLive(false);
        // Until the instrument reports again the link is silent: a press is refused.
        LinkStatus.SetSilent(true);
        FReconnectQuestionOpen = true;
        // Asked from the message queue: a box opened inside this tick would hold this timer
        // (a timer's tick never comes again while its handler runs), and with it the
        // process panel and the status window, for as long as the question is open.
        if (!PostMessage(Handle(), WM_ASKRECONNECT, 0, 0)) FReconnectQuestionOpen = false;
    }
    ShowLinkState(FConnected);

    if (ProcessNamesChanged) {
        std::string text = GetResString("Process", "Process") + ": ";
        for (int i = 0; i < ProcessNames->Count();) {
            if ((*ProcessNames)[i].empty()) {
                ProcessNames->Delete(i);
                continue;
            }
            text += (*ProcessNames)[i] + "; ";
            ++i;
        }
        if (ProcessNames->Count() == 0) text += GetResString("None", "None");
        StatusBar->Panels(ProcessPanel)->SetText(text);
        if (FStatus) FStatus->SetProcessList(*ProcessNames);
        ProcessNamesChanged = false;
    }
}

void TFMain::AskReconnect()
{
    // The silence may have ended, or the link gone, since the tick that found it.
    IHardwareLink* link = HlProvider.Link;
    if (FClosing || !link || !link->IsConnected() || !InstrumentSilent()) {
        FReconnectQuestionOpen = false;
        return;
    }
    int answer = IDNO;
    try {
        answer = Application->MessageBox("Device not responding! Do you want to reconnect?", Application->Title,
                                         MB_YESNO | MB_ICONWARNING);
    } catch (...) {
        FReconnectQuestionOpen = false;
        throw;
    }
    FReconnectQuestionOpen = false;
    // The reports may have come back while the box was open: the instrument is talking
    // on the port, and closing it would lose what is on its way. Only a silence that still
    // lasts, or a link that went down meanwhile, is reconnected.
    if (answer != IDYES || FClosing) return;
    if (link->IsConnected() && !InstrumentSilent()) return;
    Reconnect();
}

void TFMain::Reconnect()
{
    IHardwareLink* link = HlProvider.Link;
    if (!link) return;
    // Yes while the instrument is still silent: the port opens again at once, and its
    // set-up lines wait for the instrument's next report or the watchdog's bound, then
    // wait for its answer: its silence never counts as a lost line. The run goes on when
    // the reports come back.
    const bool silent = InstrumentSilent();
    link->Disconnect();
    SetReadingsLive(false);
    std::exception_ptr failure;
    try {
        ConnectLink(silent);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a port that does not open again ends a run under way: as failed, rows saved,
    // before the port's own error is shown.
    if (!link->IsConnected() && ProcessKind != pkNone) EndRunsOnLostLine();
    if (failure) Application->HandleException(failure);
}

// ---------------------------------------------------------------------------------------
// Notifications of the device link

TDeviceState DeviceState{};

bool PostShowMessage(const std::string& Text, TMsgDlgType Type)
{
    if (!FMain) return false;
    return PostMessageCopyFirst(FMain->Handle(), WM_SHOWMESSAGE, Text.c_str(), Text.size() + 1,
                                static_cast<LPARAM>(Type));
}

bool PostPressRefusals() { return FMain && PostMessage(FMain->Handle(), WM_PRESSREFUSALS, 0, 0); }

TProcessKind RunningProcess() { return FMain ? FMain->ProcessKind : pkNone; }

bool SimulatesInstrument() { return LinkStatus.Simulating(); }

void SetProcess(TProcessKind Kind)
{
    if (FMain) FMain->SetProcess(Kind);
}

void SetProcessText(const std::string& Text)
{
    if (FMain) FMain->SetProcessText(Text);
}

void SetProcessList(const TStringList* List)
{
    if (FMain) FMain->SetProcessList(List);
}

void HideViewAction(TToolWindowKind Kind)
{
    if (TAction* view = FMain ? FMain->ViewAction(Kind) : nullptr) view->SetVisible(false);
}

TDockSite* MainDockArea() { return FMain ? FMain->pgcDock : nullptr; }

std::optional<bool> MainReadingsLive()
{
    if (!FMain) return std::nullopt;
    return FMain->ReadingsLive();
}

void ShowMainDockPanel()
{
    if (FMain) FMain->ShowDockPanel();
}

void UpdateMainDockPanel()
{
    if (FMain) FMain->UpdateDockPanel();
}

void ActivateMainDockPage(const std::string& Caption)
{
    if (FMain) FMain->ActivateDockPage(Caption);
}

std::string ConnectCommandPath()
{
    // The captions as the operator reads them: a translation's, without the accelerator's "&".
    const auto shown = [](std::string Caption) {
        Caption.erase(std::remove(Caption.begin(), Caption.end(), '&'), Caption.end());
        return Caption;
    };
    const TMenuItem* item = FMain ? FMain->MainMenu->FindItem("MIDeviceConnect") : nullptr;
    const TMenuItem* menu = item ? item->GetParentItem() : nullptr;
    if (!item || !menu || item->GetCaption().empty()) return "Device > Connect";
    return shown(menu->GetCaption()) + " > " + shown(item->GetCaption());
}

void ChangeMainLanguage(const std::string& Path)
{
    if (FMain) FMain->ChangeLanguage(Path);
}

void SetScriptNoticeWindow(TForm* Window)
{
    if (FMain) FMain->ScriptWindow = Window;
}

void ReleaseScriptNoticeWindow(TForm* Window)
{
    if (FMain && FMain->ScriptWindow == Window) FMain->ScriptWindow = nullptr;
}

namespace {

bool IsDataPoint(WPARAM Code)
{
    switch (Code) {
    case hlnIsothermPoint:
    case hlnDepositionPoint:
    case hlnTapePoint:
    case hlnRollPoint:
    case hlnDiskPoint:
    case hlnCylPoint:
    case hlnTdarPoint:
    case hlnFilmPrepPoint:
        return true;
    default:
        return false;
    }
}

// The link's conversion questions that no calibration unit's bounded conversion answers
// (zel/core/Clb_bound): the script's value in user units to a device value. The cell
// conversions are asked only for a cell that passed the cell check, a whole number.
using TConversion = double (*)(double Value);
TCalibrateParam& Clb() { return CalibrateParam; }

const struct {
    THlNotifyCode Code;
    TConversion Convert;
} Conversions[] = {
    {hlnConvCellToRotator,
     [](double V) {
         int cellInRing = 0;
         const int ring = Clb().revolver.CellToRing(DoubleToInt32(V), &cellInRing);
         return static_cast<double>(Clb().dipperRotator.GetRingPos(ring));
     }},
    {hlnConvCellToRevolver, [](double V) { return Clb().revolver.CellPosition(DoubleToInt32(V)); }},
};

bool IsConversion(WPARAM Code) { return Code >= hlnConvFBSensetivity && Code <= hlnConvPumpSpeed; }

// The cell conversions also tell the link the angle of the position they answer, for the
// seconds a dry run counts for the turn (hwzel.h).
double CellTargetAngle(WPARAM Code, std::int32_t Position)
{
    if (Code == hlnConvCellToRotator) return Clb().dipperRotator.HwToSh(Position);
    return Clb().revolver.HwToSh(Position);
}

bool IsScriptNotice(WPARAM Code) { return Code >= 100 && Code <= 199; }

}  // namespace

void TFMain::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_LINKNOTIFY:
        WMLinkNotify(Message);
        break;
    case WM_SHOWMESSAGE:
        WMShowMessage(Message);
        break;
    case WM_ASKRECONNECT:
        AskReconnect();
        break;
    case WM_LINKHEARD:
        WMLinkHeard(Message.WParam != 0);
        break;
    case WM_PRESSREFUSALS:
        TellPressRefusals();
        break;
    case WM_DISCONNECTEDRUNS:
        EndRunsOnDisconnect();
        break;
    default:
        TForm::WndProc(Message);
        break;
    }
}

void TFMain::WMLinkNotify(TMessage& Message)
{
    if (FClosing && !IsConversion(Message.WParam)) {
        Message.Result = 0;
        return;
    }
    if (!IsScriptNotice(Message.WParam)) {
        Message.Result = OnLinkNotify(Message.WParam, Message.LParam);
        return;
    }
    // Without a registered script window the notice is dropped, so a cycle question is
    // answered 0 and the cycle ends.
    Message.Result =
        ScriptWindow ? SendMessage(ScriptWindow->Handle(), WM_LINKNOTIFY, Message.WParam, Message.LParam) : 0;
}

void TFMain::WMShowMessage(TMessage& Message)
{
    const char* text = reinterpret_cast<const char*>(Message.WParam);
    // A type outside the four boxes is told as information, never read as an enumerator.
    const LPARAM type = Message.LParam;
    const TMsgDlgType shown =
        type >= mtWarning && type <= mtConfirmation ? static_cast<TMsgDlgType>(type) : mtInformation;
    // The posted text is the language file's key; a text it does not list is shown as it is.
    MessageDlg(text ? GetResString(text, text) : "", shown, mbOK);
}

LRESULT TFMain::OnLinkNotify(WPARAM Code, LPARAM Payload)
{
    switch (Code) {
    case hlnErrorText:
    case hlnTypeMismatch:
        ShowLinkError(Payload);
        return 1;
    case hlnRecordsLost:
        // Only the window whose run lacks them acts on it.
        for (const TWindowPattern& kind : WindowPatterns())
            if (auto* window = FindRole<IProcessWindow>(kind.Kind)) window->RecordsLost(NoticeNumber(Payload));
        return 1;
    case hlnDeviceState:
    case hlnDeviceStateChanged:
        if (const TDeviceState* state = NoticeRecord<TDeviceState>(Payload); state && state != &DeviceState)
            DeviceState = *state;
        // A report still queued when the link went down is kept as the last known state,
        // not shown as a present one.
        if (!FReadingsLive && (LinkStatus.Simulating() || !HlProvider.Link || HlProvider.Link->IsConnected()))
            SetReadingsLive(true);
        else
            UpdateStatus();
        if (Code == hlnDeviceState) NoticeDispatcher().Dispatch(Code, Payload, ProcessKind);
        InstrumentSpoke();
        return 1;
    default:
        break;
    }
    if (IsConversion(Code)) {
        auto* value = reinterpret_cast<double*>(Payload);
        if (!value) return 0;
        // One bounded conversion per calibration unit: a value outside the unit's range
        // or the drive's travel is refused, never cut into a count the drive would run to.
        if (std::int32_t device = 0; ClbHasConversion(static_cast<std::uint32_t>(Code))) {
            if (TClbRefusal refusal; !ClbToDevice(static_cast<std::uint32_t>(Code), *value, device, &refusal)) {
                // The script's box tells the range the line's value missed.
                THlProvider::KeepRefusalReason("The " + refusal.Quantity + " takes " + refusal.Allowed + ".");
                return HlConversionRefused;
            }
            // A speed goes back as the speed its code gives, for the dry run's seconds.
            ClbValueOfDevice(static_cast<std::uint32_t>(Code), device, *value);
            return device;
        }
        // A cell is checked as the line wrote it: 2.5 or -0.5 is no cell, and cutting it
        // first would turn to cell 2 or to the trough.
        const bool cell = Code == hlnConvCellToRotator || Code == hlnConvCellToRevolver;
        // A script's line is told in the script's one box, which ends it; any other line
        // in a box of its own.
        if (cell && THlProvider::CellMoveRefused(*value, ScriptWindow == nullptr)) return HlConversionRefused;
        for (const auto& conversion : Conversions) {
            if (conversion.Code != Code) continue;
            const std::int32_t answer = DoubleToInt32(conversion.Convert(*value));
            if (cell) *value = CellTargetAngle(Code, answer);
            return answer;
        }
        return 0;
    }
    // A move to a pressure outside any run (a line the operator sent) that ended with the
    // barriers at an end of their travel short of it: no run window tells it, so this one
    // does. A run's own end says it when a run held the process.
    const bool moveNotReached = Code == hlnDrivesStopped &&
                                static_cast<std::uint32_t>(Payload) == DrivesStoppedOutOfReach && ProcessKind == pkNone;
    const bool routed = NoticeDispatcher().Dispatch(Code, Payload, ProcessKind);
    if (moveNotReached)
        MessageDlg("Target not reached: the barriers reached the end of their travel before the pressure.", mtWarning,
                   mbOK);
    // The main window's own part of a notice, after the windows had theirs.
    static const struct {
        THlNotifyCode Code;
        void (TFMain::*Call)(LPARAM Payload);
    } MainWindowNotices[] = {
        {hlnDrivesStopped, &TFMain::ShowDipperOutOfRange},
        {hlnRollLimitSwitch, &TFMain::ShowRollLimitSwitch},
    };
    for (const auto& notice : MainWindowNotices)
        if (notice.Code == Code) (this->*notice.Call)(Payload);
    if (IsDataPoint(Code)) InstrumentSpoke();
    return routed ? 1 : 0;
}

void TFMain::ShowLinkError(LPARAM Payload)
{
    const char* text = reinterpret_cast<const char*>(Payload);
    // Only a port that failed or a packet never confirmed is a lost line. The runs end
    // before the box: its loop lets later notices through, and a script's end notice
    // must not find its run still going and call it completed. Any other text is a
    // line's own fault: told, and the link and the runs stay.
    if (IsLostLineText(text)) EndRunsOnLostLine();
    // The link's own words, shown as they come.
    MessageDlg(text ? text : "", mtError, mbOK);
}

void TFMain::EndRunsOnLostLine()
{
    DisconnectLink();
    // Without the link no run can go on: the one under way ends as failed. A run the
    // simulation plays takes nothing from the line and goes on to its end; the lost line
    // is told all the same, by the link's own words and the panel.
    if (ProcessKind == pkNone || LinkStatus.Simulating()) return;
    for (const TWindowPattern& kind : WindowPatterns())
        if (auto* window = FindRole<IProcessWindow>(kind.Kind)) window->LinkLost();
    // A process whose run no window holds ends here.
    if (ProcessKind == pkNone) return;
    SetProcess(pkNone);
    PostShowMessage(LostLineFailureText, mtError);
}

void TFMain::ShowDipperOutOfRange(LPARAM Payload)
{
    if (Payload == 1) MessageDlg("Dipper out of range", mtWarning, mbOK);
}

void TFMain::ShowRollLimitSwitch(LPARAM)
{
    Application->MessageBox("Limit switch activated. Process Roll Deposition was stoped", Application->Title,
                            MB_OK | MB_ICONINFORMATION);
}

void TFMain::UpdateResponseTick()
{
    LastResponseTick = GetTickCount();
    LinkStatus.SetSilent(false);
}

// ---------------------------------------------------------------------------------------
// Status bar and the reading windows

namespace {

// One reading of the status bar in its printf format (one "%...f" conversion). The
// status bar rounds as printf does, from the exact binary value (0.15 mm shows as 0.1,
// an exact 0.25 as 0.2), unlike the status window's fixed-notation texts; only the
// decimal point becomes the process decimal separator.
std::string StatusReading(const char* Format, double Value)
{
    char text[64];
    std::snprintf(text, sizeof text, Format, Value);
    std::string result = text;
    std::replace(result.begin(), result.end(), '.', GetDecimalSeparator());
    return result;
}

// The status bar's reading texts, in panel order.
std::vector<std::string> DeviceStateReadings(const TDeviceState& State)
{
    TCalibrateParam& clb = CalibrateParam;
    std::vector<std::string> texts;
    if (DeviceType != dtLbl) {
        texts.push_back("SP: " + PressureText(State.balance) + " mN/m");
        texts.push_back(StatusReading("BPos: %.1f mm", clb.barrier1.HwToSh(BarrierPositionSum(State))));
        texts.push_back(
            StatusReading("Square: %.1f cm2", clb.surface.PositionToArea(State.barrier1Pos, State.barrier2Pos)));
    }
    texts.push_back(StatusReading("DPos: %.1f mm", clb.dipper.HwToSh(State.dipperPos)));
    if (DeviceType != dtTrough) {
        texts.push_back(StatusReading("DRot: %.0f", clb.dipperRotator.HwToSh(State.dipperRotatorPos)));
        texts.push_back(StatusReading("Rev: %.0f", RevolverAngleOfState(State)));
        const int cell = CellOfState(State);
        texts.push_back(cell < 0 ? std::string("Cell: Unk") : "Cell: " + std::to_string(cell));
    }
    return texts;
}

}  // namespace

void TFMain::UpdateStatus()
{
    const DWORD now = GetTickCount();
    if (static_cast<DWORD>(now - FLastStatusTick) < AppSettings.UpdateStatusInterval) return;
    FLastStatusTick = now;
    if (FReadingsLive) ShowReadings();
}

void TFMain::SetReadingsLive(bool Live)
{
    if (FReadingsLive == Live) return;
    FReadingsLive = Live;
    // Shown at once, whenever the last refresh was: the first report after a connection,
    // and the blanks when the readings stop being live.
    FLastStatusTick = GetTickCount();
    ShowReadings();
}

void TFMain::ShowReadings()
{
    // Panel 5 is the process panel; the readings take the others in order.
    static const int ReadingPanels[] = {1, 2, 3, 4, 6, 7, 8};
    const std::vector<std::string> texts =
        FReadingsLive ? DeviceStateReadings(DeviceState) : std::vector<std::string>(std::size(ReadingPanels));
    for (size_t i = 0; i < texts.size() && i < std::size(ReadingPanels); ++i)
        if (ReadingPanels[i] < StatusBar->PanelCount()) StatusBar->Panels(ReadingPanels[i])->SetText(texts[i]);

    // Live readings refresh the windows that show; blanks go to every window, shown or
    // not, so none shows an old reading when it is shown again.
    auto show = [this](IReadingsWindow* Readings, const TToolWindow* Window) {
        if (!Readings) return;
        if (!FReadingsLive) {
            for (TControl* control : Readings->ReadingControls()) control->SetText("");
            Readings->ReadingsStopped();
        } else if (Window->GetVisible()) {
            Readings->RefreshIndicators();
        }
    };
    show(FStatus, FStatus);
    for (const TWindowPattern& kind : WindowPatterns()) {
        if (!kind.RefreshesReadings) continue;
        TToolWindow* window = TToolWindow::Find(kind.Kind);
        show(dynamic_cast<IReadingsWindow*>(window), window);
    }
}

// ---------------------------------------------------------------------------------------
// The running process

namespace {

// The process windows' START follows the running process as each kind declares.
void FollowProcess(const TWindowPattern& Kind, bool Idle)
{
    if (Kind.Start == TStartHandling::None) return;
    auto* window = FindRole<IProcessWindow>(Kind.Kind);
    if (!window) return;
    TControl* start = window->StartButton();
    switch (Kind.Start) {
    case TStartHandling::ShowStart:
        if (start) start->SetVisible(Idle);
        break;
    case TStartHandling::EnableStart:
        if (start) start->SetEnabled(Idle);
        break;
    case TStartHandling::ShowStartAndRunWhenIdle:
        if (start) start->SetVisible(Idle);
        if (Idle) window->EnableRun(true);
        break;
    case TStartHandling::EnableStartAndRun:
        if (start) start->SetEnabled(Idle);
        window->EnableRun(Idle);
        break;
    case TStartHandling::EnableRun:
        window->EnableRun(Idle);
        break;
    case TStartHandling::None:
        break;
    }
}

}  // namespace

void TFMain::SetProcess(TProcessKind Kind)
{
    const TProcessKind ended = ProcessKind;
    ProcessKind = Kind;
    const bool idle = Kind == pkNone;
    // With no process left the panel names none, whoever set the names last.
    if (idle) {
        ProcessNames->Clear();
        ProcessNamesChanged = true;
    }
    for (const TWindowPattern& kind : WindowPatterns()) FollowProcess(kind, idle);
    // A run ended while the link was down: its stop never reached the instrument.
    if (idle && ended != pkNone && !LinkStatus.Simulating() && HlProvider.Link && !HlProvider.Link->IsConnected())
        FRunEndedUnheard = true;
    if (idle && ended != pkNone) {
        for (const TWindowPattern& kind : WindowPatterns())
            if (auto* window = FindRole<IProcessWindow>(kind.Kind)) window->ProcessEnded(ended);
        // The process left the drives at its own speeds; a line that is down takes nothing,
        // and a simulated run never touched them.
        if (LinkStatus.State() == TLinkState::Connected)
            for (const TWindowPattern& kind : WindowPatterns())
                if (auto* window = FindRole<IManualSpeeds>(kind.Kind)) window->SendShownSpeeds();
    }
    const bool simulate = !idle && LinkStatus.Simulating();
    SimulateTimer->SetEnabled(simulate);
    if (simulate) Simulation->Start(Kind);
}

void TFMain::SetProcessList(const TStringList* List)
{
    if (!List) return;
    *ProcessNames = *List;
    ProcessNamesChanged = true;
}

void TFMain::SetProcessText(const std::string& Text)
{
    ProcessNames->Clear();
    ProcessNames->Add(Text);
    ProcessNamesChanged = true;
}

// ---------------------------------------------------------------------------------------
// Simulated device reports

void TFMain::SimulateTimerTimer(TObject*) { Simulation->Tick(ProcessKind, SimulateTimer->GetInterval()); }
