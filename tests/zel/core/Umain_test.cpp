// The main window on real widgets: library binding and its boxes, the link calls, the
// device types, actions and short cuts, language, settings and shut-down.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "MainWindowFixture.h"
#include "kvc/KvMultiLang.h"
#include "platform/base/IniFiles.h"

namespace {

using TMainWindow = TMainWindowFixture;

TEST_F(TMainWindow, StartsWithoutSettingsShowingBothLibraryBoxesInEnglish)
{
    // A language file that would translate both texts: the boxes come before it is read.
    ForceLanguage();
    // An empty settings text names no library, so each load fails and raises its own box: a
    // warning for the filer, then an error for the hardware library.
    Start("");
    ASSERT_EQ(Dialogs.Requests.size(), 2u);
    EXPECT_EQ(Dialogs.Requests[0].Text, "Error of loading filer ");
    EXPECT_EQ(Dialogs.Requests[0].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(Dialogs.Requests[1].Text, "Error of loading hardware library ");
    EXPECT_EQ(Dialogs.Requests[1].Flags, MB_OK | MB_ICONERROR);
    // With no DeviceType key the window takes the Zelmora caption and nine panels, the same as the
    // Combined case in the device-type test below.
    EXPECT_EQ(Main->GetCaption(), "Zelmora control");
    EXPECT_EQ(Main->GetWindowState(), wsMaximized);
    EXPECT_EQ(Main->StatusBar->PanelCount(), 9);
    EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Disconnected");
    EXPECT_EQ(Main->StatusBar->Panels(5)->GetText(), "Process: None");
    // No hardware library was bound, so the provider holds no link.
    EXPECT_EQ(HlProvider.Link, nullptr);
    // The German result proves the language file was read, so the English box texts above come
    // from the order of start-up and not from a missing translation.
    EXPECT_EQ(GetResString("Error of loading filer", "Error of loading filer"), "Fehler beim Laden des Filers");

    // Without a link the device actions do nothing but the status text.
    Main->AConnect->Execute();
    Main->AInit->Execute();
    Main->ADisconnect->Execute();
    EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Getrennt");
}

TEST_F(TMainWindow, BindsTheLinkAndCallsItInOrderWithoutSendingALine)
{
    // Libraries() supplies both library entries, so no box is raised and the link records exactly
    // four calls at start.
    Start("[Common]\n" + Libraries());
    EXPECT_TRUE(Dialogs.Requests.empty());
    EXPECT_NE(Filer, nullptr);
    ASSERT_NE(Link(), nullptr);
    // The start sequence is pinned: notify target first, then the settings file, then loading the
    // settings, and Connect last.
    const std::vector<TLinkCall> calls = Link()->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].Operation, TLinkOperation::SetNotifyTarget);
    // Notifications go to the main window's own handle; the message number is compared as given.
    EXPECT_EQ(calls[0].Window, Main->Handle());
    EXPECT_EQ(calls[0].Message, 3024u);
    EXPECT_EQ(calls[1].Operation, TLinkOperation::SetSettingsFile);
    EXPECT_EQ(calls[1].Reserved, 0);
    // The link is pointed at zel.ini in the test directory, with Reserved left 0.
    EXPECT_EQ(calls[1].Text, Dir.File("zel.ini"));
    EXPECT_EQ(calls[2].Operation, TLinkOperation::LoadSettings);
    EXPECT_EQ(calls[3].Operation, TLinkOperation::Connect);
    // Lines() records text sent over the link; start-up sends none.
    EXPECT_TRUE(Link()->Lines().empty());
}

TEST_F(TMainWindow, DeviceTypeSetsCaptionActionsAndStatusPanels)
{
    struct Case {
        const char* DeviceType;
        const char* Caption;
        int Panels;
        bool TroughActions;
    };
    // LBL gets its own caption, six panels and the seven actions disabled; zel keeps six panels
    // with them enabled; only Combined shows all nine panels.
    const Case cases[] = {
        {"LBL", "Lbl control", 6, false},
        {"zel", "Zelmora control", 6, true},
        {"Combined", "Zelmora control", 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.DeviceType);
        Start(std::string("[Common]\nDeviceType=") + c.DeviceType + "\n" + Libraries());
        EXPECT_EQ(Main->GetCaption(), c.Caption);
        EXPECT_EQ(Main->StatusBar->PanelCount(), c.Panels);
        // The seven actions are enabled together or not at all for a device type; the action name
        // is streamed so a failure says which one.
        for (TAction* action : {Main->AViewExperimentalSetup, Main->actViewDepositionFB, Main->AViewIsothermCtrl,
                                Main->AViewDepositionCtrl, Main->AViewDippingCtrl, Main->AFileOpen, Main->AFileSave})
            EXPECT_EQ(action->GetEnabled(), c.TroughActions) << action->Name;
        // Connect stays enabled for every type.
        EXPECT_TRUE(Main->AConnect->GetEnabled());
        // Called by hand because the loop starts the window again inside one test.
        TearDown();
    }
}

TEST_F(TMainWindow, ActionsComeInOrderWithTheirShortCuts)
{
    Start("[Common]\n" + Libraries());
    const char* names[] = {"AFileOpen",
                           "AHelpAbout",
                           "AFileSave",
                           "AFileSettings",
                           "AFileExit",
                           "AViewExperimentalSetup",
                           "AViewManualControl",
                           "AViewCalibrate",
                           "actViewDepositionFB",
                           "AViewIsothermCtrl",
                           "AViewDepositionCtrl",
                           "AViewDippingCtrl",
                           "AHrdwSetup",
                           "AShowBuffer",
                           "AConnect",
                           "ADisconnect",
                           "AHelpDeviceInfo",
                           "AInit",
                           "AViewScriptCtrl",
                           "actViewRollDepositionCtrl",
                           "actViewTapeDepositionCtrl",
                           "actViewManualControl2",
                           "actViewDiskDepositionCtrl",
                           "actViewCylinderMembraneDepositionCtrl",
                           "actViewTDARCtrl",
                           "actHelp",
                           "actViewLBL",
                           "actViewEUD",
                           "actViewFilmPreparation",
                           "actViewPumpControl"};
    // Exactly thirty actions, each compared by name and position against the table.
    ASSERT_EQ(Main->ActionList->ActionCount(), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Main->ActionList->Actions(i)->Name, names[i]);
    EXPECT_EQ(ShortCutToText(Main->AFileOpen->GetShortCut()), "Ctrl+O");
    EXPECT_EQ(ShortCutToText(Main->AFileSave->GetShortCut()), "Ctrl+S");
    EXPECT_EQ(ShortCutToText(Main->AShowBuffer->GetShortCut()), "Ctrl+Alt+T");
    EXPECT_EQ(ShortCutToText(Main->actHelp->GetShortCut()), "F1");
    // The menu item is bound to the action, so it shares its caption and its enabled state.
    EXPECT_EQ(Main->MainMenu->FindItem("MIFileOpen")->GetAction(), Main->AFileOpen);
    // This item exists in the menu but is hidden.
    EXPECT_FALSE(Main->MainMenu->FindItem("ManualControl21")->GetVisible());

    // The traffic monitor's short cut works though no menu shows it; Ctrl+S with no
    // child window active sends nothing.
    Main->Show();
    // Start-up calls are cleared so only the two key presses and the setup action are recorded.
    Link()->ClearCalls();
    QKeyEvent monitor(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(Main->Widget(), &monitor);
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(Main->Widget(), &save);
    Main->AHrdwSetup->Execute();
    // Ctrl+Alt+T sends ShowBuffer and the setup action sends ShowSetup; Ctrl+S adds nothing
    // between them.
    EXPECT_EQ(Link()->Lines(), (std::vector<std::string>{"ShowBuffer", "ShowSetup"}));
    const std::vector<TLinkCall> calls = Link()->Calls();
    // The first call recorded after clearing expects no result back and gives a result size of 0.
    EXPECT_FALSE(calls[0].HasResult);
    EXPECT_EQ(calls[0].ResultSize, 0);
}

TEST_F(TMainWindow, SaveGoesToTheActiveChildWindowAndTheWindowMenuArrangesThem)
{
    Start("[Common]\n" + Libraries());
    // A normal state with a fixed 900 by 600 size gives the arrange commands room to place the two
    // children apart.
    Main->SetWindowState(wsNormal);
    Main->SetBounds(0, 0, 900, 600);
    Main->Show();
    std::vector<TForm*> children;
    std::vector<int> saves(2, 0);
    for (int i = 0; i < 2; ++i) {
        // Each child counts only WM_SAVE messages with both parameters zero, into the slot of its
        // own index.
        auto* child = CreateForm<TForm>(nullptr);
        child->SetCaption("Graph " + std::to_string(i));
        child->SetFormStyle(fsMDIChild);
        child->Show();
        // The index is captured by value so each hook counts into its own slot; saves is captured
        // by reference and outlives the loop.
        child->AttachHook({nullptr, [&saves, i](TMessage& m) {
                               if (m.Msg == WM_SAVE && m.WParam == 0 && m.LParam == 0) ++saves[static_cast<size_t>(i)];
                           }});
        children.push_back(child);
    }
    ASSERT_EQ(Main->MDIChildCount(), 2);
    // Messages are processed before asking for the active child; the test does not assume which
    // child became active, only that this one gets the save.
    children[1]->BringToFront();
    Application->ProcessMessages();
    TForm* active = Main->ActiveMDIChild();
    ASSERT_NE(active, nullptr);
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(Main->Widget(), &save);
    // Ctrl+S reaches exactly one child, and the next line checks it is the active one.
    EXPECT_EQ(saves[0] + saves[1], 1);
    EXPECT_EQ(saves[active == children[0] ? 0 : 1], 1);

    auto menuItem = [&](const char* name) { return Main->MainMenu->FindItem(name); };
    // Tile vertical puts the windows side by side: same top, different left.
    menuItem("Tilevertical1")->Click();
    EXPECT_EQ(children[0]->GetTop(), children[1]->GetTop());
    EXPECT_NE(children[0]->GetLeft(), children[1]->GetLeft());
    // Tile horizontal stacks them: same left, different top.
    menuItem("Tilehorizontal1")->Click();
    EXPECT_EQ(children[0]->GetLeft(), children[1]->GetLeft());
    EXPECT_NE(children[0]->GetTop(), children[1]->GetTop());
    // Cascade offsets both coordinates.
    menuItem("Cascade1")->Click();
    EXPECT_NE(children[0]->GetLeft(), children[1]->GetLeft());
    EXPECT_NE(children[0]->GetTop(), children[1]->GetTop());
    Main->WindowMenuClick(Main->AConnect);  // a sender that is no menu item does nothing
}

TEST_F(TMainWindow, InitSendsOnlyWhileConnected)
{
    Start("[Common]\n" + Libraries());
    // Cleared so only the lines from the Init runs below are counted.
    Link()->ClearCalls();
    Link()->SetConnected(false);
    Main->AInit->Execute();
    EXPECT_TRUE(Link()->Lines().empty());
    Link()->SetConnected(true);
    // Once connected, Init sends two lines; only their prefixes are compared, since the values
    // depend on the settings.
    Main->AInit->Execute();
    const std::vector<std::string> lines = Link()->Lines();
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 returns 0 only when the line starts with the prefix.
    EXPECT_EQ(lines[0].rfind("InputFlowInterval", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("CLBCoeff=", 0), 0u) << lines[1];

    // ConnectResult makes the next Connect report success; the panel is blanked first so the text
    // must come from the action.
    Link()->ConnectResult = true;
    Main->StatusBar->Panels(0)->SetText("");
    Main->AConnect->Execute();
    EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Connected");
    // Disconnect sets the panel back to its disconnected text.
    Main->ADisconnect->Execute();
    EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Disconnected");
}

// A menu item's action carries its translation, so the tool bar reads as the menu does.
TEST_F(TMainWindow, LanguageFileTranslatesMenusWithTheirActionsAndHints)
{
    ForceLanguage();
    // The stored path points elsewhere; only its file name is kept and looked up in the Language
    // folder of the test directory.
    Start("[Common]\nLangFileName=C:\\elsewhere\\german.lng\n" + Libraries());
    EXPECT_EQ(Main->MultiLang->LangFileName, Dir.File("Language/german.lng"));
    // Keys present in the file replace the menu captions.
    EXPECT_EQ(Main->MainMenu->FindItem("MIFile")->GetCaption(), "Datei");
    EXPECT_EQ(Main->MainMenu->FindItem("MIFileOpen")->GetCaption(), "Oeffnen");
    EXPECT_EQ(Main->MainMenu->FindItem("MIFileSave")->GetCaption(), "Save");  // no key: keeps its caption
    // The action takes the translated caption too, and the tool button bound to it follows; the
    // Save button keeps its English caption.
    EXPECT_EQ(Main->AFileOpen->GetCaption(), "Oeffnen");
    EXPECT_EQ(Main->ToolBar->Buttons(0)->GetCaption(), "Oeffnen");
    EXPECT_EQ(Main->ToolBar->Buttons(1)->GetCaption(), "Save");
    // Hints are read from the file by key.
    EXPECT_EQ(Main->AConnect->GetHint(), "Verbindung aufnehmen");
    EXPECT_EQ(Main->AFileOpen->GetHint(), "");  // no key: an empty hint
    EXPECT_EQ(Main->ToolBar->Buttons(0)->GetHint(), "");
    // Resource strings are translated through the same file.
    EXPECT_EQ(GetResString("Connected", "Connected"), "Verbunden");
}

TEST_F(TMainWindow, ShutDownSavesTheLinkDisconnectsThenWritesItsSettings)
{
    // A full path stored by an earlier version is read by its file name and stored so.
    Start("[Common]\nLangFileName=/elsewhere/Language/german.lng\n" + Libraries() +
          "[Settings]\nUpdateStatusInterval=700\nADCDataAccuracy=260\n");
    // 700 lies in the dialog's range and is kept as read.
    EXPECT_EQ(AppSettings.UpdateStatusInterval, 700u);
    EXPECT_EQ(AppSettings.ADCDataAccuracy, 3u);  // out of the dialog's range: the default
    // No response interval was given, so the timeout is its default 3000.
    EXPECT_EQ(Main->ResponseTimeout, 3000);
    Link()->ClearCalls();
    // FormDestroy is called directly and the handler then cleared, so destroying the window later
    // does not run it a second time.
    Main->FormDestroy(Main);
    Main->OnDestroy = nullptr;
    const std::vector<TLinkCall> calls = Link()->Calls();
    // Shut-down makes exactly two link calls: the link's settings are saved before it disconnects.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Operation, TLinkOperation::SaveSettings);
    EXPECT_EQ(calls[1].Operation, TLinkOperation::Disconnect);
    // The global settings file object is released on shut-down.
    EXPECT_EQ(IniFile, nullptr);
    TIniFile ini(Dir.File("zel.ini"));
    // The language path is written back as a bare file name.
    EXPECT_EQ(ini.ReadString("Common", "LangFileName", ""), "german.lng");
    EXPECT_EQ(ini.ReadString("Settings", "UpdateStatusInterval", ""), "700");
    // Absent from the loaded file, the received-data interval is still written, with its default
    // 500.
    EXPECT_EQ(ini.ReadString("Settings", "UpdateReceivedDataInterval", ""), "500");
    // The corrected accuracy 3 is written, not the 260 that was read.
    EXPECT_EQ(ini.ReadString("Settings", "ADCDataAccuracy", ""), "3");
    // Neither the response interval nor Simulate is written, though the response interval was
    // given its default.
    EXPECT_FALSE(ini.ValueExists("Settings", "DeviceResponseMaxTimeInterval"));
    EXPECT_FALSE(ini.ValueExists("Common", "Simulate"));
}

TEST_F(TMainWindow, NumericSettingsOutsideTheirDialogsRangeAreTheDefault)
{
    struct TCase {
        const char* Settings;
        std::uint32_t StatusInterval, ReceivedInterval;
        unsigned Accuracy;
        int ResponseTimeout;
    };
    // Accuracy 0 is kept while 9, 255 and -1 fall back to 3; intervals 100 and 10000 are kept
    // while 0, 99, -5 and 10001 fall back to 500; a response interval of 5000 is kept while 0 and
    // -100 give 3000.
    const TCase Cases[] = {
        {"ADCDataAccuracy=9\n", 500, 500, 3, 3000},
        {"ADCDataAccuracy=255\n", 500, 500, 3, 3000},
        {"ADCDataAccuracy=-1\n", 500, 500, 3, 3000},
        {"ADCDataAccuracy=0\nUpdateStatusInterval=100\nUpdateReceivedDataInterval=10000\n", 100, 10000, 0, 3000},
        {"UpdateStatusInterval=0\nUpdateReceivedDataInterval=99\n", 500, 500, 3, 3000},
        {"UpdateStatusInterval=-5\nUpdateReceivedDataInterval=10001\n", 500, 500, 3, 3000},
        {"DeviceResponseMaxTimeInterval=0\n", 500, 500, 3, 3000},
        {"DeviceResponseMaxTimeInterval=-100\n", 500, 500, 3, 3000},
        {"DeviceResponseMaxTimeInterval=5000\n", 500, 500, 3, 5000},
    };
    Start("[Common]\n" + Libraries());
    for (const TCase& C : Cases) {
        // Values the dialog allows but that differ from the defaults come first, so a
        // default is never taken over from the case before.
        WriteFileText(Dir.File("zel.ini"), "[Common]\n" + Libraries() +
                                               "[Settings]\nADCDataAccuracy=1\nUpdateStatusInterval=900\n"
                                               "UpdateReceivedDataInterval=900\nDeviceResponseMaxTimeInterval=900\n");
        Main->LoadSettings();
        // The first load must take the non-default 1, proving the base file was read before the
        // case's own.
        ASSERT_EQ(AppSettings.ADCDataAccuracy, 1u);
        // The case's file holds only its own keys, so absent ones must return to defaults: after
        // 900 was loaded, a file with only ADCDataAccuracy=9 still gives a timeout of 3000.
        WriteFileText(Dir.File("zel.ini"), "[Common]\n" + Libraries() + "[Settings]\n" + C.Settings);
        Main->LoadSettings();
        EXPECT_EQ(AppSettings.UpdateStatusInterval, C.StatusInterval) << C.Settings;
        EXPECT_EQ(AppSettings.UpdateReceivedDataInterval, C.ReceivedInterval) << C.Settings;
        EXPECT_EQ(AppSettings.ADCDataAccuracy, C.Accuracy) << C.Settings;
        EXPECT_EQ(Main->ResponseTimeout, C.ResponseTimeout) << C.Settings;
    }
}

// An empty text of a language file keeps the caption, in the menus as in the windows' own
// sections; a file that leaves menu items without text is told once, by its name, however
// often the operator switches to it.
TEST_F(TMainWindow, AnEmptyMenuTextKeepsTheCaptionAndADamagedFileIsToldOnce)
{
    Start("[Common]\n" + Libraries());
    ForceDirectories(Dir.File("Language"));
    const std::string english = Dir.File("Language/english.lng");
    // The installed English file is copied into the test directory so copies of it can be edited
    // freely.
    WriteFileText(english, ReadFileText(ProgramDir() + "Language/english.lng"));
    // The installed file with every menu text emptied.
    const std::string emptied = Dir.File("Language/emptied.lng");
    WriteFileText(emptied, ReadFileText(english));
    {
        // The block ends the ini object's life before the emptied copy is used.
        TIniFile copy(emptied);
        // Every key of the Menu section is kept but given an empty value.
        for (const std::string& key : copy.ReadSection("Menu")) copy.WriteString("Menu", key, "");
    }
    // Top-level menus that must keep a non-empty caption in every case.
    const char* const topLevel[] = {"MIFile", "MIView", "MIDevice", "miWindow", "MIHelp"};
    struct TCase {
        const char* Name;
        std::string Menu;  // the file's menu section; empty: the emptied copy of the installed file
        const char* File;
        const char* Open;
        bool Told;
    };
    // An empty value is told while a missing key is not; in both, the caption falls back to the
    // one shown before instead of turning empty.
    const TCase cases[] = {
        {"every menu text emptied", "", "File", "Open", true},
        {"the top-level menus empty", "MIFile=\nMIView=\nMIDevice=\nmiWindow=\nMIHelp=\nMIFileOpen=Oeffnen\n", "File",
         "Oeffnen", true},
        {"one item empty", "MIFile=Datei\nMIFileOpen=\n", "Datei", "Open", true},
        {"one item missing", "MIFile=Datei\n", "Datei", "Open", false},
        {"every item given", "MIFile=Datei\nMIFileOpen=Oeffnen\n", "Datei", "Oeffnen", false},
    };
    // Numbers the written case files so each case gets a file of its own name.
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string file = emptied;
        // A case with its own menu text gets a file holding only that section.
        if (!c.Menu.empty()) {
            file = Dir.File("Language/case" + std::to_string(number++) + ".lng");
            WriteFileText(file, "[Menu]\n" + c.Menu);
        }
        // From English each time, then twice to the file, and back and to it again.
        Main->ChangeLanguage(english);
        // Counted after the switch to English, so only the four switches below can add a box.
        const size_t before = Dialogs.Requests.size();
        // Three of the four switches go to the case's file, yet at most one box is expected.
        for (const std::string& language : {file, file, english, file}) Main->ChangeLanguage(language);
        for (const char* name : topLevel) EXPECT_FALSE(Main->MainMenu->FindItem(name)->GetCaption().empty()) << name;
        EXPECT_EQ(Main->MainMenu->FindItem("MIFile")->GetCaption(), c.File);
        EXPECT_EQ(Main->MainMenu->FindItem("MIFileOpen")->GetCaption(), c.Open);
        EXPECT_EQ(Main->AFileOpen->GetCaption(), c.Open);
        // The separator keeps its dash caption whatever the file holds.
        EXPECT_EQ(Main->MainMenu->FindItem("N1")->GetCaption(), "-");
        // One box per damaged file however often it is chosen, none for a sound one.
        ASSERT_EQ(Dialogs.Requests.size(), before + (c.Told ? 1 : 0));
        // The box names the file by the part after its last slash.
        if (c.Told) {
            // Named by the file's name.
            EXPECT_NE(Dialogs.Requests.back().Text.find(file.substr(file.rfind('/') + 1)), std::string::npos);
        }
    }
    // The emptied copy keeps every English caption.
    Main->ChangeLanguage(english);
    // Collects top-level and first-level captions in menu order while English is loaded.
    std::vector<std::string> inEnglish;
    for (int m = 0; m < Main->MainMenu->Items()->Count(); ++m) {
        TMenuItem* menu = Main->MainMenu->Items()->Items(m);
        inEnglish.push_back(menu->GetCaption());
        for (int i = 0; i < menu->Count(); ++i) inEnglish.push_back(menu->Items(i)->GetCaption());
    }
    // The same walk after switching to the emptied copy.
    Main->ChangeLanguage(emptied);
    std::vector<std::string> inEmptied;
    for (int m = 0; m < Main->MainMenu->Items()->Count(); ++m) {
        TMenuItem* menu = Main->MainMenu->Items()->Items(m);
        inEmptied.push_back(menu->GetCaption());
        for (int i = 0; i < menu->Count(); ++i) inEmptied.push_back(menu->Items(i)->GetCaption());
    }
    // Equal lists mean every emptied text fell back to its English caption.
    EXPECT_EQ(inEmptied, inEnglish);
}

}  // namespace
