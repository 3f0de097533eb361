// The flat and typed edits on real widgets (offscreen): key filters per type, confirmation
// by Enter and by leaving the edit, stepping and clamping, conversions with their
// fallbacks, the border picture, and the decimal separator taken from the system locale
// (checked in child runs of this program under "C" and a comma locale).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "WidgetInput.h"
#include "kvc/KvEdit.h"
#include "platform/ui/Application.h"
#include "platform/base/FloatFormat.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyState.h"

namespace KvcTest {
using namespace KVC;
using WidgetInput::PressKey;
using WidgetInput::Type;
using WidgetInput::TypeText;

namespace {

// Two edits, so that focus can be moved away from Edit to Other.
struct TEditFixture : ::testing::Test {
    void SetUp() override
    {
        Form = WidgetInput::NewForm(40, 40, 300, 200);
        Edit = WidgetInput::PlaceOn<TKvEdit>(Form, 10, 10, 121, 19);
        Other = WidgetInput::PlaceOn<TKvEdit>(Form, 10, 50, 121, 19);
        WidgetInput::ShowLoaded(Form);
        Edit->OnEnterValue = [this](TObject* Sender) {
            EXPECT_EQ(Sender, Edit);
            Entered.push_back(Edit->GetText());
        };
    }
    void TearDown() override
    {
        // Restores the default key-state source so a faked Ctrl key does not leak into later
        // tests.
        SetKeyStateSource({});
        FreeForm(Form);
    }
    // The text with "." replaced by the edit's decimal separator.
    std::string Local(std::string Text) const
    {
        // Lets the cases be written with "." and still work under a comma locale.
        for (char& c : Text)
            if (c == '.') c = Edit->DecimalSeparator();
        return Text;
    }
    void Start(TTypeValue Type, const std::string& Text, int Caret = -1)
    {
        // The type is set before the text because changing the type of a loaded edit clears its
        // text; the caret goes to the end unless one is given.
        Edit->SetTypeValue(Type);
        Edit->SetText(Text);
        Edit->SetSelStart(Caret < 0 ? static_cast<int>(Text.size()) : Caret);
    }
    TForm* Form = nullptr;
    TKvEdit* Edit = nullptr;
    TKvEdit* Other = nullptr;
    std::vector<std::string> Entered;
};

// ---------------------------------------------------------------------------------------
// Key filter

struct TFilterCase {
    TTypeValue Type;
    bool Signed;
    // Text is the content before the key; "." stands for the edit's separator.
    const char* Text;  // before the key; "." stands for the edit's separator
    int Caret;
    char Key;
    const char* After;  // text after the key
};

TEST_F(TEditFixture, KeyFilterTablesPerType)
{
    const TFilterCase cases[] = {
        // float: digits, one separator (either key gives the edit's), exponent rules, signs
        {tvFloat, false, "12", 2, '3', "123"},
        {tvFloat, false, "12", 2, '.', "12."},
        {tvFloat, false, "12", 2, ',', "12."},
        {tvFloat, false, "1.2", 3, '.', "1.2"},
        {tvFloat, false, "1.2", 3, ',', "1.2"},
        {tvFloat, false, "1e5", 3, '.', "1e5"},
        {tvFloat, false, "1e5", 1, '.', "1.e5"},
        {tvFloat, false, "12", 2, 'e', "12e"},
        {tvFloat, false, "12", 2, 'E', "12E"},
        {tvFloat, false, "12", 0, 'e', "12"},
        {tvFloat, false, "1e2", 3, 'E', "1e2"},
        {tvFloat, false, "1E2", 3, 'e', "1E2"},
        {tvFloat, false, "1e", 2, '-', "1e-"},
        {tvFloat, false, "1E", 2, '+', "1E+"},
        {tvFloat, false, "1e-5", 2, '-', "1e-5"},
        {tvFloat, false, "12", 2, '-', "12"},
        {tvFloat, false, "12", 0, '-', "12"},
        {tvFloat, true, "12", 0, '-', "-12"},
        {tvFloat, true, "12", 0, '+', "12"},
        {tvFloat, false, "12", 2, 'a', "12"},
        {tvFloat, false, "12", 2, ' ', "12"},
        // decimal: digits and a leading minus when signed; no separator, no exponent
        {tvDecimal, false, "12", 2, '7', "127"},
        {tvDecimal, false, "12", 2, '.', "12"},
        {tvDecimal, false, "12", 2, ',', "12"},
        {tvDecimal, false, "12", 2, 'e', "12"},
        {tvDecimal, false, "12", 0, '-', "12"},
        {tvDecimal, true, "12", 0, '-', "-12"},
        {tvDecimal, true, "12", 1, '-', "12"},
        {tvDecimal, true, "12", 0, '+', "12"},
        // hexadecimal: digits and letters a to f; "e" is a digit like any other
        {tvHexadecimal, false, "1", 1, 'a', "1a"},
        {tvHexadecimal, false, "1", 1, 'F', "1F"},
        {tvHexadecimal, false, "1", 1, 'g', "1"},
        {tvHexadecimal, false, "1E", 2, 'E', "1EE"},
        {tvHexadecimal, false, "", 0, 'e', "e"},
        {tvHexadecimal, false, "1E", 2, '-', "1E"},
        {tvHexadecimal, false, "1F", 2, '.', "1F"},
        {tvHexadecimal, false, "1F", 2, ',', "1F"},
        // string: everything
        {tvString, false, "ab", 2, '.', "ab."},
        {tvString, false, "ab", 0, '+', "+ab"},
        {tvString, false, "ab", 2, 'x', "abx"},
    };
    for (const TFilterCase& c : cases) {
        // Signed is set before Start, since changing it on a loaded edit clears the text Start is
        // about to set.
        Edit->SetSigned(c.Signed);
        Start(c.Type, Local(c.Text), c.Caret);
        Type(Edit, c.Key);
        // The rules traced: a second separator or exponent is dropped; a separator is allowed
        // before an exponent (caret 1 in "1e5") but not after it; a sign goes only right after an
        // exponent or, for signed edits, a leading minus; a leading plus is always dropped.
        EXPECT_EQ(Edit->GetText(), Local(c.After)) << "type " << c.Type << " signed " << c.Signed << " text '" << c.Text
                                                   << "' caret " << c.Caret << " key '" << c.Key << "'";
    }
}

TEST_F(TEditFixture, DroppedKeyReachesOnKeyPressAsZero)
{
    std::vector<int> seen;
    // A dropped key still reaches OnKeyPress, with the key set to 0.
    Edit->OnKeyPress = [&](TObject*, char& Key) { seen.push_back(static_cast<unsigned char>(Key)); };
    Start(tvDecimal, "5");
    Type(Edit, '.');
    Type(Edit, '1');
    EXPECT_EQ(seen, (std::vector<int>{0, '1'}));
    EXPECT_EQ(Edit->GetText(), "51");
}

TEST_F(TEditFixture, CtrlLetsEveryKeyPassAndEnterDoesNotConfirm)
{
    // Ctrl held down through the key-state source: the filter lets every key through and Enter
    // does not confirm.
    SetKeyStateSource([](int VirtualKey) { return VirtualKey == VK_CONTROL; });
    std::vector<int> seen;
    Edit->OnKeyPress = [&](TObject*, char& Key) { seen.push_back(static_cast<unsigned char>(Key)); };
    Start(tvDecimal, "");
    TypeText(Edit, "12");
    Type(Edit, '.', Qt::ControlModifier);
    Type(Edit, 'x', Qt::ControlModifier);
    Type(Edit, '\r', Qt::ControlModifier);
    EXPECT_EQ(seen, (std::vector<int>{'1', '2', '.', 'x', '\r'}));
    EXPECT_TRUE(Entered.empty());
    // The edit stays modified because nothing confirmed it.
    EXPECT_TRUE(Edit->GetModified());
}

// ---------------------------------------------------------------------------------------
// Confirmation

TEST_F(TEditFixture, EnterClampsFormatsAndReportsOnce)
{
    // With Min 0 and Max 10 the typed 12 is clamped to 10 and shown with two decimals, "10.00",
    // all five characters selected, and the modified flag cleared.
    Edit->Min = 0;
    Edit->Max = 10;
    Start(tvFloat, "");
    TypeText(Edit, "12");
    Type(Edit, '\r');
    EXPECT_EQ(Entered, (std::vector<std::string>{Local("10.00")}));
    EXPECT_EQ(Edit->GetText(), Local("10.00"));
    EXPECT_FALSE(Edit->GetModified());
    EXPECT_EQ(Edit->GetSelLength(), 5);

    // Equal bounds: no clamping.
    Edit->Max = 0;
    Edit->SetText("");
    TypeText(Edit, "12.5");
    Type(Edit, '\r');
    EXPECT_EQ(Edit->GetText(), Local("12.50"));
    EXPECT_EQ(Entered.size(), 2u);
}

TEST_F(TEditFixture, EnterOnUnmodifiedEditOnlySelects)
{
    Start(tvFloat, "");
    // InitFloat sets the text without marking the edit modified, so Enter only selects all four
    // characters of "3.00".
    Edit->InitFloat(3);
    Type(Edit, '\r');
    EXPECT_TRUE(Entered.empty());
    EXPECT_EQ(Edit->GetText(), Local("3.00"));
    EXPECT_EQ(Edit->GetSelLength(), 4);
}

TEST_F(TEditFixture, EmptyEntryTakesTheDefault)
{
    struct Case {
        TTypeValue Type;
        const char* Default;
        const char* Shown;
    } cases[] = {
        {tvFloat, "0", "0.00"}, {tvFloat, "", "0.00"}, {tvFloat, "2.5", "2.50"},
        {tvDecimal, "7", "7"},  {tvDecimal, "", "0"},  {tvHexadecimal, "1f", "1F"},
    };
    for (const Case& c : cases) {
        Entered.clear();
        Edit->DefaultValue = Local(c.Default);
        Start(c.Type, "");
        TypeText(Edit, "1");
        // The backspace empties the text but leaves the edit modified, so Enter confirms.
        Type(Edit, '\b');
        ASSERT_EQ(Edit->GetText(), "");
        Type(Edit, '\r');
        EXPECT_EQ(Edit->GetText(), Local(c.Shown)) << c.Default;
        EXPECT_EQ(Entered.size(), 1u) << c.Default;
    }
}

TEST_F(TEditFixture, StringEditConfirmsWithoutChangingTheText)
{
    Start(tvString, "");
    TypeText(Edit, "ab.");
    Type(Edit, '\r');
    EXPECT_EQ(Edit->GetText(), "ab.");
    // A string edit never reports through OnEnterValue, yet Enter still clears the modified flag.
    EXPECT_TRUE(Entered.empty());
    EXPECT_FALSE(Edit->GetModified());
}

TEST_F(TEditFixture, LeavingAModifiedEditConfirmsAfterOnExit)
{
    std::vector<std::string> order;
    Edit->OnExit = [&](TObject*) { order.push_back("exit " + Edit->GetText()); };
    Edit->OnEnterValue = [&](TObject*) { order.push_back("enter " + Edit->GetText()); };
    // The form is brought to the front and the edit focused, so that moving focus to Other later
    // really takes it from Edit.
    Form->BringToFront();
    Application->ProcessMessages();
    Edit->SetFocus();
    Application->ProcessMessages();
    Start(tvDecimal, "");
    TypeText(Edit, "42");
    Edit->Max = 40;
    Edit->Min = 1;
    Other->SetFocus();
    Application->ProcessMessages();
    // Some platforms give the window no activation offscreen; the focus loss is then sent
    // directly.
    if (Edit->HasFocusFlag()) {
        // No active window on this platform: deliver the focus change as the window would.
        Edit->Perform(WM_KILLFOCUS);
    }
    // OnExit sees the text as typed, 42; the confirmation that follows clamps it to Max 40 and
    // reports that.
    EXPECT_EQ(order, (std::vector<std::string>{"exit 42", "enter 40"}));
    EXPECT_FALSE(Edit->HasFocusFlag());

    // Unmodified: leaving again fires nothing more.
    order.clear();
    Edit->Perform(WM_SETFOCUS);
    Edit->Perform(WM_KILLFOCUS);
    // After confirming, the edit is unmodified, so leaving it fires only OnExit.
    EXPECT_EQ(order, (std::vector<std::string>{"exit 40"}));
}

// ---------------------------------------------------------------------------------------
// Stepping

TEST_F(TEditFixture, UpAndDownStepClampAndReport)
{
    std::vector<WORD> keyDowns;
    Edit->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) { keyDowns.push_back(Key); };
    Start(tvDecimal, "5");
    // Up adds 1 to 5, selects from the start and reports the new value.
    PressKey(Edit, Qt::Key_Up);
    EXPECT_EQ(Edit->GetText(), "6");
    EXPECT_EQ(Edit->GetSelStart(), 0);
    EXPECT_EQ(Entered, (std::vector<std::string>{"6"}));

    // The step reads the unconfirmed text; the range holds.
    Edit->Min = 0;
    Edit->Max = 8;
    Edit->Increment = 2;
    Edit->SetText("7");
    // The unconfirmed text 7 plus the increment 2 is 9, which is clamped to 8.
    PressKey(Edit, Qt::Key_Up);
    EXPECT_EQ(Edit->GetText(), "8");
    PressKey(Edit, Qt::Key_Down);
    PressKey(Edit, Qt::Key_Down);
    PressKey(Edit, Qt::Key_Down);
    PressKey(Edit, Qt::Key_Down);
    PressKey(Edit, Qt::Key_Down);
    EXPECT_EQ(Edit->GetText(), "0");
    // Five downs give 6, 4, 2, 0 and 0 again; each step reports even when clamped, so 1 + 1 + 5 =
    // 7 reports.
    EXPECT_EQ(Entered.size(), 7u);

    Start(tvFloat, Local("1.25"));
    Edit->Increment = 0.5;
    PressKey(Edit, Qt::Key_Down);
    // 1.25 - 0.5 = 0.75, shown with the default two decimals.
    EXPECT_EQ(Edit->GetText(), Local("0.75"));

    Start(tvHexadecimal, "E");
    // Min and Max are both 0 here, so the hexadecimal E steps to F without clamping.
    Edit->Max = 0;
    Edit->Increment = 1;
    PressKey(Edit, Qt::Key_Up);
    EXPECT_EQ(Edit->GetText(), "F");

    // Up and Down never reach OnKeyDown; other keys do.
    PressKey(Edit, Qt::Key_Left);
    // Up and Down are consumed by the stepping; Left passes on to OnKeyDown.
    EXPECT_EQ(keyDowns, (std::vector<WORD>{VK_LEFT}));
}

TEST_F(TEditFixture, StepOnStringOrWithZeroIncrement)
{
    Start(tvString, "abc", 3);
    // On a string edit, Up only moves the caret to the start and reports nothing.
    PressKey(Edit, Qt::Key_Up);
    EXPECT_EQ(Edit->GetText(), "abc");
    EXPECT_EQ(Edit->GetSelStart(), 0);
    EXPECT_TRUE(Entered.empty());

    Start(tvDecimal, "5", 1);
    Edit->Increment = 0;
    // With a zero increment, Up changes nothing, not even the caret.
    PressKey(Edit, Qt::Key_Up);
    EXPECT_EQ(Edit->GetText(), "5");
    EXPECT_EQ(Edit->GetSelStart(), 1);
    EXPECT_TRUE(Entered.empty());
}

// ---------------------------------------------------------------------------------------
// Values

TEST_F(TEditFixture, ValuesShownAndRead)
{
    Start(tvHexadecimal, "");
    Edit->InitFloat(2.9);
    // A hexadecimal edit truncates 2.9 to 2.
    EXPECT_EQ(Edit->GetText(), "2");
    Edit->InitInt(255);
    EXPECT_EQ(Edit->GetText(), "FF");
    Edit->InitInt(-1);
    // -1 is shown as its 32-bit form, FFFFFFFF, and reads back as -1.
    EXPECT_EQ(Edit->GetText(), "FFFFFFFF");
    EXPECT_EQ(Edit->GetValueInt(), -1);
    EXPECT_TRUE(Entered.empty());
    struct HexCase {
        const char* Text;
        int Value;
    } hex[] = {{"  0x1f", 31}, {"1fz", 31}, {"zz", 0}, {"", 0}, {"-2", -2}, {"123456789A", -1}};
    for (const HexCase& c : hex) {
        Edit->SetText(c.Text);
        EXPECT_EQ(Edit->GetValueInt(), c.Value) << c.Text;
    }

    Start(tvDecimal, "");
    Edit->SetValueInt(-12);
    EXPECT_EQ(Edit->GetText(), "-12");
    EXPECT_EQ(Edit->GetValueFloat(), -12.0);
    Edit->SetValueFloat(3.7);
    // Setting a float value on a decimal edit shows it with two decimals; both setters report,
    // which makes two entries.
    EXPECT_EQ(Edit->GetText(), Local("3.70"));
    EXPECT_EQ(Entered.size(), 2u);

    Start(tvFloat, "");
    Edit->FloatDigits = 3;
    Edit->InitFloat(-2.5);
    EXPECT_EQ(Edit->GetText(), Local("-2.500"));
    // -2.5 is truncated to -2, and 1e40 saturates at the largest int.
    EXPECT_EQ(Edit->GetValueInt(), -2);
    Edit->SetText("1e40");
    EXPECT_EQ(Edit->GetValueInt(), 2147483647);

    Start(tvString, "12");
    EXPECT_EQ(Edit->GetValueInt(), 0);
    EXPECT_EQ(Edit->GetValueFloat(), 0.0);
    // IsPresentChar gives the position counting from 1, so '2' in "12" is 2, and 0 when the
    // character is absent.
    EXPECT_EQ(Edit->IsPresentChar('2'), 2);
    EXPECT_EQ(Edit->IsPresentChar('x'), 0);

    Edit->Min = -1;
    Edit->Max = 1;
    int i = 5;
    double d = -1.5;
    // CheckValueRange writes the clamped value back and returns true only when it had to clamp;
    // the second call finds 1 already inside and returns false.
    EXPECT_TRUE(Edit->CheckValueRange(i));
    EXPECT_TRUE(Edit->CheckValueRange(d));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(d, -1.0);
    EXPECT_FALSE(Edit->CheckValueRange(i));
}

TEST_F(TEditFixture, TextThatDoesNotConvertReadsAsTheDefault)
{
    Edit->DefaultValue = "7";
    struct Case {
        TTypeValue Type;
        const char* Text;
        double Value;
    } cases[] = {
        {tvDecimal, "1.5", 7},   {tvDecimal, "abc", 7},  {tvDecimal, "99999999999", 7},
        {tvDecimal, " 12 ", 12}, {tvDecimal, "+12", 12}, {tvFloat, "1e", 7},
        {tvFloat, "-", 7},       {tvFloat, "x", 7},
    };
    for (const Case& c : cases) {
        Start(c.Type, c.Text);
        EXPECT_EQ(Edit->GetValueFloat(), c.Value) << c.Text;
    }
    // Confirming an unreadable float shows the default and reports it.
    Start(tvFloat, "");
    TypeText(Edit, "1e");
    Type(Edit, '\r');
    EXPECT_EQ(Edit->GetText(), Local("7.00"));
    EXPECT_EQ(Entered.size(), 1u);
    // A default that does not convert either gives 0.
    Edit->DefaultValue = "x";
    Start(tvDecimal, "x");
    EXPECT_EQ(Edit->GetValueInt(), 0);
}

TEST_F(TEditFixture, TypeChangeClearsTextOnlyAfterLoading)
{
    Start(tvDecimal, "12");
    // On a loaded edit a type change clears the text.
    Edit->SetTypeValue(tvFloat);
    EXPECT_EQ(Edit->GetText(), "");
    Edit->SetText("3");
    Edit->SetSigned(true);
    // Changing Signed clears the text, but setting it to the value it already has keeps "4".
    EXPECT_EQ(Edit->GetText(), "");
    Edit->SetText("4");
    Edit->SetSigned(true);
    EXPECT_EQ(Edit->GetText(), "4");

    // An edit made without a parent is still loading, so type and sign changes keep the text until
    // EndLoading.
    TKvEdit loading(nullptr);
    loading.SetText("12");
    loading.SetTypeValue(tvDecimal);
    loading.SetSigned(true);
    EXPECT_EQ(loading.GetText(), "12");
    loading.EndLoading();
    loading.SetTypeValue(tvFloat);
    EXPECT_EQ(loading.GetText(), "");
}

// ---------------------------------------------------------------------------------------
// Flat border

TEST_F(TEditFixture, BorderRingsFollowFocusAndMouse)
{
    TKvFlatEdit* flat = new TKvFlatEdit(Form);
    flat->SetParent(Form);
    flat->SetBounds(10, 90, 100, 22);
    flat->SetColors(2, RGB(200, 200, 200));
    flat->SetColors(1, RGB(10, 20, 30));
    flat->Repaint();
    // A 100 by 22 edit keeps a 94 by 16 client area, which leaves a border three pixels thick on
    // each side.
    EXPECT_EQ(flat->ClientWidth(), 94);
    EXPECT_EQ(flat->ClientHeight(), 16);
    const TBitmap& picture = flat->BorderPicture();
    ASSERT_EQ(picture.GetWidth(), 100);
    ASSERT_EQ(picture.GetHeight(), 22);
    // Samples row 11, the middle row, at the given distance from the left edge.
    auto ring = [&](int Offset) { return picture.Canvas()->GetPixel(Offset, 11); };
    // SetColors(1, ...) colours the outer ring; SetColors(2, ...) colours rings 1 and 2 and the
    // edit itself.
    EXPECT_EQ(ring(0), RGB(10, 20, 30));
    EXPECT_EQ(ring(1), RGB(200, 200, 200));
    EXPECT_EQ(ring(2), RGB(200, 200, 200));
    EXPECT_EQ(picture.Canvas()->GetPixel(99, 21), RGB(10, 20, 30));
    EXPECT_EQ(flat->GetColor(), RGB(200, 200, 200));

    WidgetInput::Hover(flat, true);
    EXPECT_TRUE(flat->MouseOver());
    // Hovering turns rings 1 and 2 and the edit white; moving away restores them.
    EXPECT_EQ(ring(1), clWhite);
    EXPECT_EQ(ring(2), clWhite);
    EXPECT_EQ(flat->GetColor(), clWhite);
    WidgetInput::Hover(flat, false);
    EXPECT_EQ(ring(1), RGB(200, 200, 200));

    flat->Perform(WM_SETFOCUS);
    // Focus whitens ring 2; losing focus restores it.
    EXPECT_EQ(ring(2), clWhite);
    flat->Perform(WM_KILLFOCUS);
    EXPECT_EQ(ring(2), RGB(200, 200, 200));

    // The parent's colour is taken only while ParentColor is set.
    Form->SetColor(RGB(1, 2, 3));
    flat->Perform(CM_PARENTCOLORCHANGED);
    // With ParentColor off, the parent's colour change is ignored.
    EXPECT_EQ(flat->GetColorFlat(), RGB(200, 200, 200));
    flat->ParentColor = true;
    flat->Perform(CM_PARENTCOLORCHANGED);
    EXPECT_EQ(flat->GetColorFlat(), RGB(1, 2, 3));
    EXPECT_EQ(ring(1), RGB(1, 2, 3));

    // Without an active window the mouse lights nothing up.
    Form->Hide();
    Application->ProcessMessages();
    ASSERT_EQ(Screen->ActiveForm(), nullptr);
    WidgetInput::Hover(flat, true);
    // With the form hidden there is no active form, and a hover then leaves MouseOver unset.
    EXPECT_FALSE(flat->MouseOver());
}

TEST_F(TEditFixture, DisabledColourAndHeightFromTheFont)
{
    // The window may have given the edit its focus: the flat look is wanted here.
    if (Edit->HasFocusFlag()) Edit->Perform(WM_KILLFOCUS);
    Edit->SetColors(2, RGB(5, 6, 7));
    Edit->Repaint();
    EXPECT_EQ(Edit->GetColor(), RGB(5, 6, 7));
    Edit->SetEnabled(false);
    Edit->Repaint();
    // Disabled edits show clBtnFace; enabling them restores the colour set earlier.
    EXPECT_EQ(Edit->GetColor(), clBtnFace);
    Edit->SetEnabled(true);
    EXPECT_EQ(Edit->GetColor(), RGB(5, 6, 7));

    // A font change while loading sets the height from the font, and so does the end of
    // loading; later font changes leave the height alone.
    TKvFlatEdit sized(nullptr);
    // An edit without a parent is still loading and starts 19 pixels high.
    EXPECT_EQ(sized.GetHeight(), 19);
    TBitmap measure;
    measure.SetSize(1, 1);
    sized.Font()->SetHeight(-30);
    measure.Canvas()->Font()->Assign(*sized.Font());
    // The expected height is the text height of "0" in the new font plus 6; checking that it is
    // over 30 shows the font really took effect.
    const int expected = measure.Canvas()->TextHeight("0") + 6;
    EXPECT_GT(expected, 30);
    EXPECT_EQ(sized.GetHeight(), expected);
    sized.SetHeight(50);
    sized.EndLoading();
    // Ending loading sets the height from the font again, overriding the 50 set just before.
    EXPECT_EQ(sized.GetHeight(), expected);
    sized.Font()->SetHeight(-10);
    // After loading, a font change no longer touches the height.
    EXPECT_EQ(sized.GetHeight(), expected);
}

// ---------------------------------------------------------------------------------------
// Decimal separator of the process

// Runs this program again with the given locale, running only the probe below.
std::string RunProbe(const std::string& Locale, char Expected)
{
    // The program's own path, read through /proc, so the child runs the same test binary.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "LC_ALL=" + Locale + " LC_NUMERIC=" + Locale + " LANG=" + Locale +
                                " KVEDIT_PROBE_SEPARATOR='" + std::string(1, Expected) + "' '" + self +
                                "' --gtest_also_run_disabled_tests --gtest_filter=KvEditLocale.DISABLED_Probe 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot start";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    // A filter that matched nothing would pass as well: the probe must have run.
    return status == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos ? "ok" : output;
}

TEST(KvEditLocale, SeparatorComesFromTheSystemLocale)
{
    EXPECT_EQ(RunProbe("C", '.'), "ok");
    EXPECT_EQ(RunProbe("de_DE.UTF-8", ','), "ok");
}

TEST(KvEditLocale, DISABLED_Probe)
{
    const char* expected = std::getenv("KVEDIT_PROBE_SEPARATOR");
    // The probe fails when run without the variable, so it cannot pass by running alone.
    ASSERT_TRUE(expected && *expected);
    const char separator = *expected;
    // Another separator in force before: the edit replaces it for the whole process.
    SetDecimalSeparator(separator == '.' ? ',' : '.');
    TForm* form = new TForm(nullptr);
    auto* edit = new TKvEdit(form);
    edit->SetParent(form);
    form->EndLoading();
    form->Show();
    EXPECT_EQ(edit->DecimalSeparator(), separator);
    EXPECT_EQ(GetDecimalSeparator(), separator);
    // After the edit is shown, the process-wide separator and FloatToStr follow the locale as
    // well.
    EXPECT_EQ(FloatToStr(1.5), std::string("1") + separator + "5");

    edit->SetTypeValue(tvFloat);
    edit->InitFloat(2.5);
    EXPECT_EQ(edit->GetText(), std::string("2") + separator + "50");
    edit->SetText("3");
    edit->SetSelStart(1);
    // The "." key inserts the locale's separator, and ',' does the same, as the last check shows.
    Type(edit, '.');
    Type(edit, '2');
    EXPECT_EQ(edit->GetText(), std::string("3") + separator + "2");
    EXPECT_EQ(edit->GetValueFloat(), 3.2);
    edit->SetText("4");
    edit->SetSelStart(1);
    Type(edit, ',');
    EXPECT_EQ(edit->GetText(), std::string("4") + separator);
    FreeForm(form);
}

}  // namespace

}  // namespace KvcTest
