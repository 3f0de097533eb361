// TFMain: the program's main window. The frame of the child windows, with the menus, the
// tool bar, the actions, the status bar, the dock area on its right and the three timers;
// it binds the device link library and the data-set filer library, connects the link and
// runs the shut-down.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "hwzel/hwzel.h"
#include "platform/kvcls/kvcls.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/base/Strings.h"
#include "platform/ui/Timers.h"
#include "zel/core/Common.h"
#include "zel/core/Instrument.h"
#include "zel/core/Toolwindow.h"

class TSimulation;
namespace KVC {
class TKvMultiLang;
}

class TFMain : public TForm {
public:
    explicit TFMain(TComponent* Owner);
    ~TFMain() override;

    // Components, named as the window names them.
    TControlBar* ControlBar;
    TToolBar* ToolBar;
    TStatusBar* StatusBar;
    TPanel* pnlDock;
    TSplitter* splDock;  // widens and narrows the dock area
    TPanel* pnlTabCaption;
    TPageControl* pgcDock;
    KVC::TKvMultiLang* MultiLang;
    TActionList* ActionList;
    TMainMenu* MainMenu;
    TMenuItem* miWindow;
    TTimer* MemCleanTimer;
    TTimer* SimulateTimer;
    TTimer* UpdateProcessTimer;

    // Actions, in the list's order.
    TAction *AFileOpen, *AHelpAbout, *AFileSave, *AFileSettings, *AFileExit, *AViewExperimentalSetup,
        *AViewManualControl, *AViewCalibrate, *actViewDepositionFB, *AViewIsothermCtrl, *AViewDepositionCtrl,
        *AViewDippingCtrl, *AHrdwSetup, *AShowBuffer, *AConnect, *ADisconnect, *AHelpDeviceInfo, *AInit,
        *AViewScriptCtrl, *actViewRollDepositionCtrl, *actViewTapeDepositionCtrl, *actViewManualControl2,
        *actViewDiskDepositionCtrl, *actViewCylinderMembraneDepositionCtrl, *actViewTDARCtrl, *actHelp, *actViewLBL,
        *actViewEUD, *actViewFilmPreparation, *actViewPumpControl;

    // Data members.
    TProcessKind ProcessKind = pkNone;
    std::unique_ptr<TCustomDLL> FilerLibrary;
    std::unique_ptr<TCustomDLL> LinkLibrary;
    TForm* ScriptWindow = nullptr;
    std::unique_ptr<TStringList> ProcessNames;
    bool ProcessNamesChanged = false;
    DWORD LastResponseTick = 0;
    int ResponseTimeout = 3000;

    // Invents the device's reports while Simulate is set and a process runs.
    std::unique_ptr<TSimulation> Simulation;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void LoadSettings();
    void SaveSettings();

    // Language.
    void ApplyLanguage();
    // Translates the items under Item; counts the items the file names with no text (they
    // keep their captions).
    void ApplyMenuLanguage(TMenuItem* Item, int& Untranslated);
    // The language files already told to leave menu items without text.
    std::vector<std::string> ToldLanguageFiles;
    void ChangeLanguage(const std::string& Path);

    // Dock area.
    void ShowDockPanel();
    void UpdateDockPanel();
    void UpdateDockCaption();
    // The dock area as wide as the window on its active page needs, never narrower than
    // its design: a wide window widens it only while it is shown, and the child area
    // keeps the rest.
    void FitDockToActivePage();
    void ActivateDockPage(const std::string& Caption);
    // The site checks of the dock area and of the control bar for a window the operator
    // drags: each takes the windows the other refuses.
    bool DockAreaAccepts(TForm* Client) const;
    bool ControlBarAccepts(TForm* Client) const;

    // The view action of a window kind (null for windows without one).
    TAction* ViewAction(TToolWindowKind Kind) const;

    // Action handlers.
    void AFileOpenExecute(TObject* Sender);
    void AFileSaveExecute(TObject* Sender);
    void AFileExitExecute(TObject* Sender);
    void AViewExperimentalSetupExecute(TObject* Sender);
    void AViewCalibrateExecute(TObject* Sender);
    void actViewDepositionFBExecute(TObject* Sender);
    void AViewScriptCtrlExecute(TObject* Sender);
    void actViewLBLExecute(TObject* Sender);
    void AHrdwSetupExecute(TObject* Sender);
    void AShowBufferExecute(TObject* Sender);
    void AConnectExecute(TObject* Sender);
    void ADisconnectExecute(TObject* Sender);
    void AInitExecute(TObject* Sender);
    void actHelpExecute(TObject* Sender);
    void AFileSettingsExecute(TObject* Sender);
    void AHelpDeviceInfoExecute(TObject* Sender);
    void AHelpAboutExecute(TObject* Sender);
    void WindowMenuClick(TObject* Sender);
    // A view of a window that may be docked: brought forward on its dock page, or
    // brought to the front (shown) when it floats or sits in the control bar.
    void ViewDockable(TToolWindowKind Kind);

    // Timers.
    void MemCleanTimerTimer(TObject* Sender);
    void UpdateProcessTimerTimer(TObject* Sender);
    void SimulateTimerTimer(TObject* Sender);

    // The device's notifications and the running process.
    void WMLinkNotify(TMessage& Message);
    void WMShowMessage(TMessage& Message);
    // Routes one notification to the window that owns it; 1 for every routed code, the
    // device value for a conversion request, 0 for any other code.
    LRESULT OnLinkNotify(WPARAM Code, LPARAM Payload);
    void UpdateResponseTick();
    // No report came within the watchdog's bound.
    bool InstrumentSilent() const;
    void UpdateStatus();
    // Whether the readings shown are the instrument's present state: a device state came
    // while the link was up, and since then the link has not gone down nor the
    // instrument fallen silent.
    bool ReadingsLive() const { return FReadingsLive; }
    void SetProcess(TProcessKind Kind);
    void SetProcessList(const TStringList* List);
    void SetProcessText(const std::string& Text);

protected:
    void WndProc(TMessage& Message) override;

private:
    void WriteSettings();
    TStoredKeys FStoredKeys;
    void ShowLinkError(LPARAM Payload);
    // The line to the device went without the operator's Disconnect: the link is
    // disconnected and every run under way ends as failed, its rows saved; a run the
    // simulation plays goes on.
    void EndRunsOnLostLine();
    // Closes the port: the link is down, and no reconnect is under way any more.
    void DisconnectLink();
    // Before the operator's Disconnect closes the line under a run: an instrument that
    // answers is told to stop its process and its drives; true once it confirmed that.
    bool StopProcessBeforeDisconnect();
    // After the operator's Disconnect, once the reports that came before it are handled:
    // every run under way ends as disconnected, its rows saved.
    void EndRunsOnDisconnect();
    void ShowDipperOutOfRange(LPARAM Payload);
    void ShowRollLimitSwitch(LPARAM Payload);
    // The watchdog's question, from its posted message.
    void AskReconnect();
    // The operator's Yes to the watchdog's question: the port is closed and opened again;
    // a run under way goes on when the reports come back, or ends as failed when the port
    // does not open.
    void Reconnect();
    // Opens the port (Connect, or Reconnect after its Disconnect); InSilence: the
    // instrument is silent, and a reconnect is under way until it speaks.
    void ConnectLink(bool InSilence);
    // A report came: the silence is over, a reconnect under way is done, and set-up
    // lines kept back go out.
    void InstrumentSpoke();
    void WMLinkHeard(bool SendSetUp);
    // The set-up lines of a reconnect whose instrument stayed silent for the bound.
    void SendSetUpIntoSilence();
    // Panel 0 and the status window follow the link; a link that is down leaves no
    // reading live.
    void ShowLinkState(bool Connected);
    // The link came up: a run that ended while it was down may have left the drives
    // moving, and they are stopped now.
    void LinkCameUp();
    // The status bar's readings, the status window's and every reading window's, from
    // DeviceState while the readings are live, blank otherwise.
    void ShowReadings();
    void SetReadingsLive(bool Live);
    // The watchdog's view of the link and the status refresh's last tick. Simulate, a
    // reconnect under way and the silence the watchdog found are the link's state
    // (LinkStatus): a reconnect under way (panel 0 says so, the watchdog does not ask)
    // lasts until the instrument speaks or the link goes down, and its set-up lines wait
    // for the next report or the bound; one question is asked per silence.
    bool FConnected = false;
    bool FReconnectQuestionOpen = false;
    bool FSetUpAwaitsReport = false;
    bool FReadingsLive = false;
    // A run ended while the link was down: the instrument never heard its stop.
    bool FRunEndedUnheard = false;
    // The operator's Disconnect ends the runs under way (EndRunsOnDisconnect, posted), and
    // whether the instrument confirmed the stop before the line closed.
    bool FDisconnectEndsRuns = false;
    bool FDisconnectStopHeard = false;
    bool FClosing = false;  // from the start of the destructor on
    DWORD FLastStatusTick = 0;
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BindFiler();
    void BindLink();
    void ReleaseLink();
};

extern TFMain* FMain;
