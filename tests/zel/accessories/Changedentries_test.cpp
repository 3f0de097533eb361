// A value the program changes as the operator leaves a field is told where the operator
// sees it: every kind of field (typed edit, spin edit, table cell) of the windows below
// keeps a mark beside it, seconds later and without hovering, until the operator enters the
// field again: its range when the range moved the value, what was typed and what runs when
// the drive's steps moved it. The operator's keys go to the real widgets.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AccessoryTestSupport.h"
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
    {&Manual2, "edDoserSpeed", "99999"},
    {&Manual2, "edRotBarrierSpeed", "99999"},
    {&Manual2, "edTapeSpeed", "99999"},
    {&Pump, "edPumpSpeed", "9999"},
    {&Pump, "edPumpSpeed", "0.001"},
    {&Roll, "edSpeedFeedback", "1000"},
    {&Roll, "edPressure", "999"},
    {&Roll, "edSpeed", "0.0001"},
    {&Film, "edSquare", "240"},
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

class ChangedEntries : public TAccessoryFixture {
protected:
    void SetUp() override
    {
        TAccessoryFixture::SetUp();
        // The demonstration trough: its drives run speed codes of whole steps a second, so
        // a typed speed falls between two the drive runs.
        // Film preparation and the tape deposition and rinse float, as the operator may
        // keep them: a floating window makes room for a mark beside its field.
        StartAccessories(TEmulatorProgramFixture::DemoTroughSettings() +
                         "[FilmPreparationControl]\nDocked=0\n[TDARCtrl]\nDocked=0\n");
    }
    TForm* WindowOf(const TMarkWindow* Window)
    {
        for (const auto& [window, form] : FOpen)
            if (window == Window) return form;
        if (!Main->Widget()->isVisible()) {
            Main->Show();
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
    std::vector<std::pair<const TMarkWindow*, TForm*>> FOpen;
};

TEST_F(ChangedEntries, AFieldThatChangesATypedValueShowsItsRangeUntilEnteredAgain)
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
        for (const TMarkCase* c : round) {
            SCOPED_TRACE(std::string(c->Window->Name) + " " + c->Field + " " + c->Typed);
            TForm* window = WindowOf(c->Window);
            TWinControl* field = FieldOf(window, c->Field);
            ASSERT_NE(field, nullptr);
            Enter(window, field);
            EXPECT_EQ(ShownEntryMark(field), "");
            TypeOver(field, Local(c->Typed));
            Leave(window, field);
        }
        LetTimersRun(3000);
        // Marks of one window lie apart.
        for (size_t i = 0; i < round.size(); ++i)
            for (size_t j = i + 1; j < round.size(); ++j) {
                if (round[i]->Window != round[j]->Window) continue;
                TForm* window = WindowOf(round[i]->Window);
                QWidget* a = EntryMarkWidget(FieldOf(window, round[i]->Field));
                QWidget* b = EntryMarkWidget(FieldOf(window, round[j]->Field));
                if (!a || !b) continue;
                EXPECT_FALSE(QRect(a->mapToGlobal(QPoint(0, 0)), a->size())
                                 .intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                    << round[i]->Field << " and " << round[j]->Field;
            }
        for (size_t i = 0; i < round.size(); ++i) {
            const TMarkCase* c = round[i];
            SCOPED_TRACE(std::string(c->Window->Name) + " " + c->Field + " " + c->Typed);
            TForm* window = WindowOf(c->Window);
            TWinControl* field = FieldOf(window, c->Field);
            BringForward(window);
            const std::string shown = Shown(field);
            EXPECT_NE(ValueOf(shown), ValueOf(Local(c->Typed)));
            const std::string mark = ShownEntryMark(field);
            if (c->Steps) {
                // What was typed, at the field's decimals, what runs, and why.
                EXPECT_EQ(mark, Local(FloatToStrF(ValueOf(Local(c->Typed)), ffFixed, 18, DecimalsOfField(field))) +
                                    " runs as " + shown + ": " + c->Steps);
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
            // By its own field: touching it or inside its group; whole inside its window;
            // over no control but the field's own containers, and over no other mark.
            QWidget* drawn = EntryMarkWidget(field);
            ASSERT_NE(drawn, nullptr);
            window->Widget()->grab().save(QString("/tmp/h59b-%1-%2.png").arg(c->Window->Name).arg(c->Field));
            const QRect at = GlobalRect(drawn);
            const QRect fieldAt = GlobalRect(field->Widget());
            QWidget* group = field->Widget()->parentWidget();
            const bool touches = at.adjusted(-3, -3, 3, 3).intersects(fieldAt);
            const bool inGroup = group != window->Widget() && GlobalRect(group).contains(at);
            // A table's cell mark lies in the table, beside its cell.
            if (!dynamic_cast<KVC::TKvTable*>(field)) {
                EXPECT_FALSE(at.intersects(fieldAt)) << "the mark hides its field";
            }
            EXPECT_TRUE(touches || inGroup)
                << "mark at " << at.x() << "," << at.y() << " field at " << fieldAt.x() << "," << fieldAt.y();
            // A docked window's room is its dock page.
            QWidget* area = window->Floating() ? window->Widget() : window->Widget()->parentWidget();
            EXPECT_TRUE(GlobalRect(area).contains(at))
                << "mark " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " area "
                << GlobalRect(area).x() << "," << GlobalRect(area).y() << " " << GlobalRect(area).width() << "x"
                << GlobalRect(area).height() << (window->Floating() ? " floating" : " docked");
            EXPECT_GE(drawn->width(), std::min(drawn->sizeHint().width(), 220));
            for (QWidget* other : area->findChildren<QWidget*>()) {
                if (other == drawn || other == field->Widget() || !other->isVisible() ||
                    other->isAncestorOf(field->Widget()) || field->Widget()->isAncestorOf(other))
                    continue;
                const bool control = TControl::FromWidget(other) != nullptr;
                const bool otherMark = other->objectName() == drawn->objectName();
                // A docked window keeps the width of its dock page: where it has no free room
                // by the field, the mark may lie over a neighbour, never over another mark.
                if ((otherMark || (control && window->Floating())) && GlobalRect(other).intersects(at))
                    ADD_FAILURE() << "the mark lies over " << other->metaObject()->className() << " "
                                  << (control ? TControl::FromWidget(other)->Name : std::string("a mark"));
            }
            // In a floating window, inside its group it hides no text of the window (beside
            // its field it may cross the frame of the field's own group, as checked above).
            if (inGroup && window->Floating()) {
                const std::vector<std::string> clipped = ClippedTexts(window);
                drawn->hide();
                EXPECT_EQ(clipped, ClippedTexts(window));
                drawn->show();
            }

            // Entered again, the mark is gone; the value it shows, typed again, is kept
            // and leaves no mark.
            Enter(window, field);
            EXPECT_EQ(ShownEntryMark(field), "");
            TypeOver(field, shown);
            Leave(window, field);
            EXPECT_EQ(Shown(field), shown);
            EXPECT_EQ(ShownEntryMark(field), "");
        }
    }
}

}  // namespace
