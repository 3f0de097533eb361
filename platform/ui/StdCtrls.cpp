/*
 * Wraps Qt widgets as the program's controls. Each constructor creates a Qt widget, gives it a
 * starting size, connects its signals to the control's Click or OnChange, and hands it to
 * SetWidget; As<W> later casts it back. A caption set on a control is pushed into the widget by
 * ApplyCaption, and text the operator types comes back through StoreCaption. FUpdating is raised
 * around every programmatic write so the widget's change signal is not taken as an edit. TextNeed
 * reports the width a control's text asks for. The combo box defers its edit field until first
 * show, and the memo converts positions between one-character and two-character line ends.
 */
#include "platform/ui/StdCtrls.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QPalette>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphicsQt.h"
#include "platform/ui/TextFit.h"
#include "platform/ui/TextSize.h"
#include "platform/ui/ShowNotice.h"

namespace {
// The cast is unchecked, so W must be the widget type the control's constructor passed to
// SetWidget.
template <class W>
W* As(const TControl* Control)
{
    return static_cast<W*>(Control->Widget());
}

// Every value other than right or centre aligns left; all three are centred vertically.
Qt::Alignment ToAlignment(TAlignment Value)
{
    switch (Value) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Starts at Control itself and returns the nearest TForm up the parent chain, or nullptr when no
// ancestor is a form.
TForm* ParentForm(TControl* Control)
{
    for (TControl* c = Control; c; c = c->GetParent())
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

// The width of a caption as the widget shows it (an ampersand marks the next letter).
int CaptionWidth(const QWidget* Widget, const QString& Text) { return CaptionSize(Widget, Text).width(); }
}  // namespace

// ---------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* Owner) : TControl(Owner)
{
    auto* label = new QLabel();
    label->resize(60, 16);
    SetWidget(label);
}

// An AutoSize label is resized to exactly its text and may shrink; any other label only grows.
void TLabel::ApplyCaption()
{
    auto* label = As<QLabel>(this);
    label->setText(ToQ(GetCaption()));
    // A label sized to its text has nothing left to grow to.
    if (AutoSize)
        label->resize(LabelTextSize(label));
    else
        GrowToText();
}

// After the base sets the bounds, the label grows back to its text, so a label given width 20 for
// text 45 pixels wide ends up 45 wide.
void TLabel::SetBounds(int Left, int Top, int Width, int Height)
{
    TControl::SetBounds(Left, Top, Width, Height);
    GrowToText();
}

// A larger font can need more room than the label has.
void TLabel::FontChanged()
{
    TControl::FontChanged();
    GrowToText();
}

TControl::TTextNeed TLabel::TextNeed() const
{
    // A wrapped or aligned label takes the shape its text or its parent gives it.
    if (FWordWrap || GetAlign() != alNone || GetCaption().empty()) return {};
    return {LabelTextSize(As<QLabel>(this)).width(), true};
}

// Each dimension is the larger of the current and the needed one, so a 60x16 label whose text
// needs 80x14 becomes 80x16; it never shrinks.
void TLabel::GrowToText()
{
    auto* label = As<QLabel>(this);
    if (FWordWrap || GetAlign() != alNone) return;
    const QSize text = LabelTextSize(label);
    if (label->width() < text.width() || label->height() < text.height())
        label->resize(std::max(label->width(), text.width()), std::max(label->height(), text.height()));
}

void TLabel::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    As<QLabel>(this)->setWordWrap(Value);
}

void TLabel::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    As<QLabel>(this)->setAlignment(ToAlignment(Value));
}

// ---------------------------------------------------------------------------------------

TButton::TButton(TComponent* Owner) : TWinControl(Owner)
{
    auto* button = new QPushButton();
    button->resize(75, 25);
    // The signal goes through Click, which ignores a disabled button.
    QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
    SetWidget(button);
}

void TButton::ApplyCaption() { As<QPushButton>(this)->setText(ToQ(GetCaption())); }

void TButton::Click()
{
    if (!GetEnabled()) return;
    // The nearest form's ModalResult is set before the base Click and any handler it raises run;
    // with no form up the chain only the click is raised.
    if (ModalResult != 0)
        if (TForm* form = ParentForm(this)) form->ModalResult = ModalResult;
    TWinControl::Click();
}

TControl::TTextNeed TButton::TextNeed() const
{
    const auto* button = As<QPushButton>(this);
    if (button->text().isEmpty()) return {};
    const QStyle* style = button->style();
    // Caption width plus margin and frame on both sides: caption 40, margin 6 and frame 2 give 40
    // + 2 * 8 = 56.
    int width =
        CaptionWidth(button, button->text()) + 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                                                    style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    // An icon adds its width and a 4-pixel gap.
    if (!button->icon().isNull()) width += button->iconSize().width() + 4;
    return {width, false};
}

TBitBtn::TBitBtn(TComponent* Owner) : TButton(Owner) {}

void TBitBtn::SetKind(TBitBtnKind Value)
{
    FKind = Value;
    // Each kind's default caption and modal result; Help and Close leave the form's result unset.
    static const struct {
        TBitBtnKind Kind;
        const char* Caption;
        int Result;
    } kinds[] = {{bkOK, "OK", mrOk},
                 {bkCancel, "Cancel", mrCancel},
                 {bkHelp, "&Help", mrNone},
                 {bkYes, "&Yes", mrYes},
                 {bkNo, "&No", mrNo},
                 {bkClose, "&Close", mrNone},
                 {bkAbort, "Abort", mrAbort},
                 {bkRetry, "&Retry", mrRetry},
                 {bkIgnore, "&Ignore", mrIgnore},
                 {bkAll, "&All", mrAll}};
    // A caption already given is kept, while ModalResult is always replaced for a kind in the
    // table; a kind not listed changes only FKind.
    for (const auto& k : kinds)
        if (k.Kind == Value) {
            if (GetCaption().empty()) SetCaption(k.Caption);
            ModalResult = k.Result;
        }
}

// ---------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* Owner) : TControl(Owner)
{
    auto* button = new QToolButton();
    button->resize(23, 22);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button's state is kept here, so the platform never toggles it by itself.
    QObject::connect(button, &QToolButton::clicked, [this] { OperatorClick(); });
    SetWidget(button);
}

TControl::TTextNeed TSpeedButton::TextNeed() const
{
    const auto* button = As<QToolButton>(this);
    if (button->text().isEmpty()) return {};
    // The tool button's own size hint covers its text and margins.
    return {button->sizeHint().width(), false};
}

void TSpeedButton::ApplyCaption() { As<QToolButton>(this)->setText(ToQ(GetCaption())); }

void TSpeedButton::SetGroupIndex(int Value)
{
    FGroupIndex = Value;
    auto* button = As<QToolButton>(this);
    // Only a button in a group (nonzero index) can stay down; leaving a group releases it.
    button->setCheckable(Value != 0);
    if (Value == 0) SetDown(false);
}

void TSpeedButton::SetDown(bool Value)
{
    // An ungrouped button is never down, whatever the caller asks.
    if (FGroupIndex == 0) Value = false;
    FDown = Value;
    auto* button = As<QToolButton>(this);
    button->setChecked(Value);
    // Pressing one button of a group releases the others.
    if (Value) ReleaseGroup();
}

// Only siblings under the same parent with the same group index are released.
void TSpeedButton::ReleaseGroup()
{
    TWinControl* parent = GetParent();
    if (!parent || FGroupIndex == 0) return;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
        if (other && other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
            // The fields are written directly rather than through SetDown, so releasing a button
            // starts no further pass over the group.
            other->FDown = false;
            As<QToolButton>(other)->setChecked(false);
        }
    }
}

void TSpeedButton::OperatorClick()
{
    // A grouped button flips its kept state, so clicking one that is down releases it; SetDown
    // then sets the widget's checked state from FDown, overriding any toggle the widget made
    // itself.
    if (FGroupIndex != 0) SetDown(!FDown);
    Click();
}

// ---------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* Owner) : TWinControl(Owner)
{
    auto* box = new QCheckBox();
    box->resize(97, 17);
    // toggled is emitted for SetChecked as well as for the operator, so both raise Click, but only
    // when the state actually changes.
    QObject::connect(box, &QCheckBox::toggled, [this](bool) { Click(); });
    SetWidget(box);
}

void TCheckBox::ApplyCaption() { As<QCheckBox>(this)->setText(ToQ(GetCaption())); }
TControl::TTextNeed TCheckBox::TextNeed() const
{
    if (GetCaption().empty()) return {};
    return {As<QCheckBox>(this)->sizeHint().width(), true};
}

bool TCheckBox::GetChecked() const { return As<QCheckBox>(this)->isChecked(); }
void TCheckBox::SetChecked(bool Value) { As<QCheckBox>(this)->setChecked(Value); }

TRadioButton::TRadioButton(TComponent* Owner) : TWinControl(Owner)
{
    auto* button = new QRadioButton();
    button->resize(113, 17);
    // Only the button turning on raises Click, so switching within a group gives one Click rather
    // than one for each button.
    QObject::connect(button, &QRadioButton::toggled, [this](bool on) {
        if (on) Click();
    });
    SetWidget(button);
}

void TRadioButton::ApplyCaption() { As<QRadioButton>(this)->setText(ToQ(GetCaption())); }
TControl::TTextNeed TRadioButton::TextNeed() const
{
    if (GetCaption().empty()) return {};
    return {As<QRadioButton>(this)->sizeHint().width(), true};
}

bool TRadioButton::GetChecked() const { return As<QRadioButton>(this)->isChecked(); }
void TRadioButton::SetChecked(bool Value) { As<QRadioButton>(this)->setChecked(Value); }

// ---------------------------------------------------------------------------------------

namespace {

// A pick list narrower than its choice shows the choice's beginning and "...", never a
// text cut off at the edge as though it were whole.
class TComboWidget : public TShowNotice<QComboBox> {
protected:
    // The frame and arrow are drawn as usual; only the label of a non-editable box is shortened
    // with an ellipsis.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (!isEditable()) {
            const QRect field =
                style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
            // Two pixels are kept clear, and an icon takes its width plus 4: a 100-pixel field
            // with a 16-pixel icon leaves 78 for text.
            int room = field.width() - 2;
            if (!option.currentIcon.isNull()) room -= option.iconSize.width() + 4;
            option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, room));
        }
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

}  // namespace

TComboBox::TComboBox(TComponent* Owner) : TWinControl(Owner)
{
    auto* box = new TComboWidget();
    // The edit field is made when the box is first shown, not here; until then FEditPending and
    // FPendingText stand in for it.
    box->BeforeFirstShow = [this] { MakeEditField(); };
    box->resize(145, 21);
    // activated is emitted for the operator's picks, so programmatic index changes raise no
    // OnChange here.
    QObject::connect(box, &QComboBox::activated, [this](int) {
        StoreCaption(FromQ(As<QComboBox>(this)->currentText()));
        if (OnChange) OnChange(this);
    });
    // Programmatic text writes raise FUpdating and are skipped; only typing updates the caption
    // and raises OnChange.
    QObject::connect(box, &QComboBox::editTextChanged, [this](const QString& text) {
        if (FUpdating) return;
        StoreCaption(FromQ(text));
        if (OnChange) OnChange(this);
    });
    QObject::connect(box, &QComboBox::currentIndexChanged, [this](int) { ShowChoiceInTip(); });
    SetWidget(box);
}

void TComboBox::SetKeepsWidth(bool Value)
{
    FKeepsWidth = Value;
    ShowChoiceInTip();
}

void TComboBox::ShowChoiceInTip()
{
    // Tips are set only on a box that keeps its width, because only that box can show its text
    // shortened.
    if (!FKeepsWidth) return;
    // The box shows the beginning of a long choice; its tip, and each item's in the open
    // list, the whole text.
    auto* box = As<QComboBox>(this);
    for (int i = 0; i < box->count(); ++i) box->setItemData(i, box->itemText(i), Qt::ToolTipRole);
    box->setToolTip(box->currentText());
}

void TComboBox::MakeEditField()
{
    // Runs once: the flag is cleared before the field is made.
    if (!FEditPending) return;
    FEditPending = false;
    // setEditable and setEditText emit editTextChanged; FUpdating keeps the pending text from
    // being reported as typed.
    FUpdating = true;
    auto* box = As<QComboBox>(this);
    box->setEditable(true);
    // The field takes the box's colours as they change, as one made with the box does.
    box->lineEdit()->setPalette(QPalette());
    box->setEditText(ToQ(FPendingText));
    FUpdating = false;
    FPendingText.clear();
}

// The field shows the current item's text after every change of the current item.
void TComboBox::KeepPendingText(const std::string& Text)
{
    if (FEditPending) FPendingText = Text;
}

// A new list leaves the box showing what it holds: a box the operator types into keeps its
// text (the editor clears its field with its list, and the text it held would otherwise
// read as unchanged when it is given again), a list to pick from holds the item chosen,
// none after a new list.
void TComboBox::KeepTextAfterItems()
{
    // After setCurrentIndex(-1) a list box's current text is empty, so its caption becomes empty
    // too.
    auto* box = As<QComboBox>(this);
    if (FStyle != csDropDown) {
        StoreCaption(FromQ(box->currentText()));
        KeepPendingText(GetCaption());
    } else if (FEditPending) {
        FPendingText = GetCaption();
    } else if (box->isEditable() && box->currentText() != ToQ(GetCaption())) {
        box->setEditText(ToQ(GetCaption()));
    }
}

void TComboBox::SetStyle(TComboBoxStyle Value)
{
    FStyle = Value;
    // Before the field exists only the style is recorded; choosing a pure list cancels the field
    // entirely.
    if (FEditPending) {
        // A list from the start never needs the field.
        if (Value == csDropDownList) {
            FEditPending = false;
            FPendingText.clear();
        }
        return;
    }
    // Changing editability can change the shown text, which must not read as an edit.
    FUpdating = true;
    As<QComboBox>(this)->setEditable(Value == csDropDown);
    FUpdating = false;
}

void TComboBox::ApplyCaption()
{
    // Before the field exists the caption waits in FPendingText and is written when the field is
    // made.
    if (FEditPending) {
        FPendingText = GetCaption();
        return;
    }
    FUpdating = true;
    auto* box = As<QComboBox>(this);
    // An editable box shows the caption as typed text; a list selects the item with that text, and
    // findText gives -1, no current item, when none matches.
    if (box->isEditable())
        box->setEditText(ToQ(GetCaption()));
    else
        box->setCurrentIndex(box->findText(ToQ(GetCaption())));
    FUpdating = false;
}

TControl::TTextNeed TComboBox::TextNeed() const
{
    const auto* box = As<QComboBox>(this);
    // A box with an edit field (made or still to be made) takes the width it was given, as
    // does a list that keeps its width.
    if (FStyle == csDropDown || FKeepsWidth || box->count() == 0) return {};
    // The widest item text, plus the icon and its 4-pixel gap when any item has a picture, then
    // the style's frame and arrow added by sizeFromContents.
    int text = 0;
    bool pictures = false;
    for (int i = 0; i < box->count(); ++i) {
        text = std::max(text, box->fontMetrics().horizontalAdvance(box->itemText(i)));
        pictures = pictures || !box->itemIcon(i).isNull();
    }
    if (pictures) text += box->iconSize().width() + 4;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.frame = box->hasFrame();
    const QSize content(text, box->fontMetrics().height());
    return {box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, box).width(), false};
}

void TComboBox::SetItems(const TStringList& Items)
{
    FItems = Items;
    // clear and addItem change the current text; FUpdating keeps those changes from being reported
    // as typing.
    FUpdating = true;
    auto* box = As<QComboBox>(this);
    box->clear();
    for (const std::string& line : FItems.Lines()) box->addItem(ToQ(line));
    box->setCurrentIndex(-1);
    ShowChoiceInTip();
    KeepTextAfterItems();
    FUpdating = false;
    // Called after FUpdating is lowered, with the items and text in place, so the room made fits
    // the new list.
    MakeRoomForText(this);
}

void TComboBox::AddItem(const std::string& Item)
{
    FItems.Add(Item);
    FUpdating = true;
    As<QComboBox>(this)->addItem(ToQ(Item));
    // QComboBox makes the first item added to an empty box current; the index is reset so a new
    // list starts with no choice.
    if (FItems.Count() == 1) As<QComboBox>(this)->setCurrentIndex(-1);
    ShowChoiceInTip();
    KeepTextAfterItems();
    FUpdating = false;
    MakeRoomForText(this);
}

void TComboBox::ClearItems() { SetItems(TStringList()); }

void TComboBox::SetItemPicture(int Index, const TBitmap& Picture)
{
    auto* box = As<QComboBox>(this);
    // An index outside the list or an empty picture leaves the box unchanged.
    if (Index < 0 || Index >= box->count() || Picture.Empty()) return;
    QImage image(Picture.GetWidth(), Picture.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, ToQColor(Picture.Canvas()->GetPixel(x, y)));
    // The icon size is shared by every item, so the last picture set decides it for all.
    box->setIconSize(image.size());
    box->setItemIcon(Index, QIcon(QPixmap::fromImage(image)));
}

bool TComboBox::GetItemPicture(int Index, TBitmap& Picture) const
{
    auto* box = As<QComboBox>(this);
    if (Index < 0 || Index >= box->count()) return false;
    const QIcon icon = box->itemIcon(Index);
    if (icon.isNull()) return false;
    // Read back at the box's icon size, which may differ from the size the picture was set with.
    const QImage image = icon.pixmap(box->iconSize()).toImage();
    Picture.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) Picture.Canvas()->SetPixel(x, y, FromQRgb(image.pixel(x, y)));
    return true;
}

void TComboBox::SetDropDownCount(int Rows) { As<QComboBox>(this)->setMaxVisibleItems(Rows); }
int TComboBox::GetItemIndex() const { return As<QComboBox>(this)->currentIndex(); }

void TComboBox::SetItemIndex(int Value)
{
    FUpdating = true;
    auto* box = As<QComboBox>(this);
    // Any index outside the list selects nothing, and the caption follows the resulting text.
    box->setCurrentIndex(Value >= 0 && Value < box->count() ? Value : -1);
    StoreCaption(FromQ(box->currentText()));
    KeepPendingText(FromQ(box->currentText()));
    FUpdating = false;
}

// ---------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* Owner) : TWinControl(Owner)
{
    auto* edit = new QLineEdit();
    edit->resize(121, 21);
    // textChanged fires for setText too, so FUpdating keeps ApplyCaption's own write from being
    // stored back as typing.
    QObject::connect(edit, &QLineEdit::textChanged, [this](const QString& text) {
        if (FUpdating) return;
        StoreCaption(FromQ(text));
        Change();
    });
    SetWidget(edit);
}

void TEdit::ApplyCaption()
{
    FUpdating = true;
    As<QLineEdit>(this)->setText(ToQ(GetCaption()));
    FUpdating = false;
    // ApplyCaption raises Change once itself, even when the text is unchanged.
    Change();
}

void TEdit::Change()
{
    if (OnChange) OnChange(this);
}

bool TEdit::GetReadOnly() const { return As<QLineEdit>(this)->isReadOnly(); }
void TEdit::SetReadOnly(bool Value) { As<QLineEdit>(this)->setReadOnly(Value); }
int TEdit::MaxLength() const { return As<QLineEdit>(this)->maxLength(); }
// Zero or a negative value sets 32767.
void TEdit::SetMaxLength(int Value) { As<QLineEdit>(this)->setMaxLength(Value > 0 ? Value : 32767); }
void TEdit::SelectAll() { As<QLineEdit>(this)->selectAll(); }

// ---------------------------------------------------------------------------------------

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner)
{
    auto* memo = new QPlainTextEdit();
    memo->resize(185, 89);
    QObject::connect(memo, &QPlainTextEdit::textChanged, [this] {
        if (FUpdating) return;
        StoreCaption(FromQ(As<QPlainTextEdit>(this)->toPlainText()));
        if (OnChange) OnChange(this);
    });
    SetWidget(memo);
}

void TMemo::ApplyCaption()
{
    FUpdating = true;
    As<QPlainTextEdit>(this)->setPlainText(ToQ(GetCaption()));
    FUpdating = false;
    if (OnChange) OnChange(this);
}

// Each read adds the text's length to FCharactersRead, which a const method can change.
TStringList TMemo::GetLines() const
{
    const QString text = As<QPlainTextEdit>(this)->toPlainText();
    FCharactersRead += static_cast<std::uint64_t>(text.size());
    TStringList lines;
    lines.SetText(FromQ(text));
    return lines;
}

void TMemo::SetLines(const TStringList& Lines)
{
    std::string text;
    // Lines are joined with "\n" and no line end after the last.
    for (int i = 0; i < Lines.Count(); ++i) text += (i ? "\n" : "") + Lines[i];
    SetCaption(text);
}

void TMemo::Append(const std::string& Line) { AppendLines({Line}); }

void TMemo::AppendLines(const std::vector<std::string>& Lines)
{
    if (Lines.empty()) return;
    auto* memo = As<QPlainTextEdit>(this);
    QScrollBar* bar = memo->verticalScrollBar();
    const int value = bar->value();
    // The view follows new text only when it was already scrolled to the bottom.
    const bool following = value >= bar->maximum();
    const std::string& text = GetCaption();
    // A separating line end is added only when the text so far has one missing: caption "a" with
    // lines {"b","c"} appends "\nb\nc".
    std::string added = text.empty() || text.back() == '\n' ? std::string() : std::string("\n");
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i) added += '\n';
        added += Lines[i];
    }
    FUpdating = true;
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    // Inserting at the end keeps the cursor and undo state that setPlainText would reset;
    // StoreCaptionAppend keeps the caption in step without a full copy.
    end.insertText(ToQ(added));
    StoreCaptionAppend(added);
    FUpdating = false;
    bar->setValue(following ? bar->maximum() : value);
    if (OnChange) OnChange(this);
}

int TMemo::LineCount() const
{
    // The editor always has one block; an empty text has no line.
    const auto* memo = As<QPlainTextEdit>(this);
    // A trailing line end opens an empty last block that is not counted: "a\nb\n" has 3 blocks and
    // gives 2.
    return GetCaption().empty() ? 0 : memo->document()->blockCount() - (GetCaption().back() == '\n' ? 1 : 0);
}

void TMemo::Clear() { SetCaption(std::string()); }
bool TMemo::GetReadOnly() const { return As<QPlainTextEdit>(this)->isReadOnly(); }
void TMemo::SetReadOnly(bool Value) { As<QPlainTextEdit>(this)->setReadOnly(Value); }

namespace {

// The editor keeps one character per line end, the memo's callers count two (CR LF).
int EditorToMemo(const QString& Text, int Position)
{
    // Each "\n" before the position counts once more: in "ab\ncd", editor position 4 has one line
    // end before it and becomes 5.
    const int end = std::min<int>(Position, static_cast<int>(Text.size()));
    return Position + static_cast<int>(Text.left(end).count(QChar('\n')));
}

// The inverse, counting 2 for each "\n": in "ab\ncd", memo positions 2 and 3 both give 2 (3 falls
// inside the CR LF pair), and 4 gives 3; a position past the end gives the text's length.
int MemoToEditor(const QString& Text, int Position)
{
    int memo = 0;
    for (int i = 0; i < Text.size(); ++i) {
        const int width = Text[i] == QChar('\n') ? 2 : 1;
        if (memo + width > Position) return i;
        memo += width;
    }
    return static_cast<int>(Text.size());
}

// The editor's whole text, counted as read: the selection calls convert through it.
QString ReadText(const QPlainTextEdit* Memo, std::uint64_t& Read)
{
    QString text = Memo->toPlainText();
    Read += static_cast<std::uint64_t>(text.size());
    return text;
}

}  // namespace

int TMemo::GetSelStart() const
{
    const auto* memo = As<QPlainTextEdit>(this);
    return EditorToMemo(ReadText(memo, FCharactersRead), memo->textCursor().selectionStart());
}

int TMemo::GetSelLength() const
{
    const auto* memo = As<QPlainTextEdit>(this);
    const QTextCursor cursor = memo->textCursor();
    const QString text = ReadText(memo, FCharactersRead);
    // Both ends are converted, so each line end inside the selection counts 2.
    return EditorToMemo(text, cursor.selectionEnd()) - EditorToMemo(text, cursor.selectionStart());
}

void TMemo::SetSelStart(int Value)
{
    auto* memo = As<QPlainTextEdit>(this);
    QTextCursor cursor = memo->textCursor();
    // A negative start is taken as 0, and setPosition collapses any selection there.
    cursor.setPosition(MemoToEditor(ReadText(memo, FCharactersRead), std::max(0, Value)));
    memo->setTextCursor(cursor);
}

bool TMemo::SelectLine(int Index)
{
    auto* memo = As<QPlainTextEdit>(this);
    const QTextDocument* document = memo->document();
    const QTextBlock line = document->findBlockByNumber(Index);
    // A negative index gives an invalid block and fails the same way as one past the last line.
    if (Index < 0 || !line.isValid()) return false;
    // The line's end belongs to it; the last line has none.
    const int start = line.position();
    const int end = std::min(start + line.length(), document->characterCount() - 1);
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    return true;
}

void TMemo::SetSelLength(int Value)
{
    auto* memo = As<QPlainTextEdit>(this);
    const QString text = ReadText(memo, FCharactersRead);
    QTextCursor cursor = memo->textCursor();
    const int start = cursor.selectionStart();
    // The anchor stays at the current start and the length is measured in memo units, each line
    // end counting 2.
    const int end = MemoToEditor(text, EditorToMemo(text, start) + std::max(0, Value));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

// ---------------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* Owner) : TWinControl(Owner)
{
    auto* box = new QGroupBox();
    box->resize(185, 105);
    SetWidget(box);
}

TControl::TTextNeed TGroupBox::TextNeed() const
{
    const auto* box = As<QGroupBox>(this);
    if (box->title().isEmpty()) return {};
    // The title sits inside the frame, a little in from either side.
    return {CaptionWidth(box, box->title()) + 20, false};
}

void TGroupBox::ApplyCaption() { As<QGroupBox>(this)->setTitle(ToQ(GetCaption())); }

TRect TGroupBox::AlignArea() const
{
    const QRect r = As<QGroupBox>(this)->contentsRect();
    // The content rectangle moved in by fixed pixel amounts, the most at the top where the title
    // sits.
    return TRect{r.left() + 2, r.top() + 16, r.right() - 1, r.bottom() - 1};
}

TPanel::TPanel(TComponent* Owner) : TWinControl(Owner)
{
    // A framed QLabel draws the bevel and shows the caption centred.
    auto* frame = new QLabel();
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setAlignment(Qt::AlignCenter);
    frame->resize(185, 41);
    SetWidget(frame);
}

TSplitter::TSplitter(TComponent* Owner) : TControl(Owner)
{
    // A widget that keeps the presses it gets, so a drag stays with the bar.
    auto* bar = new TPaintWidget(this, nullptr);
    bar->setCursor(Qt::SplitHCursor);
    bar->resize(4, 100);
    SetWidget(bar);
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TControl::MouseDown(Button, Shift, X, Y);
    // Only a left press starts a drag, and only when a Control to resize is set.
    if (Button != mbLeft || !Control) return;
    FDragging = true;
    // The start is kept in screen coordinates, with the control's width at that moment.
    FStartX = QCursor::pos().x();
    FStartWidth = Control->GetWidth();
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
    TControl::MouseMove(Shift, X, Y);
    if (!FDragging || !Control || !GetParent()) return;
    // The cursor's screen position: the bar itself moves while it is dragged.
    const int moved = QCursor::pos().x() - FStartX;
    // A right-aligned bar grows its control as the cursor moves left: start width 100 moved 30
    // right gives 70, or 130 when aligned left.
    const int wanted = GetAlign() == alRight ? FStartWidth - moved : FStartWidth + moved;
    // The most leaves MinSize for the rest of the client area beside the bar: client 400, bar 4
    // and MinSize 30 give 366; the max keeps it at least MinSize so the clamp's range is never
    // reversed.
    const int most = std::max(MinSize, GetParent()->ClientWidth() - GetWidth() - MinSize);
    Control->SetWidth(std::clamp(wanted, MinSize, most));
    // Re-aligning moves the bar and the controls beside it to the new width.
    GetParent()->AlignControls();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft) FDragging = false;
}

void TPanel::ApplyCaption() { As<QLabel>(this)->setText(ToQ(GetCaption())); }

// Only the base handling runs; the panel does not resize to its text.
void TPanel::FontChanged() { TWinControl::FontChanged(); }

void TPanel::SetBevelOuter(TPanelBevel Value)
{
    FBevelOuter = Value;
    auto* frame = As<QLabel>(this);
    // Any bevel other than none or lowered is drawn raised.
    switch (Value) {
    case bvNone:
        frame->setFrameStyle(QFrame::NoFrame);
        break;
    case bvLowered:
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    default:
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    }
}

void TPanel::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    As<QLabel>(this)->setAlignment(ToAlignment(Value));
}

// ---------------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* Owner) : TWinControl(Owner)
{
    auto* bar = new QProgressBar();
    // Starts at 0 within 0 to 100.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->resize(150, 16);
    SetWidget(bar);
}

int TProgressBar::GetMin() const { return As<QProgressBar>(this)->minimum(); }
int TProgressBar::GetMax() const { return As<QProgressBar>(this)->maximum(); }
void TProgressBar::SetMin(int Value) { As<QProgressBar>(this)->setMinimum(Value); }
void TProgressBar::SetMax(int Value) { As<QProgressBar>(this)->setMaximum(Value); }
int TProgressBar::GetPosition() const { return As<QProgressBar>(this)->value(); }

void TProgressBar::SetPosition(int Value)
{
    auto* bar = As<QProgressBar>(this);
    // Values outside the range stop at its nearest end.
    bar->setValue(std::clamp(Value, bar->minimum(), bar->maximum()));
}

void TProgressBar::StepIt() { StepBy(Step); }
// A step past the maximum or minimum stops there, through SetPosition's clamp.
void TProgressBar::StepBy(int Delta) { SetPosition(GetPosition() + Delta); }
