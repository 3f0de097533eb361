// A value the program changes as the operator leaves a field is told where the operator
// sees it: every kind of field (typed edit, spin edit, table cell) of the windows below,
// docked and floating on a screen of 1024 x 768, keeps a mark beside it, seconds later and
// without hovering, until the operator enters the field again or a run starts with it: its
// range when the range moved the value, what was typed and what runs when the drive's
// steps moved it. The mark lies over no other control of its window and inside what the
// operator sees of it; where there is no such room, a line of the window's text tells it,
// never a tool tip alone, and the field's tool tip, while the mark shows and after it
// goes, is the one it had before. A window widened for a mark stays inside the work area
// and goes back to its width. The operator's keys go to the real widgets.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QLabel>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AccessoryTestSupport.h"
#include "Screen1024x768.h"
#include "kvc/KvEdit.h"
#include "kvc/KvTable.h"
#include "kvc/WidgetInput.h"
#include "platform/base/FloatFormat.h"
#include "platform/base/Strings.h"
#include "platform/ui/EntryMark.h"
#include "platform/ui/RxSpin.h"
#include "zel/accessories/Ufeedbackdeposition.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Uisothermcontrol.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Umain.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"

namespace {

// A window with a typed table of one column of numbers from 0 to 10 (one decimal): no
// window of the program binds a clamped table column, but every table of the component
// library would.
class TTableWindow : public TForm {
public:
    explicit TTableWindow(TComponent* Owner) : TForm(Owner)
    {
        SetCaption("Typed table");
        SetBounds(40, 40, 420, 260);
        Table = WidgetInput::PlaceOn<KVC::TKvTable>(this, 8, 8, 300, 200);
        Table->Name = "Table";
        Table->SetColCount(3);
        Table->SetRowCount(5);
        Table->SetOptions(goEditing | goAlwaysShowEditor);
        Table->OnGetCellInfo = [this](int Col, int Row, KVC::TKvTableCellInfo& Info) {
            Info.Bound = Col == 1 && Row >= 1;
            Info.VarType = KVC::kvvtDouble;
            Info.Value = &Values[static_cast<size_t>(Row)];
            Info.EditInfo.Kind = KVC::tvFloat;
            Info.EditInfo.Min = 0;
            Info.EditInfo.Max = 10;
            Info.EditInfo.FloatDigits = 1;
        };
        EndLoading();
    }
    KVC::TKvTable* Table;
    double Values[5] = {};
};

// One window of the table: how it is opened.
struct TMarkWindow {
    const char* Name;
    std::function<TForm*()> Open;
};

template <class TWindow>
std::function<TForm*()> Make()
{
    return [] { return CreateForm<TWindow>(nullptr); };
}

// One field and what the operator types into it; a table's field is its cell (1, 2). A
// value its drive runs only as a neighbouring step is told with the drive's reason (Steps);
// any other change with the field's range.
struct TMarkCase {
    const TMarkWindow* Window;
    const char* Field;
    const char* Typed;
    const char* Steps = nullptr;
};

const TMarkWindow Manual{"manual", Make<TFManualCtrl>()};
const TMarkWindow Manual2{"layer-by-layer manual", Make<TFManualCtrl2>()};
const TMarkWindow Pump{"pump", Make<TFPumpCtrl>()};
const TMarkWindow Roll{"roll deposition", Make<TFRollDepositionCtrl>()};
const TMarkWindow Film{"film preparation", Make<TFFilmPreparation>()};
const TMarkWindow Table{"typed table", Make<TTableWindow>()};
const TMarkWindow Isotherm{"isotherm", Make<TFIsothermCtrl>()};
const TMarkWindow Deposition{"deposition", Make<TFDepositionCtrl>()};
const TMarkWindow Tape{"tape deposition", Make<TFTapeDepositionCtrl>()};
const TMarkWindow Tdar{"tape deposition and rinse", Make<TFTDARCtrl>()};

const TMarkCase Cases[] = {
    {&Manual, "edDipSpeed", "500"},
    {&Manual, "edTrBar1Speed", "999"},
    {&Manual, "edDipSpeed", "0.01"},
    {&Manual, "edTrBar1Speed", "10", "barrier 1 runs in steps here"},
    {&Manual2, "edDoserSpeed", "99999"},
    {&Manual2, "edRotBarrierSpeed", "99999"},
    {&Manual2, "edTapeSpeed", "99999"},
    {&Manual2, "edTapeSpeed", "500", "the tape runs in steps here"},
    {&Manual2, "edDoserSpeed", "7.3", "the doser runs in steps here"},
    {&Pump, "edPumpSpeed", "9999"},
    {&Pump, "edPumpSpeed", "0.001"},
    {&Pump, "edPumpSpeed", "10", "the pump runs in steps here"},
    {&Roll, "edSpeedFeedback", "1000"},
    {&Roll, "edPressure", "999"},
    {&Roll, "edSpeed", "0.0001"},
    {&Film, "edSquare", "240"},
    {&Film, "edPressure", "999"},
    {&Film, "edRate", "0.1", "the doser runs in steps here"},
    {&Film, "edOpenningBarrierSpeed", "10", "barrier 1 runs in steps here"},
    {&Table, "Table", "25"},
    {&Isotherm, "SERate", "10", "the barriers run in steps here"},
    {&Isotherm, "SERate", "99999"},
    {&Deposition, "SESpeedUp", "10", "the dipper runs in steps here"},
    {&Deposition, "SEBarrierSpeed", "10", "the barriers run in steps here"},
    {&Tape, "edTapeSpeed", "55", "the tape runs in steps here"},
    {&Tape, "edRotbarSpeed", "99999"},
    {&Tdar, "edTapeSpeed", "99999"},
    {&Tdar, "edTapeSpeed", "55", "the tape runs in steps here"},
};

// The settings sections of the windows that dock.
const char* const DockingSections[] = {"IsothermControl",    "DepositionControl", "FilmPreparationControl",
                                       "TapeDepositionCtrl", "TDARCtrl",          "RollDepositionCtrl",
                                       "ManualControl",      "ManualControl2",    "PumpControl"};

// A number as the operator types it where the decimal separator is the locale's.
std::string Local(const std::string& Number)
{
    std::string text = Number;
    for (char& c : text)
        if (c == '.') c = GetDecimalSeparator();
    return text;
}

// The decimals a number is written with ("120.0" has 1, "196" none).
int DecimalsOf(const std::string& Number)
{
    const size_t separator = Number.find(GetDecimalSeparator());
    return separator == std::string::npos ? 0 : static_cast<int>(Number.size() - separator - 1);
}

QRect GlobalRect(const QWidget* Widget) { return QRect(Widget->mapToGlobal(QPoint(0, 0)), Widget->size()); }

// Lets the windows' timers run for a while, as the seconds pass before the operator looks.
void LetTimersRun(int Milliseconds)
{
    QElapsedTimer passed;
    passed.start();
    while (passed.elapsed() < Milliseconds) {
        Application->ProcessMessages();
        QThread::msleep(10);
    }
}

// What the operator sees of a widget, on the screen: as far as every container around it
// shows it, and the work area holds its window.
QRect SeenRect(const QWidget* Widget)
{
    QRect seen = GlobalRect(Widget);
    for (const QWidget* level = Widget->parentWidget(); level; level = level->parentWidget()) {
        seen &= GlobalRect(level);
        if (level->isWindow()) break;
    }
    return seen & QGuiApplication::primaryScreen()->availableGeometry();
}

std::string RectText(const QRect& Rect)
{
    return std::to_string(Rect.x()) + "," + std::to_string(Rect.y()) + " " + std::to_string(Rect.width()) + "x" +
           std::to_string(Rect.height());
}

// Whether the drawn mark lies inside its field's group (not across the group's frame).
bool Field_InGroup(TWinControl* Field, const QWidget* Drawn)
{
    QWidget* group = Field->Widget()->parentWidget();
    return group != Field->Widget()->window() && GlobalRect(group).contains(GlobalRect(Drawn));
}

// The windows docked (true) or floating (false), as the operator may keep them.
class ChangedEntries : public TAccessoryFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TAccessoryFixture::SetUp();
        // The demonstration trough: its drives run speed codes of whole steps a second, so
        // a typed speed falls between two the drive runs.
        std::string docking;
        for (const char* section : DockingSections)
            docking += "[" + std::string(section) + "]\nDocked=" + (GetParam() ? "1" : "0") + "\n";
        StartAccessories(TEmulatorProgramFixture::DemoTroughSettings() + docking);
    }
    TForm* WindowOf(const TMarkWindow* Window)
    {
        for (const auto& [window, form] : FOpen)
            if (window == Window) return form;
        if (!Main->Widget()->isVisible()) {
            Main->Show();
            const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
            Main->SetBounds(work.x(), work.y(), work.width(), work.height());
            Application->ProcessMessages();
        }
        TForm* form = Window->Open();
        form->Show();
        Application->ProcessMessages();
        FOpen.push_back({Window, form});
        return form;
    }
    static TWinControl* FieldOf(TForm* Window, const char* Name)
    {
        auto* field = dynamic_cast<TWinControl*>(Window->FindComponent(Name));
        EXPECT_NE(field, nullptr) << Name;
        return field;
    }
    // The window in front, as the operator brings it: a docked window by its page's tab.
    void BringForward(TForm* Window)
    {
        for (int i = 0; i < Main->pgcDock->PageCount(); ++i)
            if (Main->pgcDock->Pages(i)->Widget()->isAncestorOf(Window->Widget())) Main->pgcDock->SetActivePageIndex(i);
        Window->BringToFront();
        Application->ProcessMessages();
        EXPECT_TRUE(Window->Widget()->isVisible()) << Window->GetCaption();
    }
    // The operator's focus into the field (a table's cell (1, 2) with its editor open).
    void Enter(TForm* Window, TWinControl* Field)
    {
        BringForward(Window);
        QApplication::setActiveWindow(Window->Widget()->window());
        if (auto* table = dynamic_cast<KVC::TKvTable*>(Field)) {
            table->SetFocus();
            table->FocusCell(1, 2);
            table->SetEditorMode(true);
        } else {
            Field->SetFocus();
        }
        Application->ProcessMessages();
    }
    // What the operator types goes to the widget that has the keys: the field, or the
    // table's editor.
    static TWinControl* KeysOf(TWinControl* Field)
    {
        if (auto* table = dynamic_cast<KVC::TKvTable*>(Field)) return table->InplaceEditor();
        return Field;
    }
    // The field's old text erased from its end and Typed typed in, key by key.
    static void TypeOver(TWinControl* Field, const std::string& Typed)
    {
        TWinControl* keys = KeysOf(Field);
        WidgetInput::PressKey(keys, Qt::Key_End);
        for (size_t i = keys->GetText().size(); i > 0; --i) WidgetInput::Type(keys, '\b');
        EXPECT_EQ(keys->GetText(), "");
        WidgetInput::TypeText(keys, Typed);
    }
    // The operator leaves: to the table's next cell, or to a control of the window that no
    // case types into (entering a marked field would clear its mark).
    static void Leave(TForm* Window, TWinControl* Field)
    {
        if (auto* table = dynamic_cast<KVC::TKvTable*>(Field)) {
            table->FocusCell(1, 3);
        } else {
            TWinControl* away = nullptr;
            for (int i = 0; i < Window->ComponentCount(); ++i) {
                auto* other = dynamic_cast<TWinControl*>(Window->Components(i));
                if (!other || !other->Widget()->isVisible() || !other->GetEnabled() ||
                    !(other->Widget()->focusPolicy() & Qt::TabFocus) || Typed(Window, other))
                    continue;
                const bool entry = dynamic_cast<TRxSpinEdit*>(other) || dynamic_cast<KVC::TKvEdit*>(other);
                if (!away || entry) away = other;
                if (entry) break;
            }
            EXPECT_NE(away, nullptr) << "nowhere to leave to";
            if (away) away->SetFocus();
        }
        Application->ProcessMessages();
    }
    // Whether a case types into the control.
    static bool Typed(TForm* Window, TWinControl* Control)
    {
        for (const TMarkCase& c : Cases)
            if (Window->FindComponent(c.Field) == Control) return true;
        return false;
    }
    static std::string Shown(TWinControl* Field)
    {
        if (auto* table = dynamic_cast<KVC::TKvTable*>(Field)) return table->GetCells(1, 2);
        return Field->GetText();
    }
    // The decimals the field is given to show.
    static int DecimalsOfField(TWinControl* Field)
    {
        if (auto* spin = dynamic_cast<TRxSpinEdit*>(Field))
            return spin->GetValueType() == vtInteger ? 0 : spin->GetDecimal();
        if (auto* edit = dynamic_cast<KVC::TKvEdit*>(Field))
            return edit->GetTypeValue() == KVC::tvFloat ? edit->FloatDigits : 0;
        return 1;  // the typed table's column
    }
    static double ValueOf(const std::string& Text)
    {
        double value = 0;
        EXPECT_TRUE(TryStrToFloat(Trim(Text), value)) << Text;
        return value;
    }
    // The field's mark where the operator sees it: drawn whole in sight, over nothing the
    // operator sees of another control of the window (nor of the dock page beside a docked
    // one) and no other mark, touching its field or inside the field's group; or, where
    // there is no such room, as a line of the window below all it shows, naming the field.
    // Never only in a tool tip.
    static void ExpectMarkHidesNothing(TForm* Window, TWinControl* Field, const std::string& Mark)
    {
        QWidget* drawn = EntryMarkWidget(Field);
        ASSERT_NE(drawn, nullptr) << "the mark is told only in a tool tip";
        const QRect at = GlobalRect(drawn);
        const QRect fieldAt = GlobalRect(Field->Widget());
        ASSERT_TRUE(drawn->isVisible());
        EXPECT_EQ(SeenRect(drawn), at) << "the mark " << RectText(at) << " is cut to " << RectText(SeenRect(drawn));
        QWidget* group = Field->Widget()->parentWidget();
        const bool touches = at.adjusted(-3, -3, 3, 3).intersects(fieldAt);
        const bool inGroup = group != Window->Widget() && GlobalRect(group).contains(at);
        if (!dynamic_cast<KVC::TKvTable*>(Field)) {
            EXPECT_FALSE(at.intersects(fieldAt)) << "the mark hides its field";
        }
        // Where no room by the field is free, a line of the window's text below all it
        // shows names the field by its caption.
        const std::string text = static_cast<QLabel*>(drawn)->text().toStdString();
        if (text != Mark) {
            EXPECT_TRUE(text.size() > Mark.size() + 2 && text.substr(text.size() - Mark.size() - 2) == ": " + Mark)
                << text;
            for (QWidget* other : Window->Widget()->findChildren<QWidget*>()) {
                if (TControl::FromWidget(other) && other->isVisible() && !other->isAncestorOf(drawn) &&
                    !SeenRect(other).isEmpty()) {
                    EXPECT_LE(SeenRect(other).bottom(), at.top()) << "the line is not below all the window shows";
                }
            }
        } else {
            EXPECT_TRUE(touches || inGroup) << "mark at " << RectText(at) << " field at " << RectText(fieldAt) << " in "
                                            << drawn->parentWidget()->metaObject()->className() << " "
                                            << RectText(GlobalRect(drawn->parentWidget())) << " group "
                                            << RectText(GlobalRect(group)) << " \"" << text << "\"";
        }
        EXPECT_GE(drawn->width(), std::min(drawn->sizeHint().width(), 220));
        QWidget* area = Window->Floating() ? Window->Widget() : Window->Widget()->parentWidget();
        for (QWidget* other : area->findChildren<QWidget*>()) {
            if (other == drawn || other == Field->Widget() || !other->isVisible() ||
                other->isAncestorOf(Field->Widget()) || Field->Widget()->isAncestorOf(other))
                continue;
            const bool control = TControl::FromWidget(other) != nullptr;
            const bool otherMark = other->objectName() == drawn->objectName();
            // What the operator sees of the other control: a scrolled window shows part.
            if ((control || otherMark) && SeenRect(other).intersects(at))
                ADD_FAILURE() << "the mark " << RectText(at) << " lies over "
                              << (control ? TControl::FromWidget(other)->Name : std::string("a mark")) << " "
                              << RectText(SeenRect(other));
        }
    }
    // The window's frame, inside the work area.
    static void ExpectInWorkArea(TForm* Window)
    {
        if (!Window->Floating()) return;
        const QRect frame = Window->Widget()->window()->frameGeometry();
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(work.contains(frame)) << "window " << RectText(frame) << " work area " << RectText(work);
    }
    // Types Typed into the field and leaves it.
    void TypeAndLeave(TForm* Window, TWinControl* Field, const std::string& Typed)
    {
        Enter(Window, Field);
        TypeOver(Field, Typed);
        Leave(Window, Field);
    }
    std::vector<std::pair<const TMarkWindow*, TForm*>> FOpen;
};

INSTANTIATE_TEST_SUITE_P(DockedAndFloating, ChangedEntries, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return std::string(Info.param ? "Docked" : "Floating");
                         });

TEST_P(ChangedEntries, AFieldThatChangesATypedValueShowsWhyUntilEnteredAgainAndHidesNothing)
{
    // Rounds of cases, no field twice in a round: each round's marks are looked at together,
    // after the seconds the operator takes to look.
    std::vector<std::vector<const TMarkCase*>> rounds;
    for (const TMarkCase& c : Cases) {
        auto round = rounds.begin();
        const auto holds = [&](const std::vector<const TMarkCase*>& Round) {
            for (const TMarkCase* other : Round)
                if (other->Window == c.Window && std::string(other->Field) == c.Field) return true;
            return false;
        };
        while (round != rounds.end() && holds(*round)) ++round;
        if (round == rounds.end()) {
            rounds.emplace_back();
            round = rounds.end() - 1;
        }
        round->push_back(&c);
    }
    for (const auto& round : rounds) {
        std::vector<std::pair<const TMarkWindow*, int>> widths;
        // Each field's own tool tip before its mark.
        std::vector<std::string> hints;
        for (const TMarkCase* c : round) {
            SCOPED_TRACE(std::string(c->Window->Name) + " " + c->Field + " " + c->Typed);
            TForm* window = WindowOf(c->Window);
            TWinControl* field = FieldOf(window, c->Field);
            ASSERT_NE(field, nullptr);
            bool known = false;
            for (const auto& [seen, width] : widths) known = known || seen == c->Window;
            if (!known) widths.push_back({c->Window, window->Widget()->width()});
            Enter(window, field);
            EXPECT_EQ(ShownEntryMark(field), "");
            hints.push_back(field->GetHint());
            TypeOver(field, Local(c->Typed));
            Leave(window, field);
        }
        LetTimersRun(1500);
        for (size_t i = 0; i < round.size(); ++i) {
            const TMarkCase* c = round[i];
            SCOPED_TRACE(std::string(c->Window->Name) + " " + c->Field + " " + c->Typed +
                         (GetParam() ? " docked" : " floating"));
            TForm* window = WindowOf(c->Window);
            TWinControl* field = FieldOf(window, c->Field);
            BringForward(window);
            const std::string shown = Shown(field);
            EXPECT_NE(ValueOf(shown), ValueOf(Local(c->Typed)));
            const std::string mark = ShownEntryMark(field);
            if (c->Steps) {
                // What was typed, at the field's decimals, what runs, and why.
                EXPECT_EQ(mark, Local(FloatToStrF(ValueOf(Local(c->Typed)), ffFixed, 18, DecimalsOfField(field))) +
                                    " runs as " + Trim(shown) + ": " + c->Steps);
            } else {
                // The range the field holds, at the decimals it shows, with the value it
                // now shows within it.
                const size_t to = mark.rfind(" to ");
                if (mark.rfind("Range: ", 0) != 0 || to == std::string::npos) {
                    ADD_FAILURE() << "no range beside " << shown << ": \"" << mark << "\"";
                    continue;
                }
                const size_t from = mark.find_last_of(' ', to - 1) + 1;
                const std::string low = mark.substr(from, to - from), high = mark.substr(to + 4);
                EXPECT_EQ(DecimalsOf(low), DecimalsOfField(field)) << mark << " beside " << shown;
                EXPECT_EQ(DecimalsOf(high), DecimalsOfField(field)) << mark << " beside " << shown;
                const double step = std::pow(10.0, -DecimalsOfField(field));
                const double value = ValueOf(shown);
                EXPECT_GE(value, ValueOf(low) - step / 2) << mark << " beside " << shown;
                EXPECT_LE(value, ValueOf(high) + step / 2) << mark << " beside " << shown;
            }
            ExpectMarkHidesNothing(window, field, mark);
            EXPECT_EQ(field->GetHint(), hints[i]) << "the mark took the field's tool tip";
            ExpectInWorkArea(window);
            // In a floating window, inside its group a drawn mark hides no text of the window.
            QWidget* drawn = EntryMarkWidget(field);
            const bool inGroup = drawn && Field_InGroup(field, drawn);
            if (inGroup && window->Floating()) {
                const std::vector<std::string> clipped = ClippedTexts(window);
                drawn->hide();
                EXPECT_EQ(clipped, ClippedTexts(window));
                drawn->show();
            }
            window->Widget()->grab().save(QString("/tmp/marks-%1-%2-%3.png")
                                              .arg(c->Window->Name)
                                              .arg(c->Field)
                                              .arg(GetParam() ? "docked" : "floating"));
        }
        for (size_t i = 0; i < round.size(); ++i) {
            const TMarkCase* c = round[i];
            SCOPED_TRACE(std::string(c->Window->Name) + " " + c->Field + " " + c->Typed);
            TForm* window = WindowOf(c->Window);
            TWinControl* field = FieldOf(window, c->Field);
            const std::string shown = Shown(field);
            // Entered again, the mark is gone, and the field's tool tip is the one it had
            // before; the value it shows, typed again, is kept and leaves no mark and the
            // same tool tip.
            Enter(window, field);
            EXPECT_EQ(ShownEntryMark(field), "");
            EXPECT_EQ(EntryMarkWidget(field), nullptr);
            EXPECT_EQ(field->GetHint(), hints[i]);
            TypeOver(field, shown);
            Leave(window, field);
            EXPECT_EQ(Shown(field), shown);
            EXPECT_EQ(ShownEntryMark(field), "");
            EXPECT_EQ(field->GetHint(), hints[i]);
        }
        // Every window of the round is no wider than before its marks (bringing a window
        // forward may fit it narrower to its texts).
        for (const auto& [seen, width] : widths) {
            BringForward(WindowOf(seen));
            EXPECT_LE(WindowOf(seen)->Widget()->width(), width) << seen->Name;
        }
    }
}

// A floating window at the work area's right edge widens for a mark into the work area,
// not past it, and goes back to its width when the mark goes.
TEST_P(ChangedEntries, AWindowWidenedForAMarkStaysInTheWorkAreaAndGoesBack)
{
    if (GetParam()) GTEST_SKIP() << "a docked window keeps its dock page's width";
    TForm* window = WindowOf(&Tape);
    if (!window->Floating()) window->DragUndock(100, 100);
    Application->ProcessMessages();
    ASSERT_TRUE(window->Floating());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const int width = window->GetWidth();
    window->SetBounds(work.right() + 1 - width, window->GetTop(), width, window->GetHeight());
    Application->ProcessMessages();
    const int before = window->Widget()->width();
    TWinControl* field = FieldOf(window, "edTapeSpeed");
    ASSERT_NE(field, nullptr);
    // Sound: a speed the tape runs needs no mark, and the window keeps its width.
    TypeAndLeave(window, field, Shown(field));
    EXPECT_EQ(ShownEntryMark(field), "");
    EXPECT_EQ(window->Widget()->width(), before);

    TypeAndLeave(window, field, Local("55"));
    LetTimersRun(500);
    const std::string mark = ShownEntryMark(field);
    EXPECT_NE(mark, "");
    ExpectMarkHidesNothing(window, field, mark);
    ExpectInWorkArea(window);

    Enter(window, field);
    EXPECT_EQ(ShownEntryMark(field), "");
    EXPECT_EQ(window->Widget()->width(), before);
    ExpectInWorkArea(window);
}

// A mark explains the value a run will take: the run's start takes it away, in the process
// windows (their shared start) and in film preparation (its own); a start refused before
// anything went out leaves it.
TEST_P(ChangedEntries, AMarkGoesWhenARunStartsWithItsValue)
{
    auto* isotherm = dynamic_cast<TFIsothermCtrl*>(WindowOf(&Isotherm));
    ASSERT_NE(isotherm, nullptr);
    // Stepwise compression with a step below the barrier's: the start is refused.
    isotherm->CBCompressionMethod->SetItemIndex(1);
    isotherm->IsothermParamChanged(nullptr);
    isotherm->SEProcBarrierStep->SetValue(0.4);
    isotherm->SEStep->SetValue(0.2);
    TypeAndLeave(isotherm, isotherm->SERate, Local("10"));
    ASSERT_NE(ShownEntryMark(isotherm->SERate), "");
    isotherm->BBGo->Click();
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text, "Compression step should be bigger than barrier step");
    EXPECT_NE(ShownEntryMark(isotherm->SERate), "");

    isotherm->SEStep->SetValue(1.0);
    isotherm->BBGo->Click();
    ASSERT_NE(isotherm->DataSet, nullptr) << "the run did not start";
    EXPECT_EQ(ShownEntryMark(isotherm->SERate), "");
    EXPECT_EQ(EntryMarkWidget(isotherm->SERate), nullptr);
    isotherm->BBStop->Click();
    Application->ProcessMessages();

    auto* film = dynamic_cast<TFFilmPreparation*>(WindowOf(&Film));
    ASSERT_NE(film, nullptr);
    TypeAndLeave(film, film->edOpenningBarrierSpeed, Local("10"));
    ASSERT_NE(ShownEntryMark(film->edOpenningBarrierSpeed), "");
    const size_t sent = Link()->Lines().size();
    film->btnGo->Click();
    ASSERT_GT(Link()->Lines().size(), sent) << "the run did not start";
    EXPECT_EQ(ShownEntryMark(film->edOpenningBarrierSpeed), "");
}

}  // namespace
