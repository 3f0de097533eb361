// The isotherm window on real widgets beside the real main window and register window:
// the exact parameter lines START sends through the recording link, the stroke, point
// and stroke-end notices posted by the link and routed by the main window, the tables
// and their row values, the graph, the register, the .mps file, and the window's checks,
// enablement rules, settings and Stop.
#include "zel/trough/Uisothermcontrol.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "ProcessTestSupport.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/experiment/Sxproperty.h"

namespace {

class Isotherm : public TProcessFixture {
protected:
    // Settings are written before the window is created so it reads them on construction; calls
    // are cleared at the end so tests see only the commands they cause.
    void Open(const std::string& IsothermSection = "")
    {
        StartProgram();
        // The balance reads 0.01 mN/m per count over 0..80 mN/m tension.
        SetBalance(0, 80, 0, 8000);
        for (const std::string& line : Split(IsothermSection)) {
            const auto eq = line.find('=');
            IniFile->WriteString("IsothermControl", line.substr(0, eq), line.substr(eq + 1));
        }
        // 1 mg of a 1000 g/mol compound in 10 ml, 0.05 ml spread: 3.01e15 molecules.
        ExpSetup->EDCompositionCount->SetValueInt(1);
        ExpSetup->SGNodes->SetCells(2, 1, "1000");
        ExpSetup->SGNodes->SetCells(3, 1, "0.001");
        ExpSetup->EDVolumeOfSolvent->SetText("10");
        ExpSetup->EDAliquot->SetText("0.05");
        Window = CreateForm<TFIsothermCtrl>(nullptr);
        Link()->ClearCalls();
    }
    // Splits on newlines and skips empty pieces, so "a=1\n\nb=2\n" gives just "a=1" and "b=2".
    static std::vector<std::string> Split(const std::string& Text)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < Text.size()) {
            size_t end = Text.find('\n', start);
            if (end == std::string::npos) end = Text.size();
            if (end > start) lines.push_back(Text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    // The post must succeed, and messages are then pumped so the main window routes the notice to
    // the isotherm window before the next check; the ASSERT returns only from this helper.
    void Notify(THlNotifyCode Code, LPARAM Payload)
    {
        ASSERT_TRUE(Link()->PostNotify(Code, Payload));
        Application->ProcessMessages();
    }
    // A point at barrier positions of Mm1 and Mm2 millimetres.
    void Point(double Mm1, double Mm2, std::uint32_t Balance, std::uint32_t Tenths)
    {
        TIsothermPoint point{};
        point.barrier1Pos = static_cast<std::uint32_t>(DoubleToInt32(CalibrateParam.barrier1.ShToHw(Mm1)));
        point.barrier2Pos = static_cast<std::uint32_t>(DoubleToInt32(CalibrateParam.barrier2.ShToHw(Mm2)));
        point.balance = Balance;
        point.time = Tenths;
        Notify(hlnIsothermPoint, reinterpret_cast<LPARAM>(&point));
    }
    std::vector<std::string> TableNames(ISXDataSet* Set) const
    {
        // Returns the set's table fields in the order the set lists them, which is the order the
        // strokes created them.
        TStringList names;
        Set->GetFieldNames(ZelTableCategory, &names);
        return names.Lines();
    }

    // Null until Open creates the form, and reset by hand after each manual TearDown.
    TFIsothermCtrl* Window = nullptr;
};

TEST_F(Isotherm, StartSendsTheParametersInOrderAfterSettingTheProcess)
{
    struct Case {
        int RecOption, Target, Cycles;
        bool Backward;
        int Type, Strokes;
        bool ByTravel;
        // Begin and End codes are resolved by the position lambda below; any other text is taken
        // as the expected hex value itself.
        const char* Begin;  // "C" current, "A" area position, or a hex value
        const char* End;
        int BeginPressure, EndPressure;  // device counts; SP 30 at 0.01 per count of tension
    };
    // Pressures come from the setpoint of 30 at 0.01 per count, giving 5000; one cycle with the
    // way back gives 2 strokes, and the other options force 1 stroke even when 4 cycles are set.
    const Case cases[] = {
        {0, 0, 1, true, 3, 2, true, "C", "00000000", 0, 5000},
        {3, 1, 4, true, 4, 1, false, "A", "00000000", 0, 0},
        {2, 0, 1, false, 5, 1, true, "00000000", "M", 5000, 0},
        {4, 2, 1, false, 1, 1, false, "00000000", "00000000", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.RecOption);
        Open();
        // A distinctive current barrier position lets the "C" begin be recognised as Hex8(12345).
        DeviceState.barrier1Pos = 12345;
        // Options other than "From Start to Target" force one stroke without way back.
        Window->SENumCycles->SetValue(c.Cycles);
        Window->CBBackward->SetChecked(c.Backward);
        Window->cbbRecOptions->SetItemIndex(c.RecOption);
        Window->cbbTargetOptions->SetItemIndex(c.Target);
        // The option-change handler is called by hand so the forced cycle count and way-back rules
        // are applied before the values are set.
        Window->IsothermParamChanged(nullptr);
        Window->SEPressure->SetValue(30);
        Window->SETroughArea->SetValue(60);
        Window->SETime->SetValue(42);
        Window->SEProcBarrierStep->SetValue(0.4);
        Window->SEProcTimeInterval->SetValue(250);
        Window->SERate->SetValue(Window->SERate->GetMinValue());
        TProcessKind kindAtFirstLine = pkNone;
        // Records the process kind when the first parameter line is sent, which shows that the
        // kind is set before anything goes to the device.
        Link()->OnSendCommand = [&](const std::string& Line, void*, int) {
            if (Line.rfind("IstType=", 0) == 0) kindAtFirstLine = Main->ProcessKind;
        };
        Window->BBGo->Click();
        Link()->OnSendCommand = nullptr;

        TCalibrateParam& clb = CalibrateParam;
        auto position = [&](const char* Code) {
            if (std::string(Code) == "C") return Hex8(12345);
            if (std::string(Code) == "A") return Hex8(DoubleToInt32(clb.surface.AreaToPosition(60)));
            if (std::string(Code) == "M") return Hex8(DoubleToInt32(clb.barrier1.GetHwMax()));
            return std::string(Code);
        };
        // By travel, the expected data step is the hardware delta of half the 0.4 mm step, and the
        // speed is likewise half the rate; by time, it is the 250 ms interval itself.
        const std::string dataStep = c.ByTravel ? Hex8(DoubleToInt32(clb.barrier1.ShToHwDelta(0.2))) : Hex8(250);
        std::vector<std::string> lines = Link()->Lines();
        // The instrument's name, version, maker and date are asked first for the record.
        while (!lines.empty() && lines.front().rfind("Ist", 0) != 0) lines.erase(lines.begin());
        // Thirteen lines in a fixed order ending with StartIsotherm; the stepwise pause and step
        // are zero in constant mode, and backward data is 1 only for option 0 with the way back
        // ticked.
        const std::vector<std::string> expected = {
            "IstType= " + Hex8(c.Type),
            "IstNumCycles= " + Hex8(c.Strokes),
            "IstBackwardData= " + Hex8(c.RecOption == 0 && c.Backward ? 1 : 0),
            "IstDataStep= " + dataStep,
            "IstBarrierSpeed= " + Hex8(DoubleToInt32(clb.barrier1.SpeedToCode(Window->SERate->GetValue() / 2))),
            "IstProcessTime= " + Hex8(42),
            "IstBeginPos= " + position(c.Begin),
            "IstEndPos= " + position(c.End),
            "IstBeginPressure= " + Hex8(c.BeginPressure),
            "IstEndPressure= " + Hex8(c.EndPressure),
            "IstStpCompPause= 00000000",
            "IstStpCompStep= 00000000",
            "StartIsotherm",
        };
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(kindAtFirstLine, pkIsotherm);
        EXPECT_EQ(Main->ProcessKind, pkIsotherm);
        EXPECT_FALSE(Window->BBGo->GetVisible());
        EXPECT_EQ(Window->StrokeCount, c.Strokes);
        // TearDown is called by hand so each case gets a fresh program, link and window; Window is
        // cleared because the form is gone.
        TProcessFixture::TearDown();
        Window = nullptr;
    }
}

TEST_F(Isotherm, StepwiseModeSendsPauseAndStepAndChecksTheStepFirst)
{
    Open();
    Window->CBCompressionMethod->SetItemIndex(1);
    Window->IsothermParamChanged(nullptr);
    Window->SEProcBarrierStep->SetValue(0.4);
    Window->SEStep->SetValue(0.2);
    Window->BBGo->Click();
    // A compression step of 0.2 below the 0.4 barrier step is refused with this message before any
    // line is sent or any data set is made.
    EXPECT_EQ(Shown(), std::vector<std::string>{"Compression step should be bigger than barrier step"});
    EXPECT_TRUE(Link()->Lines().empty());
    EXPECT_EQ(Window->DataSet, nullptr);

    Window->SEStep->SetValue(1.0);
    Window->SEDelay->SetValue(7);
    Window->BBGo->Click();
    const std::vector<std::string> lines = Link()->Lines();
    ASSERT_GE(lines.size(), 3u);
    // The pause is sent as given (7), and the 1.0 mm step is sent as the hardware delta of its
    // half, 0.5.
    EXPECT_EQ(lines[lines.size() - 3], "IstStpCompPause= 00000007");
    EXPECT_EQ(lines[lines.size() - 2],
              "IstStpCompStep= " + Hex8(DoubleToInt32(CalibrateParam.barrier1.ShToHwDelta(0.5))));

    // In constant mode a small compression step does not matter.
    TProcessFixture::TearDown();
    Open();
    Window->SEProcBarrierStep->SetValue(0.4);
    Window->SEStep->SetValue(0.2);
    Window->BBGo->Click();
    EXPECT_EQ(Main->ProcessKind, pkIsotherm);
}

// A stored step pause outside its field reads as the default 0: START never sends a
// negative or endless one.
TEST_F(Isotherm, AStoredStepPauseOutsideItsFieldIsNotSent)
{
    // Stored pauses of 12 and 100000 are sent as hex 0000000C and 000186A0; −5, 100001 and the
    // largest int read as the default 0.
    const std::pair<const char*, const char*> cases[] = {
        {"12", "IstStpCompPause= 0000000C"},         {"100000", "IstStpCompPause= 000186A0"},
        {"-5", "IstStpCompPause= 00000000"},         {"100001", "IstStpCompPause= 00000000"},
        {"2147483647", "IstStpCompPause= 00000000"},
    };
    for (const auto& [stored, sent] : cases) {
        SCOPED_TRACE(stored);
        // Stepwise mode with a 1 mm step above the 0.1 mm barrier step lets START pass its step
        // check, so only the stored delay varies.
        Open(std::string("CompressionMethod=1\nStep=1\nProcBarrierStep=0.1\nDelay=") + stored + "\n");
        Window->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkIsotherm);
        const std::vector<std::string> lines = Link()->Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), sent), lines.end()) << ::testing::PrintToString(lines);
        TProcessFixture::TearDown();
        Window = nullptr;
    }
}

TEST_F(Isotherm, PointsTooFastEnlargeTheBarrierStepAndAsk)
{
    Open();
    // At 120 mm/min (2 mm/s) a 0.1 mm step takes 50 ms, below the 100 ms minimum, so START raises
    // the step to 0.2 mm, which takes 100 ms.
    CalibrateParam.InputFlowMinInterval = 100;
    Window->SEProcTimeInterval->SetMinValue(100);
    Window->SERate->SetMaxValue(1000);
    Window->SERate->SetValue(120);
    Window->SEProcBarrierStep->SetValue(0.1);
    // Answering No leaves the enlarged step in the field but sends nothing and starts nothing.
    Dialogs.Answer(mrNo);
    Window->BBGo->Click();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "The step is changed, because speed of a stream of given very big. Continue?");
    EXPECT_EQ(Dialogs.Requests[0].Type, mtWarning);
    EXPECT_DOUBLE_EQ(Window->SEProcBarrierStep->GetValue(), 0.2);
    EXPECT_TRUE(Link()->Lines().empty());
    EXPECT_EQ(Main->ProcessKind, pkNone);

    // The queued Yes is not used, because 0.2 mm already meets the minimum and no second question
    // is shown.
    Dialogs.Answer(mrYes);
    Window->BBGo->Click();  // 0.2 mm now gives a point every 100 ms: no question
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Main->ProcessKind, pkIsotherm);
}

TEST_F(Isotherm, ARunRecordsEachStrokeAsATableRegistersSavesAndCompletes)
{
    Open();
    AppSettings.UpdateReceivedDataInterval = 500;
    Window->SENumCycles->SetValue(2);
    Window->CBBackward->SetChecked(true);
    Window->chkRec->SetChecked(true);
    Window->BBGo->Click();
    // Two cycles with the way back make four strokes: forward and backward for each cycle.
    ASSERT_EQ(Window->StrokeCount, 4);
    ISXDataSet* set = Window->DataSet;
    ASSERT_NE(set, nullptr);
    const std::string fileName = set->GetFileName();
    TFGraph* graph = Window->Graph;
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GraphProp.TitleText, "Isotherm of DPPC");

    // Backward strokes get a "(bw)" suffix in both the table name and the status line.
    const char* names[] = {"Isotherm 1", "Isotherm 1 (bw)", "Isotherm 2", "Isotherm 2 (bw)"};
    const char* status[] = {"Cycle: 1", "Cycle: 1(bw)", "Cycle: 2", "Cycle: 2(bw)"};
    for (int stroke = 0; stroke < 4; ++stroke) {
        SCOPED_TRACE(stroke);
        // Each stroke notice opens its own table, points the graph at it, and keeps exactly one
        // register entry because Save Data is ticked.
        Notify(hlnIsothermCycle, stroke);
        EXPECT_EQ((*Window->StatusLines)[1], status[stroke]);
        ASSERT_NE(Window->Table, nullptr);
        EXPECT_EQ(std::string(Window->Table->GetTableName()), names[stroke]);
        EXPECT_EQ(graph->Table, Window->Table->Field);
        EXPECT_EQ(ExpSetup->ExpTable.Count(), 1);
        // Barriers at 20 + 30 mm, then 25 + 35 mm.
        Point(20, 30, 2800, 125);
        Point(25, 35, 2000, 36610);
        // A stroke end closes that stroke's table; the data set stays held until the last stroke
        // (index 3), which releases it and ends the run.
        Notify(hlnIsothermCompleted, stroke);
        EXPECT_EQ(Window->Table, nullptr);
        if (stroke < 3) {
            EXPECT_EQ(Window->DataSet, set);
        }
    }
    EXPECT_EQ(Window->DataSet, nullptr);
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Window->BBGo->GetVisible());
    EXPECT_EQ(Window->StatusLines->Lines(), (std::vector<std::string>{"Isotherm", "Completed!", ""}));
    // The completion message is shown only once the pending messages have been pumped.
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process completed!"});

    // Reloading the saved file shows that all four tables were written in stroke order.
    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TableNames(loaded), (std::vector<std::string>(std::begin(names), std::end(names))));
    TPTableData table(loaded->FindField(ZelTableCategory, "Isotherm 2 (bw)"));
    ASSERT_TRUE(table.Valid);
    ASSERT_EQ(table.GetNumRows(), 2);
    EXPECT_EQ(table.GetDefAxisIdx(0), 3);
    EXPECT_EQ(table.GetDefAxisIdx(1), 4);
    // The product column's name and unit each join two parts with the same separator character.
    EXPECT_EQ(ReadFixedText(table.GetColumnInfo(6)->Name),
              "Pressure\xE2\x80\xA2"
              "Area Per Molecule (PS)");
    EXPECT_EQ(ReadFixedText(table.GetColumnInfo(6)->Unit),
              "mN/m\xE2\x80\xA2"
              "nm2");
    // Trough of 100 cm2 and 1 cm2 per cm of travel: 50 mm of travel leave 95 cm2,
    // 60 mm leave 94 cm2; 3.01e15 molecules: 95e14 / 3.01e15 nm2 per molecule.
    const double rows[2][7] = {
        {50, 95, 0, 95 / 30.1, 80 - 28.0, 12.5, (80 - 28.0) * 95 / 30.1},
        {60, 94, 1, 94 / 30.1, 80 - 20.0, 3661, (80 - 20.0) * 94 / 30.1},
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 7; ++c) EXPECT_NEAR(table.GetData(c, r), rows[r][c], 2e-3) << r << "," << c;
    // The loaded set is released through the manager once the checks are done.
    UseDataSetManager.Release(loaded);
}

TEST_F(Isotherm, TableNamesFollowTheStrokeCountAndUnrecordedWayBacksOnlyUpdateTheStatus)
{
    struct Case {
        int Cycles;
        bool Backward;
        std::vector<std::string> Tables;
    };
    // Names are numbered only when there is more than one cycle, and a single cycle with the way
    // back gets "Isotherm" and "Isotherm (bw)".
    const Case cases[] = {
        {2, false, {"Isotherm 1", "Isotherm 2"}},
        {1, true, {"Isotherm", "Isotherm (bw)"}},
        {1, false, {"Isotherm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Cycles * 10 + c.Backward);
        Open();
        Window->SENumCycles->SetValue(c.Cycles);
        Window->CBBackward->SetChecked(c.Backward);
        Window->BBGo->Click();
        ISXDataSet* set = Window->DataSet;
        std::vector<std::string> opened;
        for (int stroke = 0; stroke < Window->StrokeCount; ++stroke) {
            Notify(hlnIsothermCycle, stroke);
            // Only strokes that open a table are collected; a stroke that opens none only updates
            // the status.
            if (Window->Table) opened.push_back(Window->Table->GetTableName());
            Notify(hlnIsothermCompleted, stroke);
        }
        EXPECT_EQ(opened, c.Tables);
        EXPECT_EQ(TableNames(set), c.Tables);
        EXPECT_EQ(Main->ProcessKind, pkNone);
        TProcessFixture::TearDown();
    }
}

// With option 1 the run ends at the first stroke end; the data still reaches the file, but nothing
// is registered because Save Data is not ticked.
TEST_F(Isotherm, OptionsOtherThanStartToTargetEndAtTheFirstStrokeEnd)
{
    Open();
    Window->cbbRecOptions->SetItemIndex(1);
    Window->IsothermParamChanged(nullptr);
    Window->BBGo->Click();
    const std::string fileName = Window->DataSet->GetFileName();
    Notify(hlnIsothermCycle, 0);
    Point(20, 30, 2800, 1);
    Notify(hlnIsothermCompleted, 0);
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(FileHasData(fileName));
    // Not ticked "Save Data": the set never entered the register.
    EXPECT_EQ(ExpSetup->ExpTable.Count(), 0);
}

TEST_F(Isotherm, WithoutMoleculesARowKeepsZeroAreaPerMoleculeAndProduct)
{
    Open();
    // A mass of zero gives zero molecules, so area per molecule (column 3) and its product (column
    // 6) stay 0 while the area itself is still 95.
    ExpSetup->SGNodes->SetCells(3, 1, "0");  // a compound of no mass: no molecules
    Window->BBGo->Click();
    Notify(hlnIsothermCycle, 0);
    Point(20, 30, 2800, 1);
    ASSERT_NE(Window->Table, nullptr);
    ASSERT_EQ(Window->Table->GetNumRows(), 1);
    EXPECT_NEAR(Window->Table->GetData(1, 0), 95, 1e-4);
    EXPECT_EQ(Window->Table->GetData(3, 0), 0);
    EXPECT_EQ(Window->Table->GetData(6, 0), 0);
}

TEST_F(Isotherm, StopEndsTheRunAtOnceOnlyWhileItRuns)
{
    Open();
    // Stop before a run sends nothing and, after pumping, shows no message.
    Window->BBStop->Click();
    EXPECT_TRUE(Link()->Lines().empty());
    Application->ProcessMessages();
    EXPECT_TRUE(Dialogs.Requests.empty());

    Window->SENumCycles->SetValue(3);
    Window->BBGo->Click();
    Notify(hlnIsothermCycle, 0);
    Point(20, 30, 2800, 1);
    const std::string fileName = Window->DataSet->GetFileName();
    Link()->ClearCalls();
    // Stop during a run sends only ProcessStop, sets the kind to none and releases the set, with
    // the points already written to the file.
    Window->BBStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_EQ(Window->DataSet, nullptr);
    EXPECT_TRUE(FileHasData(fileName));
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process stopped before its end."});
    EXPECT_EQ((*Window->StatusLines)[1], "Stopped!");
}

TEST_F(Isotherm, PointsAreRecordedOnlyWhileTheIsothermRuns)
{
    Open();
    Window->SENumCycles->SetValue(2);
    Window->BBGo->Click();
    Notify(hlnIsothermCycle, 0);
    Point(20, 30, 2800, 1);
    // A stroke end of 0 of 3 only closes the table; the set stays held.
    Notify(hlnIsothermCompleted, 0);
    EXPECT_NE(Window->DataSet, nullptr);
    EXPECT_EQ(Main->ProcessKind, pkIsotherm);
    Notify(hlnIsothermCycle, 2);
    ASSERT_NE(Window->Table, nullptr);
    // The kind set to none by whichever window ends this run: its table is closed.
    Main->SetProcess(pkNone);
    Point(20, 30, 2800, 2);
    EXPECT_EQ(Window->Table, nullptr);
    EXPECT_EQ(Window->DataSet, nullptr);
}

TEST_F(Isotherm, EnablementFollowsTheOptions)
{
    Open();
    struct Case {
        int Rec, Target, Mode;
        bool Target_, Pressure, Area, Position, Time, Step, ByTravel, Cycles;
    };
    // Columns: rec option, target, mode, then whether target, pressure, area, position, time,
    // step/delay, barrier step and cycles are enabled; the time interval field is always the
    // opposite of the barrier step field.
    const Case cases[] = {
        {0, 0, 0, true, true, false, false, false, false, true, true},
        {1, 0, 1, false, false, false, false, false, true, true, false},
        {3, 1, 0, true, false, true, false, true, false, false, false},
        {2, 2, 0, true, false, false, true, false, false, true, false},
        {4, 0, 0, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rec);
        Window->SENumCycles->SetValue(5);
        Window->CBBackward->SetChecked(true);
        Window->cbbRecOptions->SetItemIndex(c.Rec);
        Window->cbbTargetOptions->SetItemIndex(c.Target);
        Window->CBCompressionMethod->SetItemIndex(c.Mode);
        Window->IsothermParamChanged(nullptr);
        EXPECT_EQ(Window->cbbTargetOptions->GetEnabled(), c.Target_);
        EXPECT_EQ(Window->SEPressure->GetEnabled(), c.Pressure);
        EXPECT_EQ(Window->SETroughArea->GetEnabled(), c.Area);
        EXPECT_EQ(Window->SEBarrierPosition->GetEnabled(), c.Position);
        EXPECT_EQ(Window->SETime->GetEnabled(), c.Time);
        EXPECT_EQ(Window->SEStep->GetEnabled(), c.Step);
        EXPECT_EQ(Window->SEDelay->GetEnabled(), c.Step);
        EXPECT_EQ(Window->SEProcBarrierStep->GetEnabled(), c.ByTravel);
        EXPECT_EQ(Window->SEProcTimeInterval->GetEnabled(), !c.ByTravel);
        EXPECT_EQ(Window->SENumCycles->GetEnabled(), c.Cycles);
        // Where cycles are disabled the count is forced to 1 and the way back unticked; otherwise
        // the 5 and the tick set above survive.
        EXPECT_EQ(Window->SENumCycles->AsInteger(), c.Cycles ? 5 : 1);
        EXPECT_EQ(Window->CBBackward->GetChecked(), c.Cycles);
        // A disabled pressure field is also drawn in grey, not only disabled.
        EXPECT_EQ(Window->SEPressure->Font()->GetColor(), c.Pressure ? clWindowText : RGB(128, 128, 128));
    }
}

TEST_F(Isotherm, SettingsAreReadWithEitherSeparatorAndWrittenBack)
{
    // Mixed input: a comma decimal, an index past the list, a non-numeric area and a dot decimal,
    // all in one section.
    Open(
        "NumCycles=3\nBackward=1\nRecOptions=9\nTargetOptions=2\nProcBarrierStep=0,5\nProcTimeInterval=300\n"
        "CompressionMethod=1\nPressure=12,5\nTroughArea=oops\nTime=20\nStep=2.5\nDelay=4\nDocked=0\n");
    EXPECT_EQ(Window->SENumCycles->AsInteger(), 3);
    EXPECT_TRUE(Window->CBBackward->GetChecked());
    // The out-of-range index 9 falls back to option 0, and "oops" falls back to the calibrated
    // minimum area, clamped at 0.
    EXPECT_EQ(Window->GetRecOption(), 0);  // a stored index outside the list
    EXPECT_EQ(Window->GetTargetOption(), 2);
    EXPECT_EQ(Window->GetIstType(), 2);
    EXPECT_DOUBLE_EQ(Window->SEProcBarrierStep->GetValue(), 0.5);
    EXPECT_EQ(Window->SEProcTimeInterval->AsInteger(), 300);
    EXPECT_EQ(Window->CBCompressionMethod->GetItemIndex(), 1);
    EXPECT_DOUBLE_EQ(Window->SEPressure->GetValue(), 12.5);
    EXPECT_DOUBLE_EQ(Window->SETroughArea->GetValue(), std::max(0.0, CalibrateParam.surface.GetSquareMin()));
    EXPECT_EQ(Window->SEDelay->AsInteger(), 4);
    EXPECT_DOUBLE_EQ(Window->SEStep->GetValue(), 2.5);

    Window->SEPressure->SetValue(17.5);
    FreeForm(Window);
    Window = nullptr;
    // Freeing the form writes the corrected values back: pressure with a dot, RecOptions as 0,
    // Docked as stored.
    EXPECT_EQ(IniFile->ReadString("IsothermControl", "Pressure", ""), "17.5");
    EXPECT_EQ(IniFile->ReadInteger("IsothermControl", "RecOptions", -1), 0);
    EXPECT_EQ(IniFile->ReadInteger("IsothermControl", "NumCycles", -1), 3);
    EXPECT_EQ(IniFile->ReadString("IsothermControl", "Docked", ""), "0");
}

TEST_F(Isotherm, ParametersTextNamesOnlyTheEnabledFields)
{
    Open();
    Window->cbbRecOptions->SetItemIndex(3);
    Window->cbbTargetOptions->SetItemIndex(1);
    Window->IsothermParamChanged(nullptr);
    Window->SETroughArea->SetValue(60);
    Window->SETime->SetValue(42);
    Window->SEProcTimeInterval->SetValue(250);
    std::string text;
    Window->GetParametersText(text);
    // Only the fields enabled for option 3 with the area target appear, each line ends in CRLF and
    // a blank line closes the text; speed and area use the fields' own formatted text.
    const std::string expected =
        "Isotherm parameters\r\n"
        "Number of cycles: 1\r\nCollect data on way back: no\r\nMeasure: From Target to Time\r\n"
        "Target: Trough Area\r\nMode: Constant compression\r\n"
        "Speed, mm/min: " +
        Window->SERate->GetText() +
        "\r\n"
        "Trough Area, sq.cm: " +
        Window->SETroughArea->GetText() +
        "\r\n"
        "Process time, s: 42\r\nTime Interval, ms: 250\r\n\r\n";
    EXPECT_EQ(text, expected);
}

}  // namespace

namespace {

TEST_F(Isotherm, CaptionsAndListItemsComeFromTheLanguageSectionAndSelectionsStay)
{
    // Items are read up to the first missing number; an empty item keeps the design text.
    const std::map<int, std::string> items = {{0, "Isotherme"},        {2, "Zyklen"},   {6, "Start bis Stopp"},
                                              {10, "Speichern"},       {13, "Flaeche"}, {20, "Stufen"},
                                              {22, "Geschwindigkeit"}, {29, "LOS"},     {30, "Halt"}};
    // Keys 0 to 30 are all written so every item is read; an empty item keeps the design-time
    // text, as the General group box shows.
    std::string language = "[IsothermCtrl]\n";
    for (int i = 0; i <= 30; ++i) language += std::to_string(i) + "=" + (items.count(i) ? items.at(i) : "") + "\n";
    ForceDirectories(Dir.File("Language"));
    // The [Resource] section translates the strings the window builds at run time: the window
    // title, the cycle status and the completion status.
    WriteFileText(Dir.File("Language/english.lng"),
                  language + "[Resource]\nIsotherm=Isotherme\nCycle=Zyklus\nCompleted!=Fertig!\n");
    // Selections are stored before the window opens, so loading the language must not reset them.
    Open("RecOptions=1\nTargetOptions=1\nCompressionMethod=1\n");
    EXPECT_EQ(Window->GetCaption(), "Isotherme");
    EXPECT_EQ(Window->lblNumCycles->GetCaption(), "Zyklen");
    EXPECT_EQ(Window->GBGeneral->GetCaption(), "General");  // no item: unchanged
    EXPECT_EQ(Window->chkRec->GetCaption(), "Speichern");
    EXPECT_EQ(Window->lblRate->GetCaption(), "Geschwindigkeit");
    EXPECT_EQ(Window->BBGo->GetCaption(), "LOS");
    EXPECT_EQ(Window->BBStop->GetCaption(), "Halt");
    EXPECT_EQ(Window->cbbRecOptions->Items()[1], "Start bis Stopp");
    EXPECT_EQ(Window->cbbTargetOptions->Items()[1], "Flaeche");
    EXPECT_EQ(Window->CBCompressionMethod->Items()[1], "Stufen");
    EXPECT_EQ(Window->GetRecOption(), 1);
    EXPECT_EQ(Window->GetTargetOption(), 1);
    EXPECT_EQ(Window->CBCompressionMethod->GetItemIndex(), 1);
    EXPECT_EQ((*Window->StatusLines)[0], "Isotherme");
    // A change of language keeps what is chosen.
    Window->cbbTargetOptions->SetItemIndex(2);
    // Reapplying the language refills the lists and keeps the chosen indices.
    Window->ApplyLanguage();
    EXPECT_EQ(Window->cbbTargetOptions->GetItemIndex(), 2);
    EXPECT_EQ(Window->GetRecOption(), 1);

    Window->CBCompressionMethod->SetItemIndex(0);
    Window->BBGo->Click();
    ASSERT_NE(Window->Graph, nullptr);
    // The graph title is built from the translated window caption.
    EXPECT_EQ(Window->Graph->GraphProp.TitleText, "Isotherme of DPPC");
    std::string text;
    Window->GetParametersText(text);
    // The parameters text takes its labels and option texts from the same translated items.
    EXPECT_NE(text.find("Zyklen: 1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Measure: Start bis Stopp\r\n"), std::string::npos);
    Notify(hlnIsothermCycle, 0);
    // The status line combines the translated "Cycle" resource with the stroke number, and the
    // stroke end shows the translated "Completed!".
    EXPECT_EQ((*Window->StatusLines)[1], "Zyklus: 1");
    Point(20, 30, 2800, 1);
    Notify(hlnIsothermCompleted, 0);
    EXPECT_EQ((*Window->StatusLines)[1], "Fertig!");
}

}  // namespace
