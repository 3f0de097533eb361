#include "zel/experiment/Uexpsetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include <QComboBox>
#include <QMenu>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GraphTestSupport.h"
#include "SecondProgram.h"
#include "TestSupport.h"
#include "kvc/WidgetInput.h"
#include "platform/filer/FilerTestSets.h"
#include "platform/filer/SXFiler.h"
#include "platform/ui/Application.h"
#include "platform/base/FloatFormat.h"
#include "kvc/KvChart.h"
#include "platform/ui/PopupMenu.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Common.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Ugraph.h"
#include "zel/experiment/Ugraphprop.h"
#include "zel/experiment/Usedatasetmanager.h"

namespace {

// The window made as the program makes it, over a settings file and a program folder in
// a temporary folder, with the filer module loaded.
class ExpSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedExe = Application->ExeName();
        Application->SetExeName(Dir.File("zel"));
        FSavedFiler = Filer;
        FSavedArea = CalibrateParam.surface.GetSquareMax();
        CalibrateParam.surface.SetSquareMax(100);
    }
    void TearDown() override
    {
        CloseWindow();
        Filer = FSavedFiler;
        CalibrateParam.surface.SetSquareMax(FSavedArea);
        if (IniFile) DoneCommon();
        Application->SetExeName(FSavedExe);
    }
    void OpenWindow(const std::string& Ini = "")
    {
        WriteFileText(Dir.File("zel.ini"), Ini);
        InitCommon();
        Filer = LoadFilerModule();
        ASSERT_NE(Filer, nullptr);
        Window = CreateForm<TFExpSetup>(nullptr);
    }
    void CloseWindow()
    {
        if (Window) FreeForm(Window);
        Window = nullptr;
    }
    void Reopen()
    {
        CloseWindow();
        Window = CreateForm<TFExpSetup>(nullptr);
    }
    // A run's set with one table of two columns and the experiment properties.
    ISXDataSet* MakeRunSet(const std::string& User, int Rows = 2)
    {
        ISXDataSet* Set = UseDataSetManager.Create();
        ISXDataField* Field = TPTableData::CreateSXTableData(Set, ZelTableCategory, "Isotherm", 2, 100);
        TPTableData Data(Field);
        Data.SetTableName("Isotherm");
        FillColumn(Data.GetColumnInfo(0), "Area", "A", "cm2");
        FillColumn(Data.GetColumnInfo(1), "Rotating barrier position", "Rotbar-P", "rev");
        for (int r = 0; r < Rows; ++r) {
            Data.AddRows(1);
            Data.SetData(0, r, 12.3456f * static_cast<float>(r + 1));
            Data.SetData(1, r, r == 0 ? 1234.f : 0.000123f);
        }
        TSXPropertyRef<TZelExperimentInfo> Info(Set, PropExperimentInfo, true);
        WriteFixedText(Info.Get()->UserName, User);
        WriteFixedText(Info.Get()->CompoundName, "Stearic acid");
        TSXPropertyRef<TSXDateTime> Date(Set, PropDateTime, true);
        *Date.Get() = TSXDateTime{2006, 12, 1, 12, 30, 5, 0};
        return Set;
    }
    ISXDataField* TableOf(ISXDataSet* Set) { return Set->FindField(ZelTableCategory, "Isotherm"); }
    // The window beside the main window's area, with a run of three rows saved as
    // run.mps in the register and scrolled to.
    ISXDataSet* OpenWithRun()
    {
        OpenWindow();
        MainArea();
        ISXDataSet* Set = MakeRunSet("Ann", 3);
        Set->SetFileName(Dir.File("run.mps").c_str());
        Window->AddDataSet(TableOf(Set));
        Window->Scroll(0);
        return Set;
    }

    // A run entered in the register and unloaded again: its set lives only in its file.
    std::string RegisterUnloadedRun()
    {
        OpenWindow();
        ISXDataSet* Set = MakeRunSet("Ann");
        const std::string File = Dir.File("run.mps");
        Set->SetFileName(File.c_str());
        Window->AddDataSet(TableOf(Set));
        Window->UnloadAll();
        return File;
    }

    TTempDir Dir;
    TFExpSetup* Window = nullptr;
    std::string FSavedExe;
    ISXFiler* FSavedFiler = nullptr;
    double FSavedArea = 0;
};

TEST_F(ExpSetup, DescriptionValuesComeFromTheirSettingsSectionAndGoBack)
{
    OpenWindow(
        "[ExpSetupForm]\nUserName=Ann\nUserName0=Ann\nUserName1=Bob\nUserName3=lost\nCompoundName=DPPC\n"
        "Aliquot=0.05\nCompositionCount=2\nSolName0=acid\nM_ind0=1000\nm_par0=0.001\nV_ind0=10\nv_par0=2\n"
        "SolName1=salt\nM_ind1=oops\nWorkDir=\n");
    EXPECT_EQ(Window->GetUserName(), "Ann");
    EXPECT_EQ(Window->CBUserName->Items().Lines(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(Window->GetCompoundName(), "DPPC");
    EXPECT_EQ(Window->EDAliquot->GetText(), FloatToStr(0.05));
    EXPECT_EQ(Window->EDCompositionCount->GetValueInt(), 2);
    EXPECT_EQ(Window->SGNodes->GetColCount(), 6);
    EXPECT_EQ(Window->SGNodes->GetCells(1, 1), "acid");
    EXPECT_EQ(Window->SGNodes->GetCells(5, 1), "2");
    // A missing or unreadable value of the grid gives "1".
    EXPECT_EQ(Window->SGNodes->GetCells(2, 2), "1");
    EXPECT_EQ(Window->SGNodes->GetCells(5, 2), "1");
    // An empty working folder is the program's folder.
    EXPECT_EQ(Window->GetWorkDir(), AppPath);

    Window->CBCompoundName->SetText("Lipid");
    Window->ComboExit(Window->CBCompoundName);
    Window->ComboExit(Window->CBCompoundName);
    Window->CBSubstrate->SetText("");
    Window->ComboExit(Window->CBSubstrate);
    EXPECT_EQ(Window->CBCompoundName->Items().Lines(), std::vector<std::string>{"Lipid"});
    EXPECT_EQ(Window->CBSubstrate->Items().Count(), 0);
    CloseWindow();
    EXPECT_EQ(IniFile->ReadString("ExpSetupForm", "CompoundName", ""), "Lipid");
    EXPECT_EQ(IniFile->ReadString("ExpSetupForm", "CompoundName0", ""), "Lipid");
    EXPECT_EQ(IniFile->ReadString("ExpSetupForm", "v_par0", ""), "2");
    EXPECT_EQ(IniFile->ReadString("ExpSetupForm", "WorkDir", ""), AppPath);
    EXPECT_EQ(IniFile->ReadInteger("ExpSetupForm", "CompositionCount", 0), 2);
}

// Each description field shows, from the start, the text its runs record: with its history
// lines in the settings or without them, read while the window is still hidden or while it
// is already on screen (a docked window is shown before its values are read), and again
// after the text it holds is given to it once more.
TEST_F(ExpSetup, EveryDescriptionFieldShowsTheTextItsRunsRecord)
{
    struct TField {
        const char* Key;
        TComboBox* TFExpSetup::*Combo;
        std::string (TFExpSetup::*Recorded)() const;
    };
    const TField Fields[] = {
        {"UserName", &TFExpSetup::CBUserName, &TFExpSetup::GetUserName},
        {"CompoundName", &TFExpSetup::CBCompoundName, &TFExpSetup::GetCompoundName},
        {"Substrate", &TFExpSetup::CBSubstrate, &TFExpSetup::GetSubstrate},
        {"Subphase", &TFExpSetup::CBSubphase, &TFExpSetup::GetSubphase},
        {"Temperature", &TFExpSetup::CBTemperature, &TFExpSetup::GetTemperature},
    };
    const auto shown = [](TComboBox* Combo) {
        return static_cast<QComboBox*>(Combo->Widget())->currentText().toStdString();
    };
    for (const bool history : {false, true})
        for (const bool onScreen : {false, true}) {
            std::string ini = "[ExpSetupForm]\n";
            for (const TField& field : Fields) {
                const std::string key = field.Key;
                ini += key + "=Stearic " + key + "\n";
                if (history) ini += key + "0=Behenic " + key + "\n" + key + "1=Stearic " + key + "\n";
            }
            OpenWindow(ini);
            if (onScreen) {
                Window->Show();
                Application->ProcessMessages();
                Window->LoadSettings();
            }
            Window->Show();
            Application->ProcessMessages();
            for (const TField& field : Fields) {
                SCOPED_TRACE(std::string(field.Key) + (history ? ", history" : ", no history") +
                             (onScreen ? ", read on screen" : ", read hidden"));
                TComboBox* combo = Window->*field.Combo;
                const std::string text = std::string("Stearic ") + field.Key;
                EXPECT_EQ((Window->*field.Recorded)(), text);
                EXPECT_EQ(shown(combo), text);
                EXPECT_EQ(combo->Items().Count(), history ? 2 : 0);
                // Given the text it holds, the field keeps showing it.
                combo->SetText(text);
                Application->ProcessMessages();
                EXPECT_EQ(shown(combo), text);
                EXPECT_EQ((Window->*field.Recorded)(), text);
            }
            CloseWindow();
            DoneCommon();
        }
}

TEST_F(ExpSetup, MoleculeCountAndAreaPerMolecule)
{
    OpenWindow();
    auto& W = *Window;
    auto SetOne = [&](const char* M, const char* m) {
        W.EDCompositionCount->SetValueInt(1);
        W.SGNodes->SetCells(2, 1, M);
        W.SGNodes->SetCells(3, 1, m);
        W.EDVolumeOfSolvent->SetText("10");
        W.EDAliquot->SetText(FloatToStr(0.05));
    };
    SetOne("1000", "0.001");
    EXPECT_NEAR(W.CalcMoleculeCount(), 3.01e15, 1e9);
    W.EDAliquotEnterValue(nullptr);
    EXPECT_EQ(W.STSurfaceArea->GetCaption(), FloatToStrF(3.322, ffFixed, 15, 3));

    SetOne("1000", "0");
    EXPECT_EQ(W.CalcMoleculeCount(), 0);
    W.EDAliquotEnterValue(nullptr);
    EXPECT_EQ(W.STSurfaceArea->GetCaption(), "Calculation error!");

    SetOne("1000", "");
    EXPECT_EQ(W.CalcMoleculeCount(), -1);

    // Two components: the volume of solvent is the sum of the taken volumes.
    W.EDCompositionCount->SetValueInt(2);
    EXPECT_EQ(W.SGNodes->GetColCount(), 6);
    EXPECT_TRUE(W.EDVolumeOfSolvent->GetReadOnly());
    const char* Rows[2][4] = {{"1000", "0.001", "10", "2"}, {"500", "0.002", "20", "3"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) W.SGNodes->SetCells(c + 2, r + 1, Rows[r][c]);
    W.EDAliquot->SetText("0");
    W.EDVolumeOfSolvent->SetText("7");
    EXPECT_EQ(W.CalcMoleculeCount(), -1);
    EXPECT_EQ(W.EDVolumeOfSolvent->GetText(), "7");
    W.EDAliquot->SetText(FloatToStr(0.05));
    const double Expected = 0.05 / 5 * (0.001 * 2 / (1000 * 10) + 0.002 * 3 / (500 * 20)) * 6.02e23;
    EXPECT_NEAR(W.CalcMoleculeCount(), Expected, Expected * 1e-12);
    EXPECT_DOUBLE_EQ(W.EDVolumeOfSolvent->GetValueFloat(), 5);

    W.EDCompositionCount->SetValueInt(1);
    EXPECT_EQ(W.SGNodes->GetColCount(), 4);
    EXPECT_FALSE(W.EDVolumeOfSolvent->GetReadOnly());
}

TEST_F(ExpSetup, GridCellsTakeOnlyNumbersAndFallBackToTheRememberedText)
{
    OpenWindow();
    auto& W = *Window;
    W.SGNodes->FocusCell(2, 1);
    char Key = ',';
    W.SGNodesKeyPress(Key);
    EXPECT_EQ(Key, GetDecimalSeparator());
    for (char Refused : {'-', 'e', 'x', ' '}) {
        Key = Refused;
        W.SGNodesKeyPress(Key);
        EXPECT_EQ(Key, 0) << Refused;
    }
    Key = '7';
    W.SGNodesKeyPress(Key);
    EXPECT_EQ(Key, '7');

    const std::string Remembered = W.SGNodes->GetCells(2, 1);
    W.SGNodes->SetCells(2, 1, "abc");
    EXPECT_FALSE(W.ValidateNodeCell(2, 1));
    EXPECT_EQ(W.SGNodes->GetCells(2, 1), Remembered);
    W.SGNodes->SetCells(2, 1, "250");
    EXPECT_FALSE(W.ValidateNodeCell(2, 1));  // the first attempt to leave stays
    EXPECT_TRUE(W.ValidateNodeCell(2, 1));   // the next one succeeds
    EXPECT_EQ(W.SGNodes->GetCells(2, 1), "250");
}

TEST_F(ExpSetup, EnterChecksTheTextTheEditorCommits)
{
    OpenWindow();
    auto& W = *Window;
    W.SGNodes->FocusCell(2, 1);
    const std::string Remembered = W.SGNodes->GetCells(2, 1);
    struct TCase {
        const char* Pasted;
        std::string Kept;
    };
    // A paste passes by the key filter; Enter still refuses what does not read as a number.
    const TCase Cases[] = {{"abc", Remembered}, {"", Remembered}, {"250", "250"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Pasted);
        W.SGNodes->SetEditorMode(true);
        ASSERT_NE(W.SGNodes->InplaceEditor(), nullptr);
        W.SGNodes->InplaceEditor()->SetText(C.Pasted);
        W.SGNodes->InplaceEditor()->Perform(WM_CHAR, '\r');
        EXPECT_EQ(W.SGNodes->GetCells(2, 1), C.Kept);
    }
}

TEST_F(ExpSetup, DescriptionTextWithOneComponent)
{
    OpenWindow();
    auto& W = *Window;
    W.CBUserName->SetText("Ann");
    W.CBCompoundName->SetText("DPPC");
    W.CBSubstrate->SetText("Glass");
    W.CBSubphase->SetText("Water");
    W.CBTemperature->SetText("21");
    W.SGNodes->SetCells(1, 1, "acid");
    W.SGNodes->SetCells(2, 1, "1000");
    W.SGNodes->SetCells(3, 1, "0.001");
    W.EDVolumeOfSolvent->SetText("10");
    W.EDAliquot->SetText("0.05");
    EXPECT_EQ(W.GetDescriptionText(),
              "User name: Ann;\r\nCompound name: DPPC;\r\nSubstrate: Glass;\r\nSubphase: Water;\r\nTemperature: 21;\r\n"
              "\r\nSolution Composition\r\nComposition count: 1\r\nacid M=1000g m=0.001g\r\n"
              "Volume of Solvent, ml=10 Aliquot, ml=0.05\r\n");
    EXPECT_EQ(W.GetDeviceInfoText(),
              "Device informationDevice Name: \r\nVersion: \r\nManufacturer: \r\nDate: \r\n\r\n");
}

TEST_F(ExpSetup, NewFileNamesCarryTheMinuteAndNeverTakeAnExistingFile)
{
    OpenWindow("[ExpSetupForm]\nWorkDir=" + Dir.Path() + "data\n");
    const TLocalDateTime When{2006, 12, 1, 12, 30, 0, 0};
    EXPECT_EQ(TFExpSetup::MakeDataFileName(When), "zel0612011230.mps");
    const std::string Folder = Dir.Path() + "data/";
    ForceDirectories(Folder);
    EXPECT_EQ(Window->NewDataFileName(When), Folder + "zel0612011230.mps");
    WriteFileText(Folder + "zel0612011230.mps", "x");
    EXPECT_EQ(Window->NewDataFileName(When), Folder + "zel0612011230_1.mps");
    WriteFileText(Folder + "zel0612011230_1.mps", "x");
    EXPECT_EQ(Window->NewDataFileName(When), Folder + "zel0612011230_2.mps");
}

TEST_F(ExpSetup, AddedSetIsSavedRegisteredAndStartsUnloadedAfterARestart)
{
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann");
    Window->AddDataSet(TableOf(Set));
    ASSERT_EQ(Window->ExpTable.Count(), 1);
    const TRegRecord& R = Window->ExpTable.Record(0);
    EXPECT_TRUE(IsExistingFile(R.FileName));
    EXPECT_EQ(R.FileName, Set->GetFileName());
    EXPECT_EQ(R.User, "Ann");
    EXPECT_EQ(R.Compound, "Stearic acid");
    EXPECT_EQ((R.Date == TRegDate{2006, 12, 1, 12, 30, 5, 0}), true);
    EXPECT_TRUE(R.Loaded());
    EXPECT_EQ(R.StrTables, R.DataName().substr(0, R.DataName().size() - 4) + ".Isotherm");
    EXPECT_EQ(Window->SBLoadUnload->GetCaption(), "Unload");
    // The run's record is the selected one and holds the run's set: its tables are listed.
    EXPECT_EQ(Window->CurrentDataSet(), Set);
    EXPECT_EQ(Window->CBExperimentTables->GetText(), "Isotherm");
    // The register holds a use: the run's own release leaves the set alive.
    EXPECT_EQ(UseDataSetManager.Release(Set), 1);
    // A second entry of the same set finds the record.
    Window->AddDataSet(TableOf(Set));
    EXPECT_EQ(Window->ExpTable.Count(), 1);
    TStringList Tables;
    EXPECT_EQ(Window->ListTables(&Tables), 1);
    EXPECT_EQ(Window->GetTableByName(Tables[0]), TableOf(Set));

    Reopen();
    ASSERT_EQ(Window->ExpTable.Count(), 1);
    EXPECT_FALSE(Window->ExpTable.Record(0).Loaded());
    EXPECT_EQ(Window->DBGrid->GetCells(8, 1), "No");
    // Loading reads the file back into a set of its own.
    Window->Scroll(0);
    Window->SBLoadUnloadClick(nullptr);
    ASSERT_NE(Window->CurrentDataSet(), nullptr);
    EXPECT_NE(Window->CurrentDataSet(), Set);
    EXPECT_EQ(Window->CBExperimentTables->GetText(), "Isotherm");
    EXPECT_EQ(Window->SGExperimentData->GetCells(2, 0), "Rotbar-P, rev");
    ISXDataSet* Loaded = Window->CurrentDataSet();
    Window->SBLoadUnloadClick(nullptr);
    EXPECT_EQ(Window->CurrentDataSet(), nullptr);
    // Unloading gave up the register's use: nobody holds the loaded set any more.
    EXPECT_EQ(UseDataSetManager.AddRef(Loaded), 1);
    UseDataSetManager.Release(Loaded);
}

TEST_F(ExpSetup, LoadButtonSaysWhatTheSelectedRecordAllows)
{
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann");
    Window->AddDataSet(TableOf(Set));
    UseDataSetManager.Release(Set);  // the run is over: only the register holds the set
    // Each step, then what the button and the popup item say and whether the selected
    // record holds a set.
    struct Step {
        const char* What;
        std::function<void()> Act;
        const char* Caption;
        bool Loaded;
    };
    const Step Steps[] = {
        {"a run entered its set", [] {}, "Unload", true},
        {"unload the run's set", [&] { Window->SBLoadUnload->Click(); }, "Load", false},
        {"load it back from its file", [&] { Window->SBLoadUnload->Click(); }, "Unload", true},
        {"unload it through the popup item", [&] { Window->MILoadUnload->Click(); }, "Load", false},
    };
    for (const Step& S : Steps) {
        S.Act();
        EXPECT_EQ(Window->SBLoadUnload->GetCaption(), S.Caption) << S.What;
        EXPECT_EQ(Window->MILoadUnload->GetCaption(), S.Caption) << S.What;
        ASSERT_EQ(Window->ExpTable.Count(), 1) << S.What;
        EXPECT_EQ(Window->ExpTable.Record(0).Loaded(), S.Loaded) << S.What;
        EXPECT_EQ(Window->CurrentDataSet() != nullptr, S.Loaded) << S.What;
        EXPECT_EQ(Window->DBGrid->GetCells(8, 1), S.Loaded ? "Yes" : "No") << S.What;
    }
}

// A damaged file, opened into the register or loaded from its record, is named with the
// reason the reader gave; the record stays and nothing is written over the file.
TEST_F(ExpSetup, ADamagedFileIsToldWithItsReason)
{
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann");
    const std::string File = Dir.File("run.mps");
    ASSERT_TRUE(SaveDataSet(File, Set));
    UseDataSetManager.Release(Set);
    std::string bytes = ReadFileText(File);
    ASSERT_GT(bytes.size(), 64u);
    bytes.resize(bytes.size() / 2);
    WriteFileText(File, bytes);

    TDialogRecorder Dialogs;
    Dialogs.Answers.push_back(TDialogAnswer{mrOk, File, 0});
    Window->RunRegisterInsert();
    ASSERT_EQ(Dialogs.Requests.size(), 2u);
    EXPECT_EQ(Dialogs.Requests[1].Text.rfind("The data set could not be read (", 0), 0u) << Dialogs.Requests[1].Text;
    EXPECT_NE(Dialogs.Requests[1].Text.find("run.mps"), std::string::npos) << Dialogs.Requests[1].Text;
    ASSERT_EQ(Window->ExpTable.Count(), 1);

    // Loading the record's file again says the same.
    Window->SBLoadUnload->Click();
    ASSERT_FALSE(Window->ExpTable.Record(0).Loaded());
    Window->SBLoadUnload->Click();
    ASSERT_EQ(Dialogs.Requests.size(), 3u);
    EXPECT_EQ(Dialogs.Requests[2].Text, Dialogs.Requests[1].Text);
    EXPECT_EQ(ReadFileText(File), bytes);
}

TEST_F(ExpSetup, OpeningAFileTwiceGivesTwoRecordsEachWithItsOwnSet)
{
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann");
    const std::string File = Dir.File("run.mps");
    ASSERT_TRUE(SaveDataSet(File, Set));
    TDialogRecorder Dialogs;
    Dialogs.Answers.push_back(TDialogAnswer{mrOk, File, 0});
    Dialogs.Answers.push_back(TDialogAnswer{mrOk, File, 0});
    Window->RunRegisterInsert();
    ISXDataSet* First = Window->CurrentDataSet();
    Window->RunRegisterInsert();
    ISXDataSet* Second = Window->CurrentDataSet();
    ASSERT_EQ(Window->ExpTable.Count(), 2);
    EXPECT_NE(First, nullptr);
    EXPECT_NE(Second, nullptr);
    EXPECT_NE(First, Second);
    EXPECT_EQ(Dialogs.Requests[0].Kind, TDialogKind::OpenFile);
    EXPECT_EQ(Dialogs.Requests[0].Filter, "Multi-purpose set (*.mps)|*.mps");
    // Cancelled: nothing is entered.
    Dialogs.Answers.push_back(TDialogAnswer{mrCancel, "", 0});
    Window->RunRegisterInsert();
    EXPECT_EQ(Window->ExpTable.Count(), 2);
}

TEST_F(ExpSetup, DeleteAsksWhetherTheFileGoesToo)
{
    OpenWindow();
    std::vector<std::string> Files;
    std::vector<ISXDataSet*> Sets;
    for (int i = 0; i < 3; ++i) {
        Sets.push_back(MakeRunSet("U" + std::to_string(i)));
        Files.push_back(Dir.File("run" + std::to_string(i) + ".mps"));
        Sets.back()->SetFileName(Files.back().c_str());
        Window->AddDataSet(TableOf(Sets.back()));
    }
    ASSERT_EQ(Window->ExpTable.Count(), 3);
    TDialogRecorder Dialogs;
    struct Case {
        int Answer;
        int RecordsLeft;
        bool FileStays;
    };
    const Case Cases[] = {{mrCancel, 3, true}, {mrNo, 2, true}, {mrYes, 1, false}};
    for (const Case& C : Cases) {
        Window->Scroll(0);
        const std::string File = Window->ExpTable.Record(0).FileName;
        ISXDataSet* Held = Window->CurrentDataSet();
        const int CountBefore = UseDataSetManager.AddRef(Held) - 1;
        UseDataSetManager.Release(Held);
        Dialogs.Answer(C.Answer);
        Window->DeleteRecord();
        EXPECT_EQ(Window->ExpTable.Count(), C.RecordsLeft) << C.Answer;
        EXPECT_EQ(IsExistingFile(File), C.FileStays) << C.Answer;
        // A deleted loaded record gives up the register's use of its set.
        const int CountAfter = UseDataSetManager.AddRef(Held) - 1;
        UseDataSetManager.Release(Held);
        EXPECT_EQ(CountAfter, C.Answer == mrCancel ? CountBefore : CountBefore - 1) << C.Answer;
    }
    EXPECT_EQ(Dialogs.Requests.back().Text, "Do you want delete file from hard disk?");
}

TEST_F(ExpSetup, RenameMovesTheFileAndAMissingFileIsRefused)
{
    OpenWindow("[ExpSetupForm]\nWorkDir=" + Dir.Path() + "\n");
    ISXDataSet* Set = MakeRunSet("Ann");
    Set->SetFileName(Dir.File("old.mps").c_str());
    Window->AddDataSet(TableOf(Set));
    Window->Scroll(0);
    EXPECT_TRUE(Window->EditField(TRegField::FileName, "run1.mps"));
    EXPECT_EQ(Window->ExpTable.Record(0).FileName, Dir.File("run1.mps"));
    EXPECT_TRUE(IsExistingFile(Dir.File("run1.mps")));
    EXPECT_FALSE(IsExistingFile(Dir.File("old.mps")));
    EXPECT_EQ(std::string(Set->GetFileName()), Dir.File("run1.mps"));
    // A name the file cannot take: the not-found box, the old name stays.
    TDialogRecorder Dialogs;
    EXPECT_FALSE(Window->EditField(TRegField::FileName, Dir.File("no/such/folder/x.mps")));
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text, "File " + Dir.File("no/such/folder/x.mps") + " not found!");
    EXPECT_EQ(Window->ExpTable.Record(0).FileName, Dir.File("run1.mps"));
}

TEST_F(ExpSetup, EditingADescriptionFieldWritesItIntoTheSetFile)
{
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann");
    const std::string File = Dir.File("run.mps");
    Set->SetFileName(File.c_str());
    Window->AddDataSet(TableOf(Set));
    Window->Scroll(0);
    Window->SBLoadUnloadClick(nullptr);  // unloaded: the edit loads the file for the check
    ASSERT_EQ(Window->CurrentDataSet(), nullptr);
    const std::string Fifty(50, 'n');
    EXPECT_TRUE(Window->EditField(TRegField::User, Fifty));
    EXPECT_EQ(Window->ExpTable.Record(0).User, Fifty);
    ISXDataSet* Back = LoadDataSet(File);
    ASSERT_NE(Back, nullptr);
    TSXPropertyRef<TZelExperimentInfo> Info(Back, PropExperimentInfo, false);
    ASSERT_NE(Info.Get(), nullptr);
    EXPECT_EQ(ReadFixedText(Info.Get()->UserName), Fifty);
    EXPECT_EQ(ReadFixedText(Info.Get()->CompoundName), "Stearic acid");
    UseDataSetManager.Release(Back);
    // A record whose file is gone cannot be posted.
    std::remove(File.c_str());
    TDialogRecorder Dialogs;
    EXPECT_FALSE(Window->EditField(TRegField::User, "Bob"));
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text, "File " + File + " not found!");
    EXPECT_EQ(Window->ExpTable.Record(0).User, Fifty);
    // Remove empty file records drops exactly that record.
    Window->RemoveEmptyFileRecords();
    EXPECT_EQ(Window->ExpTable.Count(), 0);
}

TEST_F(ExpSetup, SortingByAColumnTitle)
{
    OpenWindow();
    for (const char* User : {"bob", "Amy", "carl"}) {
        ISXDataSet* Set = MakeRunSet(User);
        Set->SetFileName(Dir.File(std::string(User) + ".mps").c_str());
        Window->AddDataSet(TableOf(Set));
    }
    Window->SortByColumn(3);
    EXPECT_EQ(Window->DBGrid->GetCells(3, 1), "Amy");
    EXPECT_EQ(Window->DBGrid->GetCells(3, 3), "carl");
    Window->SortByColumn(8);  // Loaded: nothing
    EXPECT_EQ(Window->ExpTable.SortField(), TRegField::User);
    Window->SortByColumn(1);
    EXPECT_EQ(Window->ExpTable.SortField(), TRegField::FileName);
    EXPECT_EQ(Window->DBGrid->GetCells(1, 1), "Amy.mps");
}

TEST_F(ExpSetup, TextReportOfATable)
{
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann");
    Set->SetFileName("/data/run.mps");
    const std::string File = Dir.File("report.txt");
    ASSERT_TRUE(Window->ExportText(File, TableOf(Set)));
    const std::string Rule(83, '-');
    EXPECT_EQ(ReadFileText(File),
              "Zelmora experiment\r\nOriginal file name: /data/run.mps\r\nDate: 1/12/2006 12:30\r\n"
              "User: Ann\r\nCompoundName: Stearic acid\r\nSubstrate: \r\nSubphase: \r\nTemperature: \r\n"
              "\r\nData\r\n" +
                  Rule + "\r\n  No      A,cm2 Rotbar-P,rev\r\n" + Rule +
                  "\r\n"  // the long heading widens its column
                  "   1       12.3     1.23e+03\r\n   2       24.7     0.000123\r\n" +
                  Rule + "\r\n");
    // Without a table nothing is written.
    EXPECT_FALSE(Window->ExportText(Dir.File("none.txt"), nullptr));
    EXPECT_FALSE(IsExistingFile(Dir.File("none.txt")));
    UseDataSetManager.Release(Set);
}

TEST_F(ExpSetup, TableViewFollowsTheRecordAndAddedRows)
{
    OpenWindow();
    ISXDataSet* Empty = UseDataSetManager.Create();
    Empty->SetFileName(Dir.File("empty.mps").c_str());
    ISXDataSet* Set = MakeRunSet("Ann", 0);
    Set->SetFileName(Dir.File("run.mps").c_str());
    // A set without tables cannot be entered by a table: enter one with a table, then
    // look at a record without a loaded set.
    Window->AddDataSet(TableOf(Set));
    Window->Scroll(0);
    Window->SBLoadUnloadClick(nullptr);
    EXPECT_EQ(Window->SGExperimentData->GetCells(1, 1), "None");
    EXPECT_FALSE(Window->SGExperimentData->GetEnabled());
    Window->SBLoadUnloadClick(nullptr);
    ASSERT_NE(Window->CurrentTable(), nullptr);
    // No rows: one blank row, disabled; rows added later appear, still disabled.
    EXPECT_EQ(Window->SGExperimentData->GetRowCount(), 2);
    EXPECT_FALSE(Window->SGExperimentData->GetEnabled());
    TPTableData Data(Window->CurrentTable());
    Data.AddRows(2);
    Data.SetData(0, 1, 2.5f);
    Window->Perform(WM_ROWSADDED, reinterpret_cast<WPARAM>(Window->CurrentTable()), (LPARAM(0) << 32) | 1);
    EXPECT_EQ(Window->SGExperimentData->GetRowCount(), 3);
    EXPECT_EQ(Window->SGExperimentData->GetCells(1, 2), FloatToStrF(2.5, ffFixed, 12, 3));
    EXPECT_EQ(Window->SGExperimentData->GetCells(0, 2), "2");
    EXPECT_FALSE(Window->SGExperimentData->GetEnabled());
    UseDataSetManager.Release(Empty);
}

TEST_F(ExpSetup, RunningTableShowsEveryRowOfEachAnnouncedRange)
{
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann", 2);
    Set->SetFileName(Dir.File("run.mps").c_str());
    Window->AddDataSet(TableOf(Set));
    Window->Scroll(0);
    ASSERT_EQ(Window->CurrentTable(), TableOf(Set));
    TStringGrid* Grid = Window->SGExperimentData;
    TPTableData Data(TableOf(Set));
    // The run adds several rows between two announcements; each names all of them.
    for (int Batch = 0; Batch < 3; ++Batch) {
        const int First = Data.GetNumRows();
        for (int k = 0; k < 5; ++k) {
            const int Row = Data.GetNumRows();
            Data.AddRows(1);
            Data.SetData(0, Row, 100.f + static_cast<float>(Row));
            Data.SetData(1, Row, -0.5f * static_cast<float>(Row));
        }
        Window->Perform(
            WM_ROWSADDED, reinterpret_cast<WPARAM>(TableOf(Set)),
            MakeRowsAddedRange(static_cast<std::uint32_t>(First), static_cast<std::uint32_t>(Data.GetNumRows() - 1)));
    }
    ASSERT_EQ(Grid->GetRowCount(), 18);
    for (int r = 0; r < Data.GetNumRows(); ++r) {
        EXPECT_EQ(Grid->GetCells(0, r + 1), std::to_string(r + 1));
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(Grid->GetCells(c + 1, r + 1), FloatToStrF(Data.GetData(c, r), ffFixed, 12, 3)) << r << "," << c;
    }
    // Rows of a table not shown are no business of the view.
    ISXDataSet* Other = MakeRunSet("Bob", 2);
    TPTableData OtherData(TableOf(Other));
    OtherData.AddRows(40);
    Window->Perform(WM_ROWSADDED, reinterpret_cast<WPARAM>(TableOf(Other)), MakeRowsAddedRange(2, 41));
    EXPECT_EQ(Grid->GetRowCount(), 18);
    UseDataSetManager.Release(Other);
}

TEST_F(ExpSetup, ADayLongTableOnDiskIsShownWithoutATextPerCell)
{
    constexpr int Rows = 864000;
    OpenWindow();
    Window->Show();
    Window->PageControl->SetActivePage(Window->tsDataSheets);
    const std::string File = Dir.File("day.mps");
    {
        ISXDataSet* Set = MakeRunSet("Ann", 0);
        TPTableData Data(TableOf(Set));
        Data.SetNumRows(Rows);
        for (int r = 0; r < Rows; ++r) {
            Data.SetData(0, r, 0.1f * static_cast<float>(r));
            Data.SetData(1, r, static_cast<float>(Rows - r));
        }
        ASSERT_TRUE(SaveDataSet(File, Set));
        UseDataSetManager.Release(Set);
    }
    TDialogRecorder Dialogs;
    Dialogs.Answers.push_back(TDialogAnswer{mrOk, File, 0});
    Window->NavigatorButtons[TFExpSetup::nbInsert]->Click();
    ASSERT_NE(Window->CurrentTable(), nullptr);
    TPTableData Data(Window->CurrentTable());
    ASSERT_EQ(Data.GetNumRows(), Rows);
    TStringGrid* Grid = Window->SGExperimentData;
    auto ShowsTheWholeTable = [&] {
        EXPECT_EQ(Grid->GetRowCount(), Rows + 1);
        EXPECT_EQ(Grid->KeptCellCount(), 0u);
        EXPECT_EQ(Grid->GetCells(2, 0), "Rotbar-P, rev");
        EXPECT_EQ(Grid->GetCells(0, Rows), std::to_string(Rows));
        EXPECT_EQ(Grid->GetCells(1, Rows), FloatToStrF(Data.GetData(0, Rows - 1), ffFixed, 12, 3));
        EXPECT_EQ(Grid->GetCells(2, Rows), FloatToStrF(1.0, ffFixed, 12, 3));
    };
    ShowsTheWholeTable();
    // The operator scrolls to the end: the last row is drawn in view.
    Grid->SetTopRow(Rows);
    Grid->Repaint();
    EXPECT_GT(Grid->GetTopRow(), Rows - 20);
    const TRect Last = Grid->CellRect(2, Rows);
    EXPECT_GT(Last.Bottom, Last.Top);
    EXPECT_LE(Last.Bottom, Grid->ClientHeight());
    // Choosing the table again, and entering the set again as a stroke's start does,
    // show it the same way.
    Window->CBExperimentTablesClick(nullptr);
    ShowsTheWholeTable();
    Window->AddDataSet(Window->CurrentTable());
    EXPECT_EQ(Window->ExpTable.Count(), 1);
    ShowsTheWholeTable();
}

// A filer that counts the files it reads and writes and passes every call on.
class TCountingFiler : public ISXFiler {
public:
    explicit TCountingFiler(ISXFiler* Inner) : Inner(Inner) {}
    const char* GetLastError() override { return Inner->GetLastError(); }
    bool Save(const char* FileName, ISXDataSet* DataSet, int Flags) override
    {
        ++Saves;
        return Inner->Save(FileName, DataSet, Flags);
    }
    bool Load(const char* FileName, ISXDataSet* DataSet, int Flags, int Mode) override
    {
        ++Loads;
        return Inner->Load(FileName, DataSet, Flags, Mode);
    }
    bool LoadProperties(const char* FileName, ISXDataSet* DataSet) override
    {
        ++PropertyLoads;
        return Inner->LoadProperties(FileName, DataSet);
    }
    bool SaveProperties(const char* FileName, ISXDataSet* DataSet) override
    {
        ++PropertySaves;
        return Inner->SaveProperties(FileName, DataSet);
    }
    ISXFiler* Inner;
    int Loads = 0, Saves = 0, PropertyLoads = 0, PropertySaves = 0;
};

// Where the bytes of a set file's description property lie: its first byte and size.
std::pair<std::size_t, std::size_t> DescriptionBytes(const std::string& File)
{
    const std::string Key = std::string("\x11\0\0\0", 4) + "ZelExperimentInfo";
    const std::size_t At = File.find(Key);
    if (At == std::string::npos || At + Key.size() + 4 > File.size()) return {0, 0};
    std::uint32_t Size = 0;
    std::memcpy(&Size, File.data() + At + Key.size(), 4);
    return {At + Key.size() + 4, Size};
}

TEST_F(ExpSetup, AnUnloadedRecordsSetFileIsReadOnlyToWriteAChangedDescription)
{
    const std::string File = RegisterUnloadedRun();
    TCountingFiler Counting(Filer);
    Filer = &Counting;
    // A new table list changes no description: the set file is not read for it.
    Window->Scroll(0);
    Window->UpdateTableNames();
    EXPECT_EQ(Counting.Loads, 0);
    EXPECT_EQ(Counting.Saves, 0);
    EXPECT_EQ(Window->ExpTable.Record(0).StrTables, "");
    // A changed description is written into the file's properties, once; the tables are
    // never loaded, and their bytes stay as they were.
    const std::string Before = ReadFileText(File);
    EXPECT_TRUE(Window->EditField(TRegField::Compound, "Behenic acid"));
    EXPECT_EQ(Counting.Loads, 0);
    EXPECT_EQ(Counting.Saves, 0);
    EXPECT_EQ(Counting.PropertyLoads, 1);
    EXPECT_EQ(Counting.PropertySaves, 1);
    Filer = Counting.Inner;
    const std::string After = ReadFileText(File);
    ASSERT_EQ(After.size(), Before.size());
    const auto [Start, Size] = DescriptionBytes(Before);
    ASSERT_GT(Size, 0u);
    EXPECT_EQ(DescriptionBytes(After), std::make_pair(Start, Size));
    EXPECT_EQ(After.substr(0, Start), Before.substr(0, Start));
    EXPECT_NE(After.substr(Start, Size), Before.substr(Start, Size));
    EXPECT_EQ(After.substr(Start + Size, After.size() - 4 - Start - Size),
              Before.substr(Start + Size, Before.size() - 4 - Start - Size));
    ISXDataSet* Back = LoadDataSet(File);
    ASSERT_NE(Back, nullptr);
    TSXPropertyRef<TZelExperimentInfo> Info(Back, PropExperimentInfo, false);
    ASSERT_NE(Info.Get(), nullptr);
    EXPECT_EQ(ReadFixedText(Info.Get()->CompoundName), "Behenic acid");
    EXPECT_EQ(ReadFixedText(Info.Get()->UserName), "Ann");
    EXPECT_NE(TableOf(Back), nullptr);
    UseDataSetManager.Release(Back);
    // Without a filer no set can be had, whatever the post changes.
    Filer = nullptr;
    TDialogRecorder Dialogs;
    Window->UpdateTableNames();
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text, "Save data error!");
    Filer = Counting.Inner;
}

TEST_F(ExpSetup, ADamagedSetFileIsLeftAsItIsWhenAnUnloadedRecordsDescriptionChanges)
{
    const std::string File = RegisterUnloadedRun();
    // One byte of a table's cells is spoilt: the checksum no longer holds.
    std::string Damaged = ReadFileText(File);
    Damaged[Damaged.size() - 6] ^= 0x40;
    WriteFileText(File, Damaged);
    Window->Scroll(0);
    TDialogRecorder Dialogs;
    EXPECT_FALSE(Window->EditField(TRegField::User, "Bob"));
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text, "Save data error!");
    EXPECT_EQ(ReadFileText(File), Damaged);
    EXPECT_EQ(Window->ExpTable.Record(0).User, "Ann");
}

// The register as the operator drives it: popup items, the grid's editor, its titles,
// the navigator and the Delete key.
class ExpSetupRegister : public ExpSetup {
protected:
    // Registers three saved runs in the working folder, users bob, Amy and carl.
    void RegisterRuns()
    {
        OpenWindow("[ExpSetupForm]\nWorkDir=" + Dir.Path() + "\n");
        Window->Show();
        Window->PageControl->SetActivePage(Window->tsDataSheets);
        for (const char* User : {"bob", "Amy", "carl"}) {
            ISXDataSet* Set = MakeRunSet(User);
            Set->SetFileName(Dir.File(std::string(User) + ".mps").c_str());
            Window->AddDataSet(TableOf(Set));
        }
        Application->ProcessMessages();
    }
    int LoadedCount() const
    {
        int Loaded = 0;
        for (int i = 0; i < Window->ExpTable.Count(); ++i) Loaded += Window->ExpTable.Record(i).Loaded() ? 1 : 0;
        return Loaded;
    }
    static void Choose(TMenuItem* Item) { Item->PlatformAction()->trigger(); }
    // Types Text into the grid's cell and closes the editor with Enter.
    void EditCell(int Col, int Row, const std::string& Text)
    {
        Window->DBGrid->FocusCell(Col, Row);
        Window->DBGrid->SetEditorMode(true);
        ASSERT_TRUE(Window->DBGrid->GetEditorMode()) << Col << "," << Row;
        Window->DBGrid->InplaceEditor()->SetText(Text);
        WidgetInput::PressKey(Window->DBGrid->InplaceEditor(), Qt::Key_Return, "\r");
    }
};

TEST_F(ExpSetupRegister, PopupMenuItemsAndTheirEffects)
{
    RegisterRuns();
    TMenuItem* Root = Window->PopupMenu->Items();
    std::vector<std::string> Captions;
    for (int i = 0; i < Root->Count(); ++i) Captions.push_back(Root->Items(i)->GetCaption());
    EXPECT_EQ(Captions, (std::vector<std::string>{"Unload", "Unload All", "Remove empty file records", "Clear table",
                                                  "-", "Show experiment info", "Export ..."}));
    EXPECT_FALSE(Window->MIExport->GetVisible());
    // The right button over the grid opens it.
    WidgetInput::Click(Window->DBGrid, 40, 40, Qt::RightButton);
    EXPECT_TRUE(Window->PopupMenu->IsOpen());
    Root->PlatformMenu()->close();

    // Load / Unload follows the button, caption included.
    Window->Scroll(0);
    ASSERT_NE(Window->CurrentDataSet(), nullptr);
    EXPECT_TRUE(Window->miShowInfo->GetEnabled());
    Choose(Window->MILoadUnload);
    EXPECT_EQ(Window->CurrentDataSet(), nullptr);
    EXPECT_EQ(Window->MILoadUnload->GetCaption(), "Load");
    EXPECT_EQ(Window->SBLoadUnload->GetCaption(), "Load");
    EXPECT_FALSE(Window->miShowInfo->GetEnabled());
    EXPECT_EQ(LoadedCount(), 2);
    Choose(Window->MILoadUnload);
    EXPECT_NE(Window->CurrentDataSet(), nullptr);
    EXPECT_EQ(Window->MILoadUnload->GetCaption(), "Unload");

    // A set without its description text: the information box.
    {
        TDialogRecorder Dialogs;
        Choose(Window->miShowInfo);
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_EQ(Dialogs.Requests[0].Text, "No information");
    }

    Choose(Window->MIUnloadAll);
    EXPECT_EQ(LoadedCount(), 0);
    EXPECT_EQ(Window->MILoadUnload->GetCaption(), "Load");
    EXPECT_EQ(Window->ExpTable.Count(), 3);

    // Remove empty file records: only the record whose file is gone.
    std::remove(Dir.File("Amy.mps").c_str());
    Choose(Window->MIRemoveEmpty);
    ASSERT_EQ(Window->ExpTable.Count(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_NE(Window->ExpTable.Record(i).User, "Amy");
    Choose(Window->MIRemoveEmpty);
    EXPECT_EQ(Window->ExpTable.Count(), 2);

    // Clear table: no record, the files stay; the register file holds none after a restart.
    Choose(Window->MIClearTable);
    EXPECT_EQ(Window->ExpTable.Count(), 0);
    EXPECT_TRUE(IsExistingFile(Dir.File("bob.mps")));
    EXPECT_TRUE(IsExistingFile(Dir.File("carl.mps")));
    Reopen();
    EXPECT_EQ(Window->ExpTable.Count(), 0);
}

TEST_F(ExpSetupRegister, GridEditsRenameTheFileAndRewriteAnUnloadedSet)
{
    RegisterRuns();
    Window->UnloadAll();
    const int Row = Window->FindByDataName("bob.mps") + 1;
    ASSERT_GT(Row, 0);
    // The computed columns never open an editor.
    for (int Col : {1, 2, 8}) {
        Window->DBGrid->FocusCell(Col, Row);
        Window->DBGrid->SetEditorMode(true);
        EXPECT_FALSE(Window->DBGrid->GetEditorMode()) << Col;
    }
    // An unloaded record's description texts go into its set file.
    struct Case {
        int Col;
        std::string Text;
    };
    const Case Cases[] = {{3, "Zoe"}, {4, "Behenic acid"}, {5, "Mica"}, {6, "Water"}, {7, "21.5"}};
    for (const Case& C : Cases) EditCell(C.Col, Row, C.Text);
    {
        ISXDataSet* Back = LoadDataSet(Dir.File("bob.mps"));
        ASSERT_NE(Back, nullptr);
        TSXPropertyRef<TZelExperimentInfo> Info(Back, PropExperimentInfo, false);
        ASSERT_NE(Info.Get(), nullptr);
        EXPECT_EQ(ReadFixedText(Info.Get()->UserName), "Zoe");
        EXPECT_EQ(ReadFixedText(Info.Get()->CompoundName), "Behenic acid");
        EXPECT_EQ(ReadFixedText(Info.Get()->Substrate), "Mica");
        EXPECT_EQ(ReadFixedText(Info.Get()->Subphase), "Water");
        EXPECT_EQ(ReadFixedText(Info.Get()->Temperature), "21.5");
        UseDataSetManager.Release(Back);
    }
    EXPECT_EQ(Window->DBGrid->GetCells(3, Row), "Zoe");
    EXPECT_EQ(LoadedCount(), 0);

    // The file-name cell renames the file into the working folder.
    EditCell(9, Row, "renamed.mps");
    const int Renamed = Window->FindByDataName("renamed.mps");
    ASSERT_GE(Renamed, 0);
    EXPECT_EQ(Window->ExpTable.Record(Renamed).FileName, Dir.File("renamed.mps"));
    EXPECT_TRUE(IsExistingFile(Dir.File("renamed.mps")));
    EXPECT_FALSE(IsExistingFile(Dir.File("bob.mps")));
    EXPECT_EQ(Window->DBGrid->GetCells(9, Renamed + 1), Dir.File("renamed.mps"));

    // A refused edit: the box, and the grid shows the record's value again.
    std::remove(Dir.File("renamed.mps").c_str());
    TDialogRecorder Dialogs;
    EditCell(3, Renamed + 1, "Max");
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text, "File " + Dir.File("renamed.mps") + " not found!");
    EXPECT_EQ(Window->DBGrid->GetCells(3, Renamed + 1), "Zoe");
}

TEST_F(ExpSetupRegister, TitleClicksNavigatorAndDeleteKey)
{
    RegisterRuns();
    const TRect User = Window->DBGrid->CellRect(3, 0);
    WidgetInput::Click(Window->DBGrid, User.Left + 3, User.Top + 3);
    EXPECT_EQ(Window->ExpTable.SortField(), TRegField::User);
    EXPECT_EQ(Window->DBGrid->GetCells(3, 1), "Amy");
    const TRect Loaded = Window->DBGrid->CellRect(8, 0);
    WidgetInput::Click(Window->DBGrid, Loaded.Left + 3, Loaded.Top + 3);
    EXPECT_EQ(Window->ExpTable.SortField(), TRegField::User);

    struct Case {
        TFExpSetup::TNavigateBtn Button;
        int RecNo;
    };
    const Case Moves[] = {{TFExpSetup::nbLast, 2},  {TFExpSetup::nbNext, 2},  {TFExpSetup::nbPrior, 1},
                          {TFExpSetup::nbFirst, 0}, {TFExpSetup::nbPrior, 0}, {TFExpSetup::nbNext, 1}};
    for (const Case& C : Moves) {
        Window->NavigatorButtons[C.Button]->Click();
        EXPECT_EQ(Window->RecNo(), C.RecNo) << C.Button;
    }
    EXPECT_TRUE(Window->NavigatorButtons[TFExpSetup::nbFirst]->Flat);

    // Insert opens a set file; Delete (button or key) asks about the file.
    TDialogRecorder Dialogs;
    Dialogs.Answers.push_back(TDialogAnswer{mrOk, Dir.File("carl.mps"), 0});
    Window->NavigatorButtons[TFExpSetup::nbInsert]->Click();
    ASSERT_EQ(Window->ExpTable.Count(), 4);
    EXPECT_EQ(Dialogs.Requests.back().Kind, TDialogKind::OpenFile);
    Dialogs.Answer(mrNo);
    Window->NavigatorButtons[TFExpSetup::nbDelete]->Click();
    EXPECT_EQ(Window->ExpTable.Count(), 3);
    EXPECT_TRUE(IsExistingFile(Dir.File("carl.mps")));
    Window->Scroll(0);
    const std::string First = Window->ExpTable.Record(0).FileName;
    Dialogs.Answer(mrYes);
    WidgetInput::PressKey(Window->DBGrid, Qt::Key_Delete);
    EXPECT_EQ(Window->ExpTable.Count(), 2);
    EXPECT_FALSE(IsExistingFile(First));
    EXPECT_EQ(Dialogs.Requests.back().Text, "Do you want delete file from hard disk?");
}

TEST_F(ExpSetup, CellCorrectionsGoIntoTheTableAndEveryGraphOfIt)
{
    ISXDataSet* Set = OpenWithRun();
    ASSERT_EQ(Window->CurrentTable(), TableOf(Set));
    TFGraph* Graph = NewGraph();
    Graph->SetData(TableOf(Set), "Area", "Rotating barrier position", nullptr);
    auto LeftY = [&](int Row) { return Graph->Chart->LineSeries()->GetItem(0)->Points().at(Row).y; };
    TStringGrid* Grid = Window->SGExperimentData;
    auto Type = [&](int Col, int Row, const std::string& Text) {
        Grid->FocusCell(Col, Row);
        Grid->SetEditorMode(true);
        ASSERT_TRUE(Grid->GetEditorMode());
        Grid->InplaceEditor()->SetText(Text);
    };

    // Enter: a comma or a point, the value goes into the table and the graph follows.
    Type(2, 2, "2,5");
    WidgetInput::PressKey(Grid->InplaceEditor(), Qt::Key_Return, "\r");
    TPTableData Data(TableOf(Set));
    EXPECT_FLOAT_EQ(Data.GetData(1, 1), 2.5f);
    EXPECT_EQ(Grid->GetCells(2, 2), FloatToStrF(2.5, ffFixed, 12, 3));
    Application->ProcessMessages();
    EXPECT_DOUBLE_EQ(LeftY(1), 2.5);

    // Moving away without Enter drops the text; a text that is no number changes nothing
    // and is told with the values a cell takes.
    Type(1, 1, "99");
    Grid->FocusCell(1, 2);
    EXPECT_EQ(Grid->GetCells(1, 1), FloatToStrF(Data.GetData(0, 0), ffFixed, 12, 3));
    {
        TDialogRecorder Dialogs;
        Type(2, 1, "abc");
        WidgetInput::PressKey(Grid->InplaceEditor(), Qt::Key_Return, "\r");
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_EQ(Dialogs.Requests[0].Text,
                  "Wrong value. This value must be 'a number from -3.402823E+38 to 3.402823E+38'");
    }
    EXPECT_FLOAT_EQ(Data.GetData(1, 0), 1234.f);
    EXPECT_EQ(Grid->GetCells(2, 1), FloatToStrF(1234.0, ffFixed, 12, 3));
    EXPECT_FLOAT_EQ(Data.GetData(0, 0), 12.3456f);
    FreeForm(Graph);
}

// A cell of a set's table is a 32-bit float: the data sheet takes a typed value only when
// such a cell holds it, so no infinity or NaN ever reaches the set (or its file); any
// other text is refused with the values a cell takes, and the cell keeps its value.
TEST_F(ExpSetup, ACellTakesOnlyAValueItsColumnHolds)
{
    ISXDataSet* Set = OpenWithRun();
    ASSERT_EQ(Window->CurrentTable(), TableOf(Set));
    TFGraph* Graph = NewGraph();
    Graph->SetData(TableOf(Set), "Area", "Rotating barrier position", nullptr);
    TStringGrid* Grid = Window->SGExperimentData;
    TPTableData Data(TableOf(Set));
    constexpr float Largest = std::numeric_limits<float>::max();
    const struct Case {
        const char* Text;
        bool Taken;
        float Stored;
    } Cases[] = {
        {"2,5", true, 2.5f},
        {"-7.25", true, -7.25f},
        {"3.402823e38", true, 3.402823e38f},
        // The largest float as the view writes it, typed back: the float it rounds to.
        {"3.40282346639E+38", true, Largest},
        {"-3.4028235e38", true, -Largest},
        {"1e-50", true, 0.f},  // below the float's smallest step: rounded, as any digit is
        {"1e39", false, 0},
        {"-1e39", false, 0},
        {"3.5e38", false, 0},
        {"1e400", false, 0},
        {"inf", false, 0},
        {"NaN", false, 0},
        {"abc", false, 0},
        {"", false, 0},
    };
    const std::string Refusal = "Wrong value. This value must be 'a number from -3.402823E+38 to 3.402823E+38'";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        const float Before = Data.GetData(1, 2);
        TDialogRecorder Dialogs;
        Grid->FocusCell(2, 3);
        Grid->SetEditorMode(true);
        ASSERT_TRUE(Grid->GetEditorMode());
        Grid->InplaceEditor()->SetText(C.Text);
        WidgetInput::PressKey(Grid->InplaceEditor(), Qt::Key_Return, "\r");
        Application->ProcessMessages();
        const float Held = C.Taken ? C.Stored : Before;
        EXPECT_EQ(Data.GetData(1, 2), Held);
        EXPECT_EQ(Grid->GetCells(2, 3), FloatToStrF(Held, ffFixed, 12, 3));
        EXPECT_EQ(Graph->Chart->LineSeries()->GetItem(0)->Points().at(2).y, static_cast<double>(Held));
        if (C.Taken) {
            EXPECT_TRUE(Dialogs.Requests.empty());
        } else {
            ASSERT_EQ(Dialogs.Requests.size(), 1u);
            EXPECT_EQ(Dialogs.Requests[0].Text, Refusal);
        }
    }
    // The set written to its file and read back holds the last value taken, and only
    // finite values.
    const std::string File = Dir.File("corrected.mps");
    ASSERT_TRUE(SaveDataSet(File, Set));
    ISXDataSet* Back = LoadDataSet(File);
    ASSERT_NE(Back, nullptr);
    TPTableData Read(TableOf(Back));
    EXPECT_EQ(Read.GetData(1, 2), 0.f);
    EXPECT_EQ(FindNonFiniteCells(TableOf(Back)).Count, 0);
    UseDataSetManager.Release(Back);
    FreeForm(Graph);
}

// A set written by an older program may hold an infinity: opened from its file and drawn
// without it, with one notice; the graph's axis follows the finite rows and all of them
// draw, and once the cell is set back in the data sheet the row draws too.
TEST_F(ExpSetup, ASetFileHoldingAnInfinityIsDrawnWithoutItAndTold)
{
    constexpr int Rows = 100000;
    constexpr int InfiniteRow = 40000;
    OpenWindow();
    MainArea();
    Window->Show();
    Window->PageControl->SetActivePage(Window->tsDataSheets);
    const std::string File = Dir.File("old.mps");
    {
        ISXDataSet* Set = UseDataSetManager.Create();
        ISXDataField* Field = MakeTable(
            Set, "Isotherm", {{"Mean molecular area (MA)", "MA", "A2"}, {"Surface pressure (SP)", "SP", "mN/m"}});
        TPTableData Data(Field);
        Data.SetNumRows(Rows);
        for (int r = 0; r < Rows; ++r) {
            Data.SetData(0, r, 20.f + 0.001f * static_cast<float>(Rows - r));
            Data.SetData(1, r, 0.0005f * static_cast<float>(r));
        }
        Data.SetData(1, InfiniteRow, std::numeric_limits<float>::infinity());
        ASSERT_TRUE(SaveDataSet(File, Set));
        UseDataSetManager.Release(Set);
    }
    {
        TDialogRecorder Dialogs;
        Dialogs.Answers.push_back(TDialogAnswer{mrOk, File, 0});
        Window->NavigatorButtons[TFExpSetup::nbInsert]->Click();
    }
    ASSERT_NE(Window->CurrentTable(), nullptr);
    EXPECT_EQ(Window->SGExperimentData->GetCells(2, InfiniteRow + 1), "INF");

    Window->CBGraphBottomAxis->SetItemIndex(0);
    Window->CBGraphLeftAxis->SetItemIndex(1);
    Window->CBGraphRightAxis->SetItemIndex(0);
    const std::size_t GraphsBefore = GraphManager.Graphs().size();
    {
        TDialogRecorder Dialogs;
        Window->SBCreateGraph->Click();
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_EQ(Dialogs.Requests[0].Text,
                  "The table Isotherm holds 1 value that is no finite number (SP, row 40001). Graphs draw the table "
                  "without it.");
    }
    ASSERT_EQ(GraphManager.Graphs().size(), GraphsBefore + 1);
    TFGraph* Graph = GraphManager.Graphs().back();
    // Every row, through the dialog's "Num points limitation".
    Graph->MIProperties->Click();
    ASSERT_NE(Graph->PropDialog, nullptr);
    Graph->PropDialog->TCAxis->ChooseTab(1);
    Graph->PropDialog->chkNumPointsLimitation->SetChecked(false);
    KVC::TKvLineSeries* Series = Graph->Chart->LineSeries()->GetItem(0);
    ASSERT_EQ(Series->GetCount(), Rows);
    KVC::TKvChart& Chart = *Graph->Chart;
    // Y labels for the finite rows' range, and the curve over the whole graph area.
    auto ShowsEveryRow = [&](double Top) {
        Chart.Display();
        EXPECT_DOUBLE_EQ(Chart.LeftAxis()->GetMin(), 0);
        EXPECT_DOUBLE_EQ(Chart.LeftAxis()->GetMax(), Top);
        EXPECT_GE(Chart.MeasureLabels(const_cast<TCanvas*>(Chart.Buffer().Canvas()), *Chart.LeftAxis(), true).size(),
                  3u);
        const TRect G = Chart.GraphRect();
        const TColor Line = Series->Pen()->GetColor();
        int Columns = 0;
        for (int X = G.Left; X < G.Right; ++X) {
            bool Drawn = false;
            for (int Y = G.Top; Y < G.Bottom && !Drawn; ++Y) Drawn = Chart.Buffer().Canvas()->GetPixel(X, Y) == Line;
            Columns += Drawn;
        }
        EXPECT_GE(Columns, G.Width() - 2);
    };
    ShowsEveryRow(static_cast<double>(0.0005f * static_cast<float>(Rows - 1)));

    // The cell set back in the data sheet, above every other row: the axis reaches it, and
    // no notice.
    TDialogRecorder Dialogs;
    TStringGrid* Grid = Window->SGExperimentData;
    Grid->FocusCell(2, InfiniteRow + 1);
    Grid->SetEditorMode(true);
    Grid->InplaceEditor()->SetText("60");
    WidgetInput::PressKey(Grid->InplaceEditor(), Qt::Key_Return, "\r");
    Application->ProcessMessages();
    EXPECT_TRUE(Dialogs.Requests.empty());
    EXPECT_EQ(Series->Points().at(InfiniteRow).y, 60);
    ShowsEveryRow(60);
    FreeForm(Graph);
}

TEST_F(ExpSetup, CreateGraphFromTheRegister)
{
    ISXDataSet* Set = OpenWithRun();
    ASSERT_NE(Window->CurrentTable(), nullptr);
    EXPECT_TRUE(Window->SBCreateGraph->GetEnabled());
    EXPECT_EQ(Window->CBGraphBottomAxis->Items().Lines(),
              (std::vector<std::string>{"Area", "Rotating barrier position"}));
    EXPECT_EQ(Window->CBGraphRightAxis->Items().Lines(),
              (std::vector<std::string>{"None", "Area", "Rotating barrier position"}));
    // No default axes in this table: no choice, and the box until the operator picks one.
    EXPECT_EQ(Window->CBGraphBottomAxis->GetItemIndex(), -1);
    const std::size_t GraphsBefore = GraphManager.Graphs().size();
    {
        TDialogRecorder Dialogs;
        Window->SBCreateGraph->Click();
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_EQ(Dialogs.Requests[0].Text, "Unknown bottom axis data!");
    }
    EXPECT_EQ(GraphManager.Graphs().size(), GraphsBefore);

    Window->CBGraphBottomAxis->SetItemIndex(0);
    Window->CBGraphLeftAxis->SetItemIndex(1);
    Window->CBGraphRightAxis->SetItemIndex(0);
    Window->SBCreateGraph->Click();
    ASSERT_EQ(GraphManager.Graphs().size(), GraphsBefore + 1);
    TFGraph* Graph = GraphManager.Graphs().back();
    EXPECT_EQ(Graph->GetCaption(), "Isotherm of Stearic acid");
    EXPECT_EQ(Graph->GraphProp.TitleText, "Isotherm of Stearic acid");
    EXPECT_TRUE(Graph->GetVisible());
    ASSERT_EQ(Graph->AxisLeft.Lines.size(), 1u);
    EXPECT_TRUE(Graph->AxisRight.Lines.empty());
    EXPECT_EQ(Graph->Chart->LineSeries()->GetItem(0)->Points().size(), 3u);

    // The graph's property dialog offers the register's tables after the graph's own run,
    // and a register name chosen there gives that record's table.
    Graph->MIProperties->Click();
    ASSERT_NE(Graph->PropDialog, nullptr);
    TStringList Offered;
    ASSERT_EQ(Window->ListTables(&Offered), 1);
    const std::vector<std::string> Items = Graph->PropDialog->CBExperiment->Items().Lines();
    ASSERT_FALSE(Items.empty());
    EXPECT_EQ(Items.back(), Offered[0]);
    EXPECT_EQ(Graph->PropDialog->ResolveSource(Offered[0]), TableOf(Set));
    EXPECT_EQ(Graph->PropDialog->ResolveSource("nothing.Isotherm"), nullptr);
    FreeForm(Graph);

    // A record without a loaded set: nothing to draw from.
    Window->SBLoadUnloadClick(nullptr);
    EXPECT_FALSE(Window->SBCreateGraph->GetEnabled());
}

// The axis lists are filled while the window shows, from the columns of the table the
// operator picks: each list becomes as wide as its longest column name, and everything
// beside and around it (the lists after it, the Create Graph button, the group) makes room.
TEST_F(ExpSetup, AxisListsFilledWhileTheWindowShowsKeepTheirWidthAndTellLongNamesInTheirTips)
{
    MainArea();
    OpenWindow();
    Window->Show();
    Window->PageControl->SetActivePage(Window->tsDataSheets);
    Application->ProcessMessages();
    ISXDataSet* Set = UseDataSetManager.Create();
    ISXDataField* Field = TPTableData::CreateSXTableData(Set, ZelTableCategory, "Isotherm", 3, 10);
    TPTableData Data(Field);
    Data.SetTableName("Isotherm");
    FillColumn(Data.GetColumnInfo(0), "Area Per Molecule (MA)", "MA", "nm2");
    FillColumn(Data.GetColumnInfo(1), "Surface pressure (SP)", "SP", "mN/m");
    FillColumn(Data.GetColumnInfo(2),
               "Pressure\xE2\x80\xA2"
               "Area Per Molecule (PS)",
               "PS", "");
    Data.AddRows(1);
    Set->SetFileName(Dir.File("run.mps").c_str());
    Window->AddDataSet(Field);
    Window->Scroll(0);
    Application->ProcessMessages();
    ASSERT_EQ(Window->CBGraphLeftAxis->Items().Count(), 3);
    // The lists keep their width, narrower than the longest name; each name is whole in
    // its item's tip, and the name chosen in the list's.
    for (TComboBox* List : {Window->CBGraphBottomAxis, Window->CBGraphLeftAxis, Window->CBGraphRightAxis}) {
        SCOPED_TRACE(List->Name);
        auto* Box = static_cast<QComboBox*>(List->Widget());
        EXPECT_EQ(Box->width(), 94);
        int Longest = 0;
        for (int i = 0; i < Box->count(); ++i) {
            Longest = std::max(Longest, Box->fontMetrics().horizontalAdvance(Box->itemText(i)));
            EXPECT_EQ(Box->itemData(i, Qt::ToolTipRole).toString(), Box->itemText(i));
        }
        EXPECT_GT(Longest, 94) << "the longest name must not fit the list's width";
        List->SetItemIndex(Box->count() - 1);
        EXPECT_EQ(Box->toolTip().toStdString(), List->GetText());
    }
    const std::vector<std::string> Clipped = ClippedTexts(Window);
    EXPECT_TRUE(Clipped.empty()) << Clipped.front();
    // The lists and the button stay side by side in one row, in their order.
    EXPECT_LT(Window->CBGraphBottomAxis->GetLeft() + Window->CBGraphBottomAxis->GetWidth(),
              Window->CBGraphLeftAxis->GetLeft());
    EXPECT_LT(Window->CBGraphLeftAxis->GetLeft() + Window->CBGraphLeftAxis->GetWidth(),
              Window->CBGraphRightAxis->GetLeft());
    EXPECT_LT(Window->CBGraphRightAxis->GetLeft() + Window->CBGraphRightAxis->GetWidth(),
              Window->SBCreateGraph->GetLeft());
    EXPECT_LE(Window->SBCreateGraph->GetLeft() + Window->SBCreateGraph->GetWidth(),
              Window->gbCreateGraph->ClientWidth());
}

// The register's lock: another program on the folder, or a lock file that cannot be
// opened, never holds the window; the operator is told and what the window changed is
// kept until the register can be written.

// The names the register file holds, in its order.
std::vector<std::string> NamesInRegister(const std::string& File)
{
    TRegTable Register;
    EXPECT_TRUE(Register.Open(File)) << Register.Error();
    std::vector<std::string> Names;
    for (int i = 0; i < Register.Count(); ++i)
        Names.push_back(Register.Record(i).DataName() + ":" + Register.Record(i).User);
    return Names;
}

// The register file's records as they are on the disk, read without opening the register
// (an opening would enter kept changes).
std::vector<TRegRecord> RecordsOnDisk(const std::string& File)
{
    std::vector<TRegRecord> Records;
    std::string Error;
    EXPECT_TRUE(TRegTable::Decode(ReadFileText(File), Records, Error)) << Error;
    return Records;
}

// How often the register on the disk lists the set file.
int TimesListed(const std::string& Register, const std::string& SetFile)
{
    int Times = 0;
    for (const TRegRecord& R : RecordsOnDisk(Register)) Times += R.FileName == SetFile ? 1 : 0;
    return Times;
}

// The files beside the register that hold kept changes or tell their owner.
std::vector<std::string> KeptFilesIn(const std::string& Folder)
{
    std::vector<std::string> Out;
    if (DIR* D = ::opendir(Folder.c_str())) {
        while (const dirent* E = ::readdir(D))
            if (std::string(E->d_name).rfind("exp.d.kept.", 0) == 0) Out.push_back(E->d_name);
        ::closedir(D);
    }
    return Out;
}

// Another program on the folder named by ZEL_PROGRAM_FOLDER. "hold NAME" enters a set
// whose register write stops half way, with the lock held, answering "holding"; the next
// command lets the write go on. "holdedit NAME TEXT" does the same with an edit of the
// compound of the record of NAME. "add NAME" enters a set. "keep NAME" enters a set while
// the lock is busy and answers "kept" and the file the change waits in. Other commands
// are answered with the register's names, after "entered NAMES; " when the command's
// change entered what a program that ended had kept.
TEST(ExpSetupOtherProgram, DISABLED_OnTheFolder)
{
    const char* Folder = std::getenv("ZEL_PROGRAM_FOLDER");
    if (!Folder) GTEST_SKIP() << "started by the tests of two programs only";
    TExpRegister Register;
    std::string Entered;
    Register.OnKeptEntered = [&](const std::vector<std::string>& Names) {
        for (const std::string& Name : Names) Entered += Name + " ";
    };
    ASSERT_TRUE(Register.Open(std::string(Folder) + "exp.d")) << Register.Error();
    const auto Enter = [&](const std::string& Name) {
        TRegRecord Record;
        Record.FileName = Folder + Name;
        Record.User = "Other";
        Record.Date = TRegDate{2006, 12, 2, 9, 0, 0, 0};
        Register.Append(Record);
    };
    const auto HoldWrite = [&] {
        Register.WriteFile = [](const std::string& Name, const std::string& Image, std::string& Error) {
            AnswerCommand("holding");
            std::string Next;
            NextCommand(Next);
            return WriteFileAtomically(Name, Image, &Error);
        };
    };
    std::string Line;
    while (NextCommand(Line)) {
        const std::size_t Blank = Line.find(' ');
        const std::string Command = Line.substr(0, Blank);
        const std::string Argument = Blank == std::string::npos ? "" : Line.substr(Blank + 1);
        if (Command == "hold") {
            HoldWrite();
            Enter(Argument);
            Register.WriteFile = nullptr;
        } else if (Command == "holdedit") {
            const std::size_t Space = Argument.find(' ');
            const int Index = Register.FindByDataName(Argument.substr(0, Space));
            ASSERT_GE(Index, 0);
            TRegRecord Record = Register.Record(Index);
            Record.Compound = Argument.substr(Space + 1);
            HoldWrite();
            Register.Update(Index, Record);
            Register.WriteFile = nullptr;
        } else if (Command == "add") {
            Enter(Argument);
        } else if (Command == "keep") {
            Enter(Argument);
            AnswerCommand(Register.Unwritten() ? "kept " + Register.KeptFile() : "written");
            continue;
        }
        std::string Names = Entered.empty() ? "" : "entered " + Entered + "; ";
        Entered.clear();
        for (int i = 0; i < Register.Count(); ++i) Names += Register.Record(i).DataName() + " ";
        AnswerCommand(Register.Unwritten() ? "kept: " + Register.Error() : Names);
    }
}

// The process state letter of /proc/<pid>/stat ('T' when stopped).
char ProcessState(pid_t Pid)
{
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
    const std::size_t Close = Text.rfind(')');
    return Close != std::string::npos && Close + 2 < Text.size() ? Text[Close + 2] : '?';
}

// The other program is stopped while it writes the register, its lock held: this program
// starts all the same and tells; a set it enters is kept, and once the other goes on,
// Retry writes it beside the other's.
TEST_F(ExpSetup, AProgramStoppedHoldingTheRegisterHoldsNeitherTheStartNorAChange)
{
    TSecondProgram Other("ExpSetupOtherProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Dir.Path()}});
    ASSERT_TRUE(Other.Started());
    std::string Answer;
    ASSERT_TRUE(Other.Run("hold other.mps", &Answer));
    ASSERT_EQ(Answer, "holding");
    ASSERT_EQ(::kill(Other.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(
        Application->ProcessMessagesUntil([&] { return ProcessState(Other.Pid()) == 'T'; }, ConditionWaitMs, false));

    TDialogRecorder Boxes;
    Boxes.Answer(IDCANCEL);
    Boxes.Answer(IDRETRY);
    bool OtherWentOn = false;
    // At the second question the other program is let go before Retry is answered.
    Boxes.OnShow = [&](const TDialogRequest&) {
        if (Boxes.Requests.size() != 2) return;
        ::kill(Other.Pid(), SIGCONT);
        std::string Names;
        OtherWentOn = Other.Run("go on", &Names) && Names == "other.mps ";
    };
    OpenWindow();
    ASSERT_NE(Window, nullptr);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Boxes.Requests.empty(); }, ConditionWaitMs, false));
    const TDialogRequest& Told = Boxes.Requests[0];
    EXPECT_EQ(Told.Flags & 0xFu, MB_RETRYCANCEL);
    EXPECT_EQ(Told.Caption, "Experimental Setup");
    EXPECT_NE(Told.Text.find("The register file " + Dir.File("exp.d") + " is in use by another program."),
              std::string::npos)
        << Told.Text;
    EXPECT_NE(Told.Text.find("read as it is on the disk"), std::string::npos) << Told.Text;
    EXPECT_EQ(ProcessState(Other.Pid()), 'T');

    ISXDataSet* Set = MakeRunSet("Ann");
    Set->SetFileName(Dir.File("run.mps").c_str());
    Window->AddDataSet(TableOf(Set));
    // Entered here, kept, and not written while the other holds the lock.
    ASSERT_EQ(Window->ExpTable.Count(), 1);
    EXPECT_EQ(Window->DBGrid->GetCells(1, 1), "run.mps");
    EXPECT_TRUE(Window->ExpTable.Unwritten());
    EXPECT_FALSE(FileExists(Dir.File("exp.d")));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() >= 2; }, ConditionWaitMs, false));
    EXPECT_NE(Boxes.Requests[1].Text.find("The record of run.mps waits in " + Dir.File("exp.d.kept.")),
              std::string::npos)
        << Boxes.Requests[1].Text;
    EXPECT_TRUE(OtherWentOn);
    EXPECT_FALSE(Window->ExpTable.Unwritten()) << Window->ExpTable.Error();
    EXPECT_EQ(Boxes.Requests.size(), 2u);
    EXPECT_EQ(NamesInRegister(Dir.File("exp.d")), (std::vector<std::string>{"run.mps:Ann", "other.mps:Other"}));
    EXPECT_EQ(Window->ExpTable.Count(), 2);
    EXPECT_EQ(Other.End(), 0);
}

// The window ends while the lock still cannot be taken: the operator is asked until what
// was kept is written, and learns where the records wait when giving up; the next start
// that gets the lock enters them and says so.
TEST_F(ExpSetup, AtTheEndKeptChangesAreWrittenOnceTheLockCanBeTaken)
{
    const std::string LockFile = Dir.File("exp.d.lock");
    ASSERT_EQ(::mkdir(LockFile.c_str(), 0777), 0);
    TDialogRecorder Boxes;
    Boxes.Default = TDialogAnswer{IDCANCEL};
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann");
    Set->SetFileName(Dir.File("run.mps").c_str());
    Window->AddDataSet(TableOf(Set));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() >= 2; }, ConditionWaitMs, false));
    ASSERT_TRUE(Window->ExpTable.Unwritten());
    const std::size_t Asked = Boxes.Requests.size();
    // Retry while the folder is still there asks again; the folder goes, and Retry writes.
    Boxes.Answer(IDRETRY);
    Boxes.Answer(IDRETRY);
    Boxes.OnShow = [&](const TDialogRequest&) {
        if (Boxes.Requests.size() == Asked + 2) ::rmdir(LockFile.c_str());
    };
    CloseWindow();
    ASSERT_EQ(Boxes.Requests.size(), Asked + 2);
    for (std::size_t i = Asked; i < Boxes.Requests.size(); ++i) {
        const std::string& Text = Boxes.Requests[i].Text;
        EXPECT_NE(Text.find("cannot be opened: Is a directory."), std::string::npos) << Text;
        EXPECT_NE(Text.find("not written yet"), std::string::npos) << Text;
        EXPECT_NE(Text.find("The record of run.mps waits in " + Dir.File("exp.d.kept.")), std::string::npos) << Text;
        EXPECT_NE(Text.find("Cancel to end and leave them kept"), std::string::npos) << Text;
        EXPECT_EQ(Boxes.Requests[i].Flags & 0xFu, MB_RETRYCANCEL);
    }
    EXPECT_EQ(NamesInRegister(Dir.File("exp.d")), (std::vector<std::string>{"run.mps:Ann"}));

    // Given up: the register file keeps what it had, the change waits beside it, and
    // nothing is asked again.
    ASSERT_EQ(::unlink(LockFile.c_str()), 0);
    ASSERT_EQ(::mkdir(LockFile.c_str(), 0777), 0);
    Boxes.OnShow = nullptr;
    Window = CreateForm<TFExpSetup>(nullptr);
    ISXDataSet* Second = MakeRunSet("Bob");
    Second->SetFileName(Dir.File("second.mps").c_str());
    Window->AddDataSet(TableOf(Second));
    const std::size_t Before = Boxes.Requests.size();
    CloseWindow();
    EXPECT_EQ(Boxes.Requests.size(), Before + 1);
    EXPECT_EQ(NamesInRegister(Dir.File("exp.d")), (std::vector<std::string>{"run.mps:Ann"}));
    EXPECT_TRUE(FileExists(Dir.File("second.mps")));
    EXPECT_EQ(KeptFilesIn(Dir.Path()).size(), 2u);  // the change and its owner
    ASSERT_EQ(::rmdir(LockFile.c_str()), 0);
    Window = CreateForm<TFExpSetup>(nullptr);
    ASSERT_TRUE(
        Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() > Before + 1; }, ConditionWaitMs, false));
    EXPECT_NE(Boxes.Requests.back().Text.find("were entered now: the record of second.mps."), std::string::npos)
        << Boxes.Requests.back().Text;
    CloseWindow();
    EXPECT_EQ(NamesInRegister(Dir.File("exp.d")), (std::vector<std::string>{"run.mps:Ann", "second.mps:Bob"}));
    EXPECT_EQ(KeptFilesIn(Dir.Path()), std::vector<std::string>{});
}

// A record the folder cannot keep without the lock is never promised: the register's
// boxes, while the program runs and at its end, say it could not be kept and name its set
// file to enter by hand, and no file of kept changes is there. The next start shows the
// register as its file holds it. (The register is given a name that leaves no room in the
// folder for its kept file's name: a failure that holds for the superuser too.)
TEST_F(ExpSetup, ARecordThatCannotBeKeptIsToldSoAndNamesItsSetFile)
{
    const std::string Register = Dir.File(std::string(241, 'r'));
    ASSERT_EQ(::mkdir((Register + ".lock").c_str(), 0777), 0);
    TDialogRecorder Boxes;
    Boxes.Default = TDialogAnswer{IDCANCEL};
    OpenWindow();
    Window->ExpTable.LockWaitMs = 50;
    const std::size_t Opened = Boxes.Requests.size();
    ASSERT_TRUE(Window->ExpTable.Open(Register)) << Window->ExpTable.Error();
    // The opening is told first: nothing is kept yet.
    ASSERT_TRUE(
        Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() > Opened; }, ConditionWaitMs, false));
    const std::size_t Before = Boxes.Requests.size();
    ISXDataSet* Set = MakeRunSet("Ann");
    Set->SetFileName(Dir.File("run.mps").c_str());
    Window->AddDataSet(TableOf(Set));
    ASSERT_TRUE(FileExists(Dir.File("run.mps")));
    ASSERT_TRUE(
        Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() > Before; }, ConditionWaitMs, false));
    CloseWindow();
    ASSERT_GE(Boxes.Requests.size(), Before + 2);
    const std::string NotKept =
        "The record of run.mps could not be kept: neither the register file nor a file of "
        "kept changes holds it, so it is lost when this program ends before the register can "
        "be written. Its set file is " +
        Dir.File("run.mps") + ": open it with File > Open to enter it by hand.";
    for (std::size_t i = Before; i < Boxes.Requests.size(); ++i) {
        const std::string& Text = Boxes.Requests[i].Text;
        EXPECT_NE(Text.find(NotKept), std::string::npos) << Text;
        EXPECT_EQ(Text.find("waits in"), std::string::npos) << Text;
        EXPECT_EQ(Text.find("will be entered"), std::string::npos) << Text;
        EXPECT_EQ(Text.find("leave them kept"), std::string::npos) << Text;
    }
    // The change's own box says why the kept file could not be made.
    EXPECT_NE(Boxes.Requests[Before].Text.find("could not be kept in " + Register + ".kept."), std::string::npos)
        << Boxes.Requests[Before].Text;
    EXPECT_NE(Boxes.Requests.back().Text.find("Cancel to end: what could not be kept is lost."), std::string::npos)
        << Boxes.Requests.back().Text;
    for (const std::string& Name : KeptFilesIn(Dir.Path())) ADD_FAILURE() << Name;
    std::vector<std::string> Beside;
    if (DIR* D = ::opendir(Dir.Path().c_str())) {
        while (const dirent* E = ::readdir(D))
            if (std::string(E->d_name).find(".kept.") != std::string::npos) Beside.push_back(E->d_name);
        ::closedir(D);
    }
    EXPECT_EQ(Beside, std::vector<std::string>{});

    // The next start, with the lock free: the register holds what its file holds.
    ASSERT_EQ(::rmdir((Register + ".lock").c_str()), 0);
    Window = CreateForm<TFExpSetup>(nullptr);
    ASSERT_TRUE(Window->ExpTable.Open(Register)) << Window->ExpTable.Error();
    EXPECT_EQ(Window->ExpTable.Count(), 0);
}

// Every path of the window that changes the register, with a folder where the lock file
// belongs: the start and the change are told with the reason, the register file is not
// written without the lock, and once the folder is gone the window's end writes what
// was kept.
TEST_F(ExpSetup, EveryRegisterChangeWithALockThatCannotBeOpenedIsToldAndKept)
{
    struct Case {
        const char* Path;
        std::vector<int> Answers;  // the window's own questions, before the lock's
        std::function<void(TFExpSetup*)> Change;
        std::vector<std::string> Landed;
    };
    const std::string Other = "other.mps:Bob";
    const Case Cases[] = {
        {"reading at start-up", {}, nullptr, {"run.mps:Ann", Other}},
        {"adding a set",
         {},
         [this](TFExpSetup* W) {
             ISXDataSet* Set = MakeRunSet("Cid");
             Set->SetFileName(Dir.File("new.mps").c_str());
             W->AddDataSet(TableOf(Set));
         },
         {"run.mps:Ann", Other, "new.mps:Cid"}},
        {"editing in the grid",
         {},
         [](TFExpSetup* W) { W->RegisterCellEdited(3, W->FindByDataName("run.mps") + 1, "Zoe"); },
         {"run.mps:Zoe", Other}},
        {"deleting",
         {mrNo},
         [](TFExpSetup* W) {
             W->Scroll(W->FindByDataName("run.mps"));
             W->DeleteRecord();
         },
         {Other}},
        {"clearing", {}, [](TFExpSetup* W) { W->ClearTable(); }, {}},
    };
    OpenWindow();
    CloseWindow();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        // A run entered before, loaded when the program ended, and another's record.
        Window = CreateForm<TFExpSetup>(nullptr);
        ISXDataSet* Set = MakeRunSet("Ann");
        Set->SetFileName(Dir.File("run.mps").c_str());
        Window->AddDataSet(TableOf(Set));
        CloseWindow();
        {
            TRegTable Writer;
            ASSERT_TRUE(Writer.Open(Dir.File("exp.d")));
            TRegRecord Record;
            Record.FileName = Dir.File("other.mps");
            Record.User = "Bob";
            Record.Date = TRegDate{2030, 1, 1, 0, 0, 0, 0};
            Writer.Append(Record);
        }
        const std::string LockFile = Dir.File("exp.d.lock");
        ASSERT_EQ(::unlink(LockFile.c_str()), 0);
        ASSERT_EQ(::mkdir(LockFile.c_str(), 0777), 0);
        const std::string Before = ReadFileText(Dir.File("exp.d"));

        TDialogRecorder Boxes;
        Boxes.Default = TDialogAnswer{IDCANCEL};
        Window = CreateForm<TFExpSetup>(nullptr);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Boxes.Requests.empty(); }, ConditionWaitMs, false));
        for (int Answer : C.Answers) Boxes.Answer(Answer);
        const std::size_t Expected = 1 + C.Answers.size() + (C.Change ? 1 : 0);
        if (C.Change) C.Change(Window);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() >= Expected; },
                                                      ConditionWaitMs, false));
        int LockBoxes = 0;
        for (const TDialogRequest& Box : Boxes.Requests)
            if (Box.Text.find("The register's lock file " + LockFile + " cannot be opened: Is a directory.") !=
                std::string::npos) {
                ++LockBoxes;
                EXPECT_EQ(Box.Flags & 0xFu, MB_RETRYCANCEL);
            }
        // The start tells; a change tells again (the start itself changes the records of
        // sets loaded in the earlier run, so it has something kept too).
        EXPECT_EQ(LockBoxes, C.Change ? 2 : 1);
        EXPECT_EQ(Boxes.Requests.size(), Expected);
        EXPECT_TRUE(Window->ExpTable.Unwritten());
        EXPECT_EQ(ReadFileText(Dir.File("exp.d")), Before);

        ASSERT_EQ(::rmdir(LockFile.c_str()), 0);
        const std::size_t Asked = Boxes.Requests.size();
        CloseWindow();
        EXPECT_EQ(Boxes.Requests.size(), Asked);
        std::vector<std::string> Landed = NamesInRegister(Dir.File("exp.d"));
        EXPECT_EQ(std::multiset<std::string>(Landed.begin(), Landed.end()),
                  std::multiset<std::string>(C.Landed.begin(), C.Landed.end()));
        std::remove(Dir.File("exp.d").c_str());
    }
}

// A register of many runs, as a lab's program folder holds it.
std::vector<TRegRecord> ManyRuns(const std::string& Folder, int Count)
{
    std::vector<TRegRecord> Records;
    for (int i = 0; i < Count; ++i) {
        TRegRecord R;
        R.FileName = Folder + "old" + std::to_string(i) + ".mps";
        R.User = "Lab";
        R.Date = TRegDate{2005, 1 + i % 12, 1 + i % 28, i / 60 % 24, i % 60, 0, 0};
        Records.push_back(R);
    }
    return Records;
}

// Stops the other program where it is and waits until it is stopped.
void StopProgram(TSecondProgram& Program)
{
    ASSERT_EQ(::kill(Program.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(
        Application->ProcessMessagesUntil([&] { return ProcessState(Program.Pid()) == 'T'; }, ConditionWaitMs, false));
}

// The lock is held by a program stopped inside its write. A third program enters a run's
// set without the lock, keeps it beside the register, and is killed: the set is on the
// disk, the register lacks it, the kept change waits. It is entered once, by whichever
// comes first: the stopped program's next change, that program's Insert of the same set,
// or the next start of the window, which tells the operator what came in.
TEST_F(ExpSetup, ARecordKeptByAProgramKilledWhileTheLockIsBusyIsEnteredOnce)
{
    enum class TEnter { OthersChange, OthersInsertOfTheSet, NextStart };
    const std::pair<TEnter, const char*> Cases[] = {{TEnter::OthersChange, "the other program's next change"},
                                                    {TEnter::OthersInsertOfTheSet, "the other program's Insert of it"},
                                                    {TEnter::NextStart, "the next start"}};
    OpenWindow();
    CloseWindow();
    const std::string Register = Dir.File("exp.d");
    const std::string Run = Dir.File("run.mps");
    const std::vector<TRegRecord> Old = ManyRuns(Dir.Path(), 1000);
    for (const auto& [Enter, Name] : Cases) {
        SCOPED_TRACE(Name);
        WriteFileText(Register, TRegTable::Encode(Old));
        WriteFileText(Run, "the run's set");
        TSecondProgram Holder("ExpSetupOtherProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Dir.Path()}});
        TSecondProgram Killed("ExpSetupOtherProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Dir.Path()}});
        std::string Answer;
        ASSERT_TRUE(Holder.Run("hold other.mps", &Answer));
        ASSERT_EQ(Answer, "holding");
        StopProgram(Holder);
        ASSERT_TRUE(Killed.Run("keep run.mps", &Answer));
        const std::string Kept = Answer.substr(std::string("kept ").size());
        ASSERT_EQ(Answer.rfind("kept " + Register + ".kept.", 0), 0u) << Answer;
        ASSERT_TRUE(FileExists(Kept));
        ASSERT_EQ(::kill(Killed.Pid(), SIGKILL), 0);
        EXPECT_EQ(Killed.End(), -1);
        ASSERT_EQ(::kill(Holder.Pid(), SIGCONT), 0);
        ASSERT_TRUE(Holder.Run("go on", &Answer));
        // The killed program's set is on the disk and its record only in the kept file.
        EXPECT_EQ(TimesListed(Register, Run), 0);
        EXPECT_EQ(RecordsOnDisk(Register).size(), Old.size() + 1);
        EXPECT_TRUE(FileExists(Kept));
        if (Enter == TEnter::OthersChange) {
            ASSERT_TRUE(Holder.Run("add late.mps", &Answer));
            EXPECT_EQ(Answer.rfind("entered run.mps ; ", 0), 0u) << Answer;
        } else if (Enter == TEnter::OthersInsertOfTheSet) {
            ASSERT_TRUE(Holder.Run("add run.mps", &Answer));
            EXPECT_EQ(Answer.rfind("entered run.mps ; ", 0), 0u) << Answer;
        }
        EXPECT_EQ(Holder.End(), 0);

        TDialogRecorder Boxes;
        Window = CreateForm<TFExpSetup>(nullptr);
        if (Enter == TEnter::NextStart) {
            ASSERT_TRUE(
                Application->ProcessMessagesUntil([&] { return !Boxes.Requests.empty(); }, ConditionWaitMs, false));
            EXPECT_EQ(Boxes.Requests[0].Flags & 0xFu, MB_OK);
            EXPECT_NE(Boxes.Requests[0].Text.find("could not write before it ended were entered now: the record of "
                                                  "run.mps."),
                      std::string::npos)
                << Boxes.Requests[0].Text;
        }
        EXPECT_EQ(Window->ExpTable.Count(), static_cast<int>(Old.size()) + (Enter == TEnter::OthersChange ? 3 : 2));
        CloseWindow();
        // Once in the register, with the other program's records and every old one; nothing
        // left kept; the set file as the killed program left it.
        EXPECT_EQ(TimesListed(Register, Run), 1);
        EXPECT_EQ(TimesListed(Register, Dir.File("other.mps")), 1);
        EXPECT_EQ(RecordsOnDisk(Register).size(), Old.size() + (Enter == TEnter::OthersChange ? 3 : 2));
        EXPECT_EQ(KeptFilesIn(Dir.Path()), std::vector<std::string>{});
        EXPECT_EQ(ReadFileText(Run), "the run's set");
    }
}

// The other program is stopped inside its edit of a record's compound; this window edits
// the same record's compound, keeps its change without the lock and names the record that
// waits; the other goes on and writes its edit. The window's end writes its own: the
// register lists the set once, with this window's text (its change reached the register
// later), and every other record as it was.
TEST_F(ExpSetup, TwoProgramsEditingOneRecordLeaveOneRecord)
{
    const std::string Register = Dir.File("exp.d");
    const std::vector<TRegRecord> Old = ManyRuns(Dir.Path(), 1000);
    WriteFileText(Register, TRegTable::Encode(Old));
    OpenWindow();
    ISXDataSet* Set = MakeRunSet("Ann");
    Set->SetFileName(Dir.File("run.mps").c_str());
    Window->AddDataSet(TableOf(Set));
    ASSERT_EQ(TimesListed(Register, Dir.File("run.mps")), 1);

    TSecondProgram Other("ExpSetupOtherProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Dir.Path()}});
    std::string Answer;
    ASSERT_TRUE(Other.Run("holdedit run.mps Palmitic acid", &Answer));
    ASSERT_EQ(Answer, "holding");
    StopProgram(Other);

    TDialogRecorder Boxes;
    Boxes.Default = TDialogAnswer{IDCANCEL};
    Window->RegisterCellEdited(4, Window->FindByDataName("run.mps") + 1, "Behenic acid");
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Boxes.Requests.empty(); }, ConditionWaitMs, false));
    const std::string& Told = Boxes.Requests[0].Text;
    EXPECT_NE(Told.find("The register file " + Register + " is in use by another program."), std::string::npos) << Told;
    EXPECT_NE(Told.find("The record of run.mps waits in " + Register + ".kept."), std::string::npos) << Told;
    EXPECT_NE(Told.find("will be entered in the register with its next change"), std::string::npos) << Told;
    ASSERT_EQ(KeptFilesIn(Dir.Path()).size(), 2u);  // the change and its owner

    ASSERT_EQ(::kill(Other.Pid(), SIGCONT), 0);
    ASSERT_TRUE(Other.Run("go on", &Answer));
    EXPECT_EQ(Other.End(), 0);
    for (const TRegRecord& R : RecordsOnDisk(Register)) {
        if (R.DataName() == "run.mps") {
            EXPECT_EQ(R.Compound, "Palmitic acid");
        }
    }

    CloseWindow();
    std::vector<TRegRecord> Rest;
    int Listed = 0;
    for (const TRegRecord& R : RecordsOnDisk(Register)) {
        if (R.DataName() != "run.mps") {
            Rest.push_back(R);
            continue;
        }
        ++Listed;
        EXPECT_EQ(R.Compound, "Behenic acid");
        EXPECT_EQ(R.User, "Ann");
    }
    EXPECT_EQ(Listed, 1);
    std::vector<TRegRecord> Expected = Old;
    for (auto* Records : {&Rest, &Expected})
        std::sort(Records->begin(), Records->end(),
                  [](const TRegRecord& A, const TRegRecord& B) { return A.FileName < B.FileName; });
    EXPECT_EQ(Rest, Expected);
    EXPECT_EQ(KeptFilesIn(Dir.Path()), std::vector<std::string>{});
}

// This machine's name, as a program names its kept file with it.
std::string HostName()
{
    char Host[256] = {};
    ::gethostname(Host, sizeof Host - 1);
    return Host;
}

// When a file was last written, as the operator is told it: "04/03/2026 5:06:07".
std::string WrittenAt(const std::string& File)
{
    struct stat Info {};
    EXPECT_EQ(::stat(File.c_str(), &Info), 0) << File;
    std::tm Local{};
    const std::time_t When = Info.st_mtime;
    localtime_r(&When, &Local);
    char Text[64];
    std::snprintf(Text, sizeof Text, "%02d/%02d/%04d %d:%02d:%02d", Local.tm_mday, Local.tm_mon + 1,
                  Local.tm_year + 1900, Local.tm_hour, Local.tm_min, Local.tm_sec);
    return Text;
}

// A program on the folder enters a set while the register's lock is busy and is killed:
// its record waits in its kept file. Answers that file and the program's process id.
std::pair<std::string, pid_t> KeptByAKilledProgram(const std::string& Folder, const std::string& Set)
{
    TSecondProgram Killed("ExpSetupOtherProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Folder}});
    std::string Answer;
    EXPECT_TRUE(Killed.Run("keep " + Set, &Answer));
    EXPECT_EQ(Answer.rfind("kept " + Folder + "exp.d.kept.", 0), 0u) << Answer;
    const pid_t Pid = Killed.Pid();
    EXPECT_EQ(::kill(Pid, SIGKILL), 0);
    EXPECT_EQ(Killed.End(), -1);
    return {Answer.substr(std::string("kept ").size()), Pid};
}

// Two killed programs each left a record kept while a third held the lock; one kept file is
// then cut to 60 % of its length. The next start enters the whole one and names it, moves
// the cut one aside and tells which file, whose, when it was written, that its changes were
// not entered, and its set as far as the file still names it; the set file stays where it
// is, and the next start says nothing of it again.
TEST_F(ExpSetup, AKeptFileCutShortIsMovedAsideAndToldWithItsProgramAndItsSet)
{
    OpenWindow();
    CloseWindow();
    const std::string Register = Dir.File("exp.d");
    TSecondProgram Holder("ExpSetupOtherProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Dir.Path()}});
    std::string Answer;
    ASSERT_TRUE(Holder.Run("hold other.mps", &Answer));
    ASSERT_EQ(Answer, "holding");
    StopProgram(Holder);
    const std::string Cut = Dir.File("kk-1.mps"), Whole = Dir.File("kk-2.mps");
    WriteFileText(Cut, "the first set");
    WriteFileText(Whole, "the second set");
    const auto [CutKept, CutPid] = KeptByAKilledProgram(Dir.Path(), "kk-1.mps");
    const auto [WholeKept, WholePid] = KeptByAKilledProgram(Dir.Path(), "kk-2.mps");
    ASSERT_EQ(::kill(Holder.Pid(), SIGCONT), 0);
    ASSERT_TRUE(Holder.Run("go on", &Answer));
    EXPECT_EQ(Holder.End(), 0);
    const std::string Bytes = ReadFileText(CutKept);
    const std::string Left = Bytes.substr(0, Bytes.size() * 6 / 10);
    WriteFileText(CutKept, Left);
    const std::string Written = WrittenAt(CutKept);
    // The set as far as the cut leaves its name.
    const std::size_t At = Bytes.find(Cut);
    ASSERT_NE(At, std::string::npos);
    const std::string Named = Left.size() >= At + Cut.size() ? "it names the set file " + Cut + ". The set files stay"
                              : Left.size() > At             ? "it names a set file whose name begins " +
                                                       Cut.substr(0, Left.size() - At) + ". The set files stay"
                                                 : "No set file can be read from it.";

    TDialogRecorder Boxes;
    Window = CreateForm<TFExpSetup>(nullptr);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() >= 2; }, ConditionWaitMs, false));
    EXPECT_NE(Boxes.Requests[0].Text.find("were entered now: the record of kk-2.mps."), std::string::npos)
        << Boxes.Requests[0].Text;
    const TDialogRequest& Told = Boxes.Requests[1];
    EXPECT_EQ(Told.Caption, "Experimental Setup");
    EXPECT_EQ(Told.Flags & 0xFu, MB_OK);
    EXPECT_EQ(Told.Flags & 0xF0u, MB_ICONWARNING);
    for (const std::string& Part :
         {"The file of kept register changes " + CutKept + ", written on " + Written +
              " by the program with process id " + std::to_string(CutPid) + " on " + HostName() +
              ", cannot be read whole (",
          "). Its changes were not entered in the register. It was kept as " + CutKept + ".damaged.", Named})
        EXPECT_NE(Told.Text.find(Part), std::string::npos) << Part << "\nin\n" << Told.Text;
    EXPECT_EQ(Told.Text.find("kk-2"), std::string::npos) << Told.Text;
    EXPECT_EQ(Told.Text.find(std::to_string(WholePid)), std::string::npos) << Told.Text;
    // Not entered, kept aside whole as it was, the set file as it was; the other entered.
    EXPECT_EQ(TimesListed(Register, Cut), 0);
    EXPECT_EQ(TimesListed(Register, Whole), 1);
    EXPECT_EQ(ReadFileText(Cut), "the first set");
    EXPECT_EQ(ReadFileText(CutKept + ".damaged"), Left);
    EXPECT_EQ(KeptFilesIn(Dir.Path()), std::vector<std::string>{CutKept.substr(Dir.Path().size()) + ".damaged"});
    EXPECT_EQ(Boxes.Requests.size(), 2u);

    Reopen();
    Application->ProcessMessages();
    EXPECT_EQ(Boxes.Requests.size(), 2u);
}

// A name of kept changes beside the register that links to a named pipe outside the folder,
// and a folder under such a name: the start finishes, tells each once as left alone and
// unread, another program on the folder gets the lock meanwhile, and later changes here
// tell nothing again; the pipe and the folder stay as they were.
TEST_F(ExpSetup, AKeptNameThatIsNoFileHoldsNoStartAndIsToldOnce)
{
    OpenWindow();
    CloseWindow();
    TTempDir Outside;
    const std::string Pipe = Outside.File("pipe");
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0666), 0);
    const std::string Linked = Dir.File("exp.d.kept.lab.77.1765000000000000000");
    const std::string Folder = Dir.File("exp.d.kept.lab.78.1765000000000000000");
    ASSERT_EQ(::symlink(Pipe.c_str(), Linked.c_str()), 0);
    ASSERT_EQ(::mkdir(Folder.c_str(), 0777), 0);

    TDialogRecorder Boxes;
    Window = CreateForm<TFExpSetup>(nullptr);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Boxes.Requests.empty(); }, ConditionWaitMs, false));
    ASSERT_EQ(Boxes.Requests.size(), 1u);
    const TDialogRequest& Told = Boxes.Requests[0];
    EXPECT_EQ(Told.Flags & 0xF0u, MB_ICONWARNING);
    for (const std::string& Part :
         {Linked + ", beside the register under the name of a file of kept changes (by the program with process id 77 "
                   "on lab), was not read and is left as it is: it is a symbolic link to a named pipe.",
          Folder + ", beside the register under the name of a file of kept changes (by the program with process id 78 "
                   "on lab), was not read and is left as it is: it is a folder."})
        EXPECT_NE(Told.Text.find(Part), std::string::npos) << Part << "\nin\n" << Told.Text;

    TSecondProgram Other("ExpSetupOtherProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Dir.Path()}});
    std::string Answer;
    ASSERT_TRUE(Other.Run("add other.mps", &Answer));
    EXPECT_EQ(Answer, "other.mps ");
    EXPECT_EQ(Other.End(), 0);
    ISXDataSet* Set = MakeRunSet("Ann");
    Set->SetFileName(Dir.File("run.mps").c_str());
    Window->AddDataSet(TableOf(Set));
    Application->ProcessMessages();
    EXPECT_EQ(Boxes.Requests.size(), 1u);
    EXPECT_EQ(NamesInRegister(Dir.File("exp.d")), (std::vector<std::string>{"run.mps:Ann", "other.mps:Other"}));
    struct stat Info {};
    EXPECT_TRUE(::lstat(Linked.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode));
    EXPECT_TRUE(::stat(Pipe.c_str(), &Info) == 0 && S_ISFIFO(Info.st_mode));
    EXPECT_TRUE(::stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode));
}

// A program starts while another holds the register's lock, a killed program's record
// waits in its kept file, and the register lists a set loaded in an earlier run (the start
// keeps that set's unloading). The lock's box tells nothing kept of this program and names
// the waiting record as the other program's; its end, with only that unloading kept, asks
// nothing. Started again, it enters a set meanwhile: the box names that record as its own
// and the other's still as the other's. Once the lock is free its end writes both.
TEST_F(ExpSetup, TheLockBoxNamesOnlyThisProgramsKeptRecordsAndAnothersAsTheirs)
{
    OpenWindow();
    CloseWindow();
    const std::string Register = Dir.File("exp.d");
    TRegRecord Old;
    Old.FileName = Dir.File("old.mps");
    Old.User = "Old";
    Old.Date = TRegDate{2005, 1, 1, 0, 0, 0, 0};
    Old.SXDataSet = 5;
    WriteFileText(Register, TRegTable::Encode({Old}));
    TSecondProgram Holder("ExpSetupOtherProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Dir.Path()}});
    std::string Answer;
    ASSERT_TRUE(Holder.Run("hold other.mps", &Answer));
    ASSERT_EQ(Answer, "holding");
    StopProgram(Holder);
    const auto [Kept, Pid] = KeptByAKilledProgram(Dir.Path(), "kk-1.mps");
    const std::string Theirs = "The record of kk-1.mps, kept by the program with process id " + std::to_string(Pid) +
                               " on " + HostName() + ", waits in " + Kept +
                               " and will be entered in the register once that program, or after its end any "
                               "program on this folder, gets the lock. It is that program's change, not one made here.";

    TDialogRecorder Boxes;
    Boxes.Default = TDialogAnswer{IDCANCEL};
    Window = CreateForm<TFExpSetup>(nullptr);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Boxes.Requests.empty(); }, ConditionWaitMs, false));
    ASSERT_TRUE(Window->ExpTable.Unwritten());  // the set of the earlier run unloaded
    {
        const std::string& Text = Boxes.Requests[0].Text;
        EXPECT_NE(Text.find("The register file " + Register + " is in use by another program."), std::string::npos)
            << Text;
        EXPECT_NE(Text.find("The register was read as it is on the disk"), std::string::npos) << Text;
        EXPECT_NE(Text.find(Theirs), std::string::npos) << Text;
        EXPECT_EQ(Text.find("The changes made here are kept"), std::string::npos) << Text;
        EXPECT_EQ(Text.find("kk-1.mps waits in"), std::string::npos) << Text;
    }
    CloseWindow();
    EXPECT_EQ(Boxes.Requests.size(), 1u);

    Window = CreateForm<TFExpSetup>(nullptr);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() >= 2; }, ConditionWaitMs, false));
    ISXDataSet* Set = MakeRunSet("Ann");
    Set->SetFileName(Dir.File("run.mps").c_str());
    Window->AddDataSet(TableOf(Set));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes.Requests.size() >= 3; }, ConditionWaitMs, false));
    {
        const std::string& Text = Boxes.Requests[2].Text;
        EXPECT_NE(Text.find("The record of run.mps waits in " + Window->ExpTable.KeptFile() +
                            " and will be entered in the register with its next change"),
                  std::string::npos)
            << Text;
        EXPECT_NE(Text.find(Theirs), std::string::npos) << Text;
        EXPECT_EQ(Text.find("The records of"), std::string::npos) << Text;
        EXPECT_EQ(Text.find("kk-1.mps waits in"), std::string::npos) << Text;
    }
    ASSERT_EQ(::kill(Holder.Pid(), SIGCONT), 0);
    ASSERT_TRUE(Holder.Run("go on", &Answer));
    EXPECT_EQ(Holder.End(), 0);
    CloseWindow();
    EXPECT_EQ(Boxes.Requests.size(), 3u);
    for (const char* Name : {"old.mps", "other.mps", "kk-1.mps", "run.mps"})
        EXPECT_EQ(TimesListed(Register, Dir.File(Name)), 1) << Name;
    EXPECT_EQ(KeptFilesIn(Dir.Path()), std::vector<std::string>{});
}

}  // namespace

TEST_F(ExpSetup, ClickingARegisterRowMakesItTheCurrentRecordAndNamesShowWhole)
{
    OpenWindow();
    Window->Show();
    for (const char* Name : {"isotherm of stearic acid, first run", "isotherm of stearic acid, second run"}) {
        ISXDataSet* Set = MakeRunSet("U");
        Set->SetFileName(Dir.File(std::string(Name) + ".mps").c_str());
        Window->AddDataSet(TableOf(Set));
    }
    ASSERT_EQ(Window->ExpTable.Count(), 2);
    for (int Record : {0, 1, 0}) {
        const TRect Cell = Window->DBGrid->CellRect(3, Record + 1);
        OperatorClick(Window->DBGrid->Widget(), (Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2);
        EXPECT_EQ(Window->RecNo(), Record);
        EXPECT_EQ(Window->DBGrid->GetRow(), Record + 1);
        EXPECT_EQ(Window->ExpTable.Record(Window->RecNo()).FileName, Window->ExpTable.Record(Record).FileName);
    }
    // Load acts on the record clicked last.
    Window->SBLoadUnload->Click();
    EXPECT_EQ(Window->RecNo(), 0);
    for (int Record = 0; Record < 2; ++Record) {
        const std::string Name = Window->DBGrid->GetCells(1, Record + 1);
        EXPECT_GE(Window->DBGrid->GetColWidths(1), Window->DBGrid->Canvas()->TextWidth(Name)) << Name;
    }
}

namespace {

// Two runs started in one minute, before either set is written: each name is taken as it
// is given, so the second run gets its own file.
TEST_F(ExpSetup, NewNamesAreTakenAtOnceSoRunsInOneMinuteNeverShareAFile)
{
    OpenWindow();
    const TLocalDateTime When{2006, 12, 1, 12, 30, 0, 0};
    const std::string First = Window->NewDataFileName(When);
    const std::string Second = Window->NewDataFileName(When);
    EXPECT_EQ(First, Dir.File("zel0612011230.mps"));
    EXPECT_EQ(Second, Dir.File("zel0612011230_1.mps"));
    // Until its set is written, a file holds nothing but the name.
    EXPECT_TRUE(IsExistingFile(First));
    EXPECT_EQ(ReadFileText(Second), "");
}

// A run's set that goes without ever being written takes its empty file with it; a set
// that was written keeps its file. A leftover empty file (a program that was killed)
// loads with a reason that says what it is.
TEST_F(ExpSetup, AnUnwrittenRunLeavesNoEmptyFileAndAWrittenOneKeepsItsFile)
{
    OpenWindow();
    const TLocalDateTime When{2006, 12, 1, 12, 30, 0, 0};
    ISXDataSet* Unwritten = UseDataSetManager.Create();
    const std::string UnwrittenName = Window->NewDataFileName(When);
    Unwritten->SetFileName(UnwrittenName.c_str());
    ISXDataSet* Written = MakeRunSet("Ann");
    const std::string WrittenName = Window->NewDataFileName(When);
    Written->SetFileName(WrittenName.c_str());
    ASSERT_TRUE(SaveDataSet(WrittenName, Written));
    UseDataSetManager.Release(Unwritten);
    UseDataSetManager.Release(Written);
    UseDataSetManager.Collect();
    EXPECT_FALSE(IsExistingFile(UnwrittenName));
    ASSERT_TRUE(IsExistingFile(WrittenName));
    ISXDataSet* Loaded = LoadDataSet(WrittenName);
    ASSERT_NE(Loaded, nullptr);
    EXPECT_NE(Loaded->FindField(ZelTableCategory, "Isotherm"), nullptr);
    UseDataSetManager.Release(Loaded);

    const std::string Left = Window->NewDataFileName(When);
    std::string Why;
    ISXDataSet* Empty = LoadDataSet(Left, &Why);
    EXPECT_NE(Why.find("it is empty"), std::string::npos) << Why;
    EXPECT_NE(Why.find(Left), std::string::npos) << Why;
    if (Empty) UseDataSetManager.Release(Empty);
}

// The window of a program on the folder named by ZEL_PROGRAM_FOLDER, as the test of two
// programs starts it: "take" answers the next new file name for one fixed minute.
TEST_F(ExpSetup, DISABLED_TakesNamesOnTheFolder)
{
    const char* Folder = std::getenv("ZEL_PROGRAM_FOLDER");
    if (!Folder) GTEST_SKIP() << "started by the test of two programs only";
    Application->SetExeName(std::string(Folder) + "zel");
    InitCommon();
    Filer = LoadFilerModule();
    ASSERT_NE(Filer, nullptr);
    Window = CreateForm<TFExpSetup>(nullptr);
    const TLocalDateTime When{2006, 12, 1, 12, 30, 0, 0};
    std::string Line;
    while (NextCommand(Line)) AnswerCommand(Line == "take" ? Window->NewDataFileName(When) : "");
}

// Two programs on one folder start runs in the same minute, neither set written yet: no
// name is given twice.
TEST(ExpSetupTwoPrograms, NoNameIsGivenToRunsOfBothPrograms)
{
    TTempDir Dir;
    const std::vector<std::pair<std::string, std::string>> Folder = {{"ZEL_PROGRAM_FOLDER", Dir.Path()}};
    TSecondProgram First("ExpSetup.DISABLED_TakesNamesOnTheFolder", Folder);
    TSecondProgram Second("ExpSetup.DISABLED_TakesNamesOnTheFolder", Folder);
    ASSERT_TRUE(First.Started());
    ASSERT_TRUE(Second.Started());
    std::set<std::string> Names;
    for (int i = 0; i < 3; ++i)
        for (TSecondProgram* Program : {&First, &Second}) {
            std::string Name;
            ASSERT_TRUE(Program->Run("take", &Name));
            EXPECT_TRUE(Names.insert(Name).second) << Name << " was given twice";
            EXPECT_EQ(Name.rfind(Dir.File("zel0612011230"), 0), 0u) << Name;
        }
    EXPECT_EQ(First.End(), 0);
    EXPECT_EQ(Second.End(), 0);
    EXPECT_EQ(Names.size(), 6u);
}

}  // namespace
