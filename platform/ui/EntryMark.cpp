#include "platform/ui/EntryMark.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/base/FloatFormat.h"
#include "platform/base/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

std::string EntryText(double Value, int Decimals)
{
    if (Decimals <= 0) return FloatToStrF(std::round(Value), ffFixed, 18, 0);
    return FloatToStrF(Value, ffFixed, 18, Decimals);
}

std::string FloatEntryText(double Value, int MinDecimals)
{
    if (!(std::fabs(Value) <= std::numeric_limits<float>::max())) return EntryText(Value, MinDecimals);
    const auto held = static_cast<float>(Value);
    // The fixed form writes at most 18 decimals.
    constexpr int MostDecimals = 18;
    for (int decimals = std::clamp(MinDecimals, 0, MostDecimals); decimals < MostDecimals; ++decimals) {
        const std::string text = EntryText(held, decimals);
        double read = 0;
        if (TryStrToFloat(text, read) && static_cast<float>(read) == held) return text;
    }
    return EntryText(held, MostDecimals);
}

double InwardAtDecimals(double Value, double Min, double Max, int Decimals)
{
    double read = 0;
    if (!TryStrToFloat(EntryText(Value, Decimals), read)) return Value;
    const double step = std::pow(10.0, -std::max(0, Decimals));
    constexpr double Slack = 1e-9;
    double inward = read;
    if (read < Min) inward = std::ceil(Min / step - Slack) * step;
    if (read > Max) inward = std::floor(Max / step + Slack) * step;
    return inward >= Min && inward <= Max ? inward : Value;
}

std::string BoundsAtDecimals(double Min, double Max, int Decimals)
{
    return EntryText(InwardAtDecimals(Min, Min, Max, Decimals), Decimals) + " to " +
           EntryText(InwardAtDecimals(Max, Min, Max, Decimals), Decimals);
}

namespace {

const char* const MarkName = "entryChangeMark";

// The window the field's mark is drawn in: the field's own form (docked or floating), so
// the mark goes out of sight with it.
QWidget* FormWidgetOf(QWidget* Field)
{
    QWidget* found = nullptr;
    for (QWidget* level = Field->parentWidget(); level; level = level->parentWidget()) {
        found = level;
        if (dynamic_cast<TForm*>(TControl::FromWidget(level))) break;
        if (level->isWindow()) break;
    }
    return found;
}

// A control that holds others (a group, a panel, a page, the window): a mark may lie
// inside it.
bool HoldsControls(QWidget* Widget)
{
    const auto* control = dynamic_cast<const TWinControl*>(TControl::FromWidget(Widget));
    return control && control->ControlCount() > 0;
}

// The part of the window the operator sees: as far as every container around it shows it
// (a docked window's dock page, the scroller's view), and a window of its own as far as
// the work area holds it.
QRect ShownArea(QWidget* Form)
{
    QRect area = Form->rect();
    for (QWidget* level = Form->parentWidget(); level; level = level->parentWidget()) {
        area &= QRect(Form->mapFrom(level, QPoint(0, 0)), level->size());
        if (level->isWindow()) break;
    }
    QWidget* window = Form->window();
    if (QScreen* screen = window->screen()) {
        const QRect work = screen->availableGeometry();
        area &= QRect(Form->mapFromGlobal(work.topLeft()), work.size());
    }
    return area;
}

// A shown widget of a window, where the window has it.
struct TShownPart {
    QWidget* Widget;
    QRect At;
    bool Control;  // one of the program's controls, not a part Qt makes for one
    bool Holder;   // a control that holds others
};

std::vector<TShownPart> ShownParts(QWidget* Form, const QWidget* Mark)
{
    std::vector<TShownPart> parts;
    for (QWidget* other : Form->findChildren<QWidget*>()) {
        if (other == Mark || other->isWindow() || !other->isVisibleTo(Form)) continue;
        const TControl* control = TControl::FromWidget(other);
        const QRect at(other->mapTo(Form, QPoint(0, 0)), other->size());
        const bool holder = control && HoldsControls(other);
        // Another field's mark, and the window's lines, are read as a control is.
        const bool told = other->objectName() == MarkName || other->objectName() == TForm::LineStripName;
        parts.push_back({other, at, control != nullptr || told, holder});
        // A group's caption runs along its top edge, inside its bounds.
        if (holder && !control->GetCaption().empty() && !dynamic_cast<const TForm*>(control))
            parts.push_back(
                {other, QRect(at.topLeft(), QSize(at.width(), other->fontMetrics().height() + 2)), true, false});
    }
    return parts;
}

// The container a mark at Place (in Form's coordinates) belongs to when the room there is
// free: the deepest group, panel or page that holds Place whole, where the mark crosses no
// frame and covers no control; null when something shown lies there.
QWidget* RoomFor(QWidget* Form, const std::vector<TShownPart>& Parts, const QRect& Place)
{
    if (!ShownArea(Form).contains(Place)) return nullptr;
    QWidget* holder = Form;
    for (const TShownPart& part : Parts) {
        if (!part.At.intersects(Place)) continue;
        if (!part.At.contains(Place)) return nullptr;
        // The program's own parts of a container (a page control's stack of pages) hold
        // nothing the operator reads; any other control that holds Place is covered.
        if (!part.Control) continue;
        if (!part.Holder) return nullptr;
        if (holder->isAncestorOf(part.Widget)) holder = part.Widget;
    }
    return holder;
}

// The width a floating window had before a mark widened it: the window goes back when no
// mark needs the room.
const char* const WidthBeforeMarks = "entryMarkWidthBefore";
constexpr int Gap = 2;

// While a mark widens its window, the other marks that find their places again as the
// window grows give back nothing.
bool Growing = false;

// The room at the right of a floating window that its marks need now: the window goes back
// to the width it had before them, or as near to it as the marks still shown allow.
void GiveBackWidth(QWidget* Form)
{
    const QVariant before = Form->property(WidthBeforeMarks);
    auto* window = dynamic_cast<TForm*>(TControl::FromWidget(Form));
    if (Growing || !before.isValid() || !window) return;
    int needed = before.toInt();
    for (QLabel* label : Form->findChildren<QLabel*>(MarkName))
        if (label->isVisibleTo(Form))
            needed = std::max(needed, label->mapTo(Form, QPoint(label->width(), 0)).x() + Gap);
    if (needed < Form->width())
        window->SetBounds(window->GetLeft(), window->GetTop(), window->GetWidth() - (Form->width() - needed),
                          window->GetHeight());
    if (Form->width() <= before.toInt()) Form->setProperty(WidthBeforeMarks, QVariant());
}

// Lives on the field's widget: draws the mark in the field's window, keeps it beside the
// field as the field moves, shows and hides, and takes it away when the operator enters.
// The mark touches its field, or lies in free room of the field's own group: a mark in
// another part of the window would read as another field's. It lies over no control of
// the window: where there is no such room, a line of the window's text names the field
// and tells it, and the field's frame in the mark's colour says that it has something to
// tell. The field's own tool tip is left alone.
class TEntryMark : public QObject {
public:
    explicit TEntryMark(QWidget* Field) : QObject(Field), FField(Field)
    {
        setObjectName(MarkName);
        Field->installEventFilter(this);
        // A control the window shows later (at a run's end, a page's change) may come to
        // lie under the mark: the mark then finds its place again.
        FCheck.setInterval(500);
        QObject::connect(&FCheck, &QTimer::timeout, this, [this] {
            if (FLabel && FLabel->isVisible() && CoversAControl()) Place();
        });
    }
    ~TEntryMark() override { Drop(false); }
    // The mark goes, and with it the room its window was widened by.
    void Clear() { Drop(true); }

    void Show(const std::string& Text, const QRect& Anchor)
    {
        FText = Text;
        FAnchor = Anchor;
        QWidget* form = FormWidgetOf(FField);
        if (!form) return;
        if (!FLabel) {
            FLabel = new QLabel(form);
            FLabel->setObjectName(MarkName);
            FLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            FLabel->setFont(FField->font());
            FLabel->hide();
            // The colours of a caution, on the mark alone: a hint of the window's own
            // palette would read as one more caption.
            FLabel->setStyleSheet(
                "QLabel { background: #fff2c2; color: #6b2400; border: 1px solid #c27c00;"
                " padding: 0px 2px; }");
        }
        FLabel->setText(QString::fromStdString(Text));
        // The window's room changes as it is docked, undocked, resized or scrolled: the
        // mark finds its place again.
        if (FWindow != form) {
            if (FWindow) FWindow->removeEventFilter(this);
            FWindow = form;
            form->installEventFilter(this);
        }
        FCheck.start();
        Place();
    }
    // The text while the operator can see it: drawn, or in the tool tip of a shown field.
    std::string Told() const
    {
        if (FText.empty()) return {};
        if (FLabel && FLabel->isVisible()) return FText;
        return FInHint && FField->isVisible() ? FText : std::string();
    }
    const std::string& Text() const { return FText; }
    QLabel* Drawn() const { return FInHint ? nullptr : FLabel.data(); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (FText.empty()) return false;
        if (Watched == FWindow) {
            const bool scrolled = Event->type() == QEvent::Move && !FWindow->isWindow();
            if (Event->type() == QEvent::Resize || Event->type() == QEvent::ParentChange || scrolled) Place();
            return false;
        }
        if (Watched != FField || !FLabel) return false;
        switch (Event->type()) {
        case QEvent::FocusIn: {
            // Coming back to the window is no entry into the field; a part's mark (a
            // table cell's) goes when its owner says the part is entered again.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
            if (FAnchor.isEmpty() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Clear();
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            Place();
            break;
        case QEvent::Hide:
            FLabel->hide();
            LeaveLine();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Drop(bool GiveBackRoom)
    {
        FCheck.stop();
        LeaveHint();
        FText.clear();
        delete FLabel.data();
        delete FFrame.data();
        // A window that goes takes its strip with it.
        if (GiveBackRoom)
            LeaveLine();
        else
            FLineStrip = nullptr;
        if (GiveBackRoom && FWindow) GiveBackWidth(FWindow);
    }

    // Whether the drawn mark lies over a control that is not one of its field's containers.
    bool CoversAControl() const
    {
        QWidget* form = FormWidgetOf(FField);
        if (!form || FLineStrip) return false;
        // The window, or the dock page the mark lies on beside it.
        QWidget* area = form->isAncestorOf(FLabel) ? form : FLabel->parentWidget();
        if (!area) return false;
        const QRect at(FLabel->mapTo(area, QPoint(0, 0)), FLabel->size());
        for (QWidget* other : area->findChildren<QWidget*>()) {
            if (other == FLabel || other == FField || other->isWindow() || !other->isVisibleTo(area) ||
                other->isAncestorOf(FLabel) || other->isAncestorOf(FField) || FField->isAncestorOf(other))
                continue;
            if (!TControl::FromWidget(other) && other->objectName() != MarkName) continue;
            if (QRect(other->mapTo(area, QPoint(0, 0)), other->size()).intersects(at)) return true;
        }
        return false;
    }

    void Place()
    {
        // A window that goes takes the mark's drawing with its lines.
        if (FPlacing || FText.empty() || !FLabel) return;
        FPlacing = true;
        PlaceOnce();
        FPlacing = false;
    }

    void PlaceOnce()
    {
        QWidget* form = FormWidgetOf(FField);
        if (!form) return;
        // A long reason wraps: the mark stays narrow enough to stand beside its field.
        constexpr int MaxWidth = 220;
        FLabel->setText(QString::fromStdString(FText));
        FLabel->setWordWrap(false);
        QSize size = FLabel->sizeHint();
        if (size.width() > MaxWidth) {
            FLabel->setWordWrap(true);
            size = QSize(MaxWidth, FLabel->heightForWidth(MaxWidth));
        }
        FLabel->resize(size);
        const QRect anchor = FAnchor.isEmpty() ? FField->rect() : FAnchor;
        const QRect at(FField->mapTo(form, anchor.topLeft()), anchor.size());
        const int w = size.width(), h = size.height();
        // Beside the field first, where the eye goes after typing; then under it and over
        // it, in free room of the field's own group.
        const std::vector<QPoint> places = {
            {at.right() + 1 + Gap, at.center().y() - h / 2},
            {at.left(), at.bottom() + 1},
            {at.right() + 1 - w, at.bottom() + 1},
            {at.left(), at.top() - h},
            {at.right() + 1 - w, at.top() - h},
            {at.left() - Gap - w, at.center().y() - h / 2},
        };
        const std::vector<TShownPart> parts = ShownParts(form, FLabel);
        const auto own = [this](QWidget* Holder) { return Holder && Holder->isAncestorOf(FField); };
        for (const QPoint& place : places)
            if (own(RoomFor(form, parts, QRect(place, size)))) return ShowAt(form, place);
        // Then the free room of the field's own group nearest to the field.
        const QWidget* group = FField->parentWidget();
        if (group && group != form) {
            const QRect inside(group->mapTo(form, QPoint(0, 0)), group->size());
            constexpr int Step = 3;
            long nearest = -1;
            QPoint chosen;
            for (int y = inside.top(); y + h <= inside.bottom(); y += Step)
                for (int x = inside.left(); x + w <= inside.right(); x += Step) {
                    const QRect place(QPoint(x, y), size);
                    const int dx = std::max({0, at.left() - place.right(), place.left() - at.right()});
                    const int dy = std::max({0, at.top() - place.bottom(), place.top() - at.bottom()});
                    const long distance = long(dx) * dx + long(dy) * dy;
                    if (nearest >= 0 && distance >= nearest) continue;
                    if (RoomFor(form, parts, place) != group) continue;
                    nearest = distance;
                    chosen = place.topLeft();
                }
            if (nearest >= 0) return ShowAt(form, chosen);
        }
        // Else right beside the field, across its group's frame into the window's free room,
        // as high or low as another mark leaves room, still touching the field; a floating
        // window widens to hold it whole where it is too narrow, as far as the work area
        // lets it.
        QPoint beside;
        if (BesideField(form, parts, at, size, beside)) {
            const auto fits = [&] { return ShownArea(form).contains(QRect(beside, size + QSize(Gap, 0))); };
            if (fits()) return ShowAt(form, beside);
            if (GrowWindow(form, beside.x() + w + Gap)) {
                const std::vector<TShownPart> grown = ShownParts(form, FLabel);
                QPoint again;
                if (BesideField(form, grown, at, size, again) && again == beside && fits()) return ShowAt(form, beside);
            }
            // A docked window keeps its width; its dock page may have room beside it.
            if (QWidget* page = form->parentWidget(); page && !form->isWindow()) {
                const QRect onPage(form->mapTo(page, beside), size);
                bool free = ShownArea(page).contains(onPage);
                for (QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (other != form && other != FLabel && other->isVisible() && other->geometry().intersects(onPage))
                        free = false;
                if (free) return ShowAt(page, onPage.topLeft());
            }
        }
        // No free room by the field and none to be made: a line of the window's own text
        // under all it shows, naming the field, tells it; where that is not in sight either,
        // a line in the strip along the window's bottom edge, which the window makes room
        // for. The mark hides nothing of the window.
        if (FAnchor.isEmpty() && ShowAsLine(form, parts)) return;
        if (ShowInLineStrip(form)) return;
        TellInHint(form);
    }

    // The caption the operator reads the field by: the label at its left, or else the
    // caption of its group; Grouped, the group's caption before the label's.
    std::string FieldCaption(bool Grouped = false) const
    {
        // The field with the frame its control draws around it.
        const TControl* field = TControl::FromWidget(FField);
        QWidget* box = FField;
        while (box->parentWidget() && !box->isWindow() && TControl::FromWidget(box->parentWidget()) == field)
            box = box->parentWidget();
        QWidget* group = box->parentWidget();
        if (!group) return {};
        const QRect at = box->geometry();
        std::string caption;
        int nearest = -1;
        for (QWidget* other : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const auto* label = dynamic_cast<const TLabel*>(TControl::FromWidget(other));
            const QRect place = other->geometry();
            if (!label || !other->isVisibleTo(group) || place.right() > at.left() + 2 ||
                place.center().y() < at.top() || place.center().y() > at.bottom())
                continue;
            const int distance = at.left() - place.right();
            if (nearest >= 0 && distance >= nearest) continue;
            nearest = distance;
            caption = Trim(label->GetCaption());
        }
        if (!Grouped) {
            for (QWidget* level = group; caption.empty() && level && !level->isWindow();
                 level = level->parentWidget()) {
                const TControl* holder = TControl::FromWidget(level);
                if (dynamic_cast<const TForm*>(holder)) break;
                if (holder) caption = Trim(holder->GetCaption());
            }
            return caption;
        }
        // Away from its field the caption names the field's group too: "Speed" alone may
        // be any of several.
        for (QWidget* level = group; level && !level->isWindow(); level = level->parentWidget()) {
            const TControl* holder = TControl::FromWidget(level);
            if (dynamic_cast<const TForm*>(holder)) break;
            const std::string title = holder ? Trim(holder->GetCaption()) : std::string();
            if (title.empty()) continue;
            return caption.empty() ? title : title + ", " + caption;
        }
        return caption;
    }

    // The mark as a line of the window's text, below everything the window shows: in the
    // window, or on the dock page under a docked one; false when no such room is in sight.
    bool ShowAsLine(QWidget* Form, const std::vector<TShownPart>& Parts)
    {
        const std::string caption = FieldCaption();
        FLabel->setText(QString::fromStdString(caption.empty() ? FText : caption + ": " + FText));
        const QRect shown = ShownArea(Form);
        int left = shown.right(), bottom = 0;
        for (const TShownPart& part : Parts)
            if (part.Control && part.Widget != Form) {
                left = std::min(left, part.At.left());
                bottom = std::max(bottom, part.At.bottom() + 1);
            }
        left = std::max(left, shown.left());
        FLabel->setWordWrap(false);
        QSize size = FLabel->sizeHint();
        const int room = shown.right() + 1 - left - Gap;
        if (size.width() > room && room > 0) {
            FLabel->setWordWrap(true);
            size = QSize(room, FLabel->heightForWidth(room));
        }
        FLabel->resize(size);
        constexpr int Step = 3;
        for (int y = bottom + 2 * Gap; y + size.height() <= shown.bottom() + 1; y += Step)
            if (RoomFor(Form, Parts, QRect(QPoint(left, y), size))) {
                ShowAt(Form, QPoint(left, y));
                return true;
            }
        if (QWidget* page = Form->parentWidget(); page && !Form->isWindow()) {
            const QRect pageShown = ShownArea(page);
            for (int y = Form->mapTo(page, QPoint(0, Form->height())).y() + 2 * Gap;
                 y + size.height() <= pageShown.bottom() + 1; y += Step) {
                const QRect onPage(QPoint(Form->mapTo(page, QPoint(left, 0)).x(), y), size);
                if (!pageShown.contains(onPage)) break;
                bool free = true;
                for (QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (other != FLabel && other->isVisible() && other->geometry().intersects(onPage)) free = false;
                if (free) {
                    ShowAt(page, onPage.topLeft());
                    return true;
                }
            }
        }
        FLabel->setText(QString::fromStdString(FText));
        return false;
    }

    // The place right of the field that lies over nothing shown but the field's own
    // containers, the window's edge aside, the one nearest the field's middle; false when
    // there is none.
    bool BesideField(QWidget* Form, const std::vector<TShownPart>& Parts, const QRect& At, const QSize& Size,
                     QPoint& Found) const
    {
        const int left = At.right() + 1 + Gap;
        const int middle = At.center().y() - Size.height() / 2;
        const int reach = Size.height() / 2 + At.height() / 2 - 1;
        for (int shift = 0; shift <= reach; ++shift)
            for (const int sign : {1, -1}) {
                const QRect place(QPoint(left, std::max(0, middle + sign * shift)), Size);
                if (place.bottom() >= Form->height()) continue;
                bool free = true;
                for (const TShownPart& part : Parts)
                    if (part.Control && part.At.intersects(place) &&
                        !(part.Holder && part.Widget->isAncestorOf(FField)) && part.Widget != Form) {
                        free = false;
                        break;
                    }
                if (free) {
                    Found = place.topLeft();
                    return true;
                }
            }
        return false;
    }

    // A floating window takes the room its mark needs at its right, and stays inside the
    // work area: it moves left as far as it grows past the area's edge.
    static bool GrowWindow(QWidget* Form, int Width)
    {
        auto* window = dynamic_cast<TForm*>(TControl::FromWidget(Form));
        if (!window || !window->Floating() || window->GetWindowState() != wsNormal) return false;
        if (!Form->property(WidthBeforeMarks).isValid()) Form->setProperty(WidthBeforeMarks, Form->width());
        Growing = true;
        window->SetBounds(window->GetLeft(), window->GetTop(), window->GetWidth() + Width - Form->width(),
                          window->GetHeight());
        window->KeepInWorkArea();
        Growing = false;
        return Form->width() >= Width;
    }

    // The mark at Place of Host, drawn in the deepest of the field's containers that holds
    // it whole, so that it lies in that container and over none of its parts' captions.
    void ShowAt(QWidget* Host, const QPoint& Place)
    {
        LeaveHint();
        const QRect place(Place, FLabel->size());
        QWidget* holder = Host;
        for (QWidget* level = FField->parentWidget(); level && level != Host; level = level->parentWidget())
            if (QRect(level->mapTo(Host, QPoint(0, 0)), level->size()).contains(place)) {
                holder = level;
                break;
            }
        if (FLabel->parentWidget() != holder) FLabel->setParent(holder);
        FLabel->move(holder->mapFrom(Host, Place));
        FLabel->setVisible(FField->isVisibleTo(Host));
        FLabel->raise();
        LeaveLine();
        PlaceFrame();
        if (FWindow) GiveBackWidth(FWindow);
    }

    // Told by the field's tool tip whenever the pointer rests on it until the mark goes,
    // where the field lies in no window that keeps a line for it; the tip the field had
    // comes back with the mark's going.
    void TellInHint(QWidget* Form)
    {
        FLabel->hide();
        LeaveLine();
        TControl* field = TControl::FromWidget(FField);
        if (field) {
            if (!FInHint) FHintBefore = field->GetHint();
            FInHint = true;
            field->SetHint(FText);
        }
        PlaceFrame();
        GiveBackWidth(Form);
    }

    // The mark as a line in the strip along the bottom of the field's window, naming the
    // field; false when the field's window is no form that keeps such a strip.
    bool ShowInLineStrip(QWidget* Form)
    {
        auto* window = dynamic_cast<TForm*>(TControl::FromWidget(Form));
        if (!window) return false;
        LeaveHint();
        const std::string caption = FieldCaption(true);
        FLabel->setText(QString::fromStdString(caption.empty() ? FText : caption + ": " + FText));
        FLabel->setWordWrap(true);
        QWidget* strip = window->LineStrip();
        if (FLabel->parentWidget() != strip) {
            FLabel->setParent(strip);
            strip->layout()->addWidget(FLabel);
        }
        FLabel->setVisible(FField->isVisibleTo(Form));
        FLineStrip = strip;
        window->LinesChanged();
        PlaceFrame();
        GiveBackWidth(Form);
        return true;
    }

    // The mark leaves the window's line strip (placed elsewhere, hidden or gone): the
    // window takes the strip's room back when no line is left in it.
    void LeaveLine()
    {
        QWidget* strip = FLineStrip;
        if (!strip || (FLabel && FLabel->parentWidget() == strip && !FLabel->isHidden())) return;
        FLineStrip = nullptr;
        if (auto* window = dynamic_cast<TForm*>(TControl::FromWidget(strip->parentWidget()))) window->LinesChanged();
    }

    void LeaveHint()
    {
        if (!FInHint) return;
        FInHint = false;
        if (TControl* field = TControl::FromWidget(FField)) field->SetHint(FHintBefore);
    }

    // The field's own frame in the mark's colour, so that a mark placed a little away
    // still points at its field. Drawn inside the field, it hides nothing of its window.
    void PlaceFrame()
    {
        if (!FFrame) {
            FFrame = new QFrame(FField);
            FFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
            FFrame->setStyleSheet("QFrame { background: transparent; border: 2px solid #c27c00; }");
        }
        const QRect anchor = FAnchor.isEmpty() ? FField->rect() : FAnchor;
        FFrame->setGeometry(anchor);
        FFrame->show();
        FFrame->raise();
    }

    QWidget* FField;
    QPointer<QWidget> FWindow;
    QPointer<QLabel> FLabel;
    QPointer<QFrame> FFrame;
    QRect FAnchor;
    std::string FText;
    QTimer FCheck;
    bool FPlacing = false;
    bool FInHint = false;
    std::string FHintBefore;
    // The line strip of the window that holds the mark; the window takes it when it goes.
    QPointer<QWidget> FLineStrip;
};

TEntryMark* MarkOf(const TControl* Field)
{
    QWidget* widget = Field ? Field->Widget() : nullptr;
    if (!widget) return nullptr;
    for (QObject* child : widget->children())
        if (auto* mark = dynamic_cast<TEntryMark*>(child)) return mark;
    return nullptr;
}

}  // namespace

void MarkChangedEntry(TControl* Field, const std::string& Text, const TRect& Anchor)
{
    QWidget* widget = Field ? Field->Widget() : nullptr;
    if (!widget) return;
    TEntryMark* mark = MarkOf(Field);
    if (!mark) mark = new TEntryMark(widget);
    mark->Show(Text, Anchor.IsEmpty() ? QRect() : QRect(Anchor.Left, Anchor.Top, Anchor.Width(), Anchor.Height()));
}

void ClearChangedEntry(TControl* Field)
{
    if (TEntryMark* mark = MarkOf(Field)) mark->Clear();
}

void ClearChangedEntries(TControl* Window)
{
    QWidget* widget = Window ? Window->Widget() : nullptr;
    if (!widget) return;
    // The marks' drawings carry the same name: only the marks themselves are cleared.
    std::vector<TEntryMark*> marks;
    for (QObject* named : widget->findChildren<QObject*>(MarkName))
        if (auto* mark = dynamic_cast<TEntryMark*>(named)) marks.push_back(mark);
    for (TEntryMark* mark : marks) mark->Clear();
}

std::string ShownEntryMark(const TControl* Field)
{
    const TEntryMark* mark = MarkOf(Field);
    return mark ? mark->Told() : std::string();
}

std::string EntryMarkText(const TControl* Field)
{
    const TEntryMark* mark = MarkOf(Field);
    return mark ? mark->Text() : std::string();
}

QWidget* EntryMarkWidget(const TControl* Field)
{
    const TEntryMark* mark = MarkOf(Field);
    return mark ? mark->Drawn() : nullptr;
}
