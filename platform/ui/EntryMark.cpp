#include "platform/ui/EntryMark.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/FloatFormat.h"
#include "platform/ui/Forms.h"

std::string EntryText(double Value, int Decimals)
{
    if (Decimals <= 0) return FloatToStrF(std::round(Value), ffFixed, 18, 0);
    return FloatToStrF(Value, ffFixed, 18, Decimals);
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

// The part of the window the operator sees: a docked window as far as its dock page shows it.
QRect ShownArea(QWidget* Form)
{
    QRect area = Form->rect();
    if (QWidget* page = Form->parentWidget(); page && !Form->isWindow())
        area &= QRect(Form->mapFrom(page, QPoint(0, 0)), page->size());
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
        // Another field's mark is read as a control is.
        parts.push_back({other, at, control != nullptr || other->objectName() == MarkName, holder});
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

// Lives on the field's widget: draws the mark in the field's window, keeps it beside the
// field as the field moves, shows and hides, and takes it away when the operator enters.
// The mark touches its field, or lies in free room of the field's own group: a mark in
// another part of the window would read as another field's.
class TEntryMark : public QObject {
public:
    explicit TEntryMark(QWidget* Field) : QObject(Field), FField(Field)
    {
        setObjectName(MarkName);
        Field->installEventFilter(this);
    }
    ~TEntryMark() override { Clear(); }
    void Clear()
    {
        delete FLabel.data();
        delete FFrame.data();
    }

    void Show(const std::string& Text, const QRect& Anchor)
    {
        FAnchor = Anchor;
        QWidget* form = FormWidgetOf(FField);
        if (!form) return;
        if (!FLabel) {
            FLabel = new QLabel(form);
            FLabel->setObjectName(MarkName);
            FLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            FLabel->setFont(FField->font());
            // The colours of a caution, on the mark alone: a hint of the window's own
            // palette would read as one more caption.
            FLabel->setStyleSheet(
                "QLabel { background: #fff2c2; color: #6b2400; border: 1px solid #c27c00;"
                " padding: 0px 2px; }");
        }
        FLabel->setText(QString::fromStdString(Text));
        // The window's room changes as it is docked, undocked or resized: the mark finds
        // its place again.
        if (FWindow != form) {
            if (FWindow) FWindow->removeEventFilter(this);
            FWindow = form;
            form->installEventFilter(this);
        }
        Place();
    }
    QLabel* Label() const { return FLabel; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FWindow && FLabel &&
            (Event->type() == QEvent::Resize || Event->type() == QEvent::ParentChange)) {
            Place();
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
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Place()
    {
        QWidget* form = FormWidgetOf(FField);
        if (!form) return;
        // A long reason wraps: the mark stays narrow enough to stand beside its field.
        constexpr int MaxWidth = 220;
        FLabel->setWordWrap(false);
        QSize size = FLabel->sizeHint();
        if (size.width() > MaxWidth) {
            FLabel->setWordWrap(true);
            size = QSize(MaxWidth, FLabel->heightForWidth(MaxWidth));
        }
        FLabel->resize(size);
        const QRect anchor = FAnchor.isEmpty() ? FField->rect() : FAnchor;
        const QRect at(FField->mapTo(form, anchor.topLeft()), anchor.size());
        const int w = size.width(), h = size.height(), gap = 2;
        // Beside the field first, where the eye goes after typing; then under it and over
        // it, in free room of the field's own group.
        const std::vector<QPoint> places = {
            {at.right() + 1 + gap, at.center().y() - h / 2},
            {at.left(), at.bottom() + 1},
            {at.right() + 1 - w, at.bottom() + 1},
            {at.left(), at.top() - h},
            {at.right() + 1 - w, at.top() - h},
            {at.left() - gap - w, at.center().y() - h / 2},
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
        // as high or low as another mark leaves room, still touching the field; the window
        // widens to hold it whole where it is too narrow.
        const QRect shown = ShownArea(form);
        QPoint beside;
        if (BesideField(form, parts, at, size, gap, beside)) {
            if (beside.x() + w + gap <= shown.right() + 1 || GrowWindow(form, beside.x() + w + gap))
                return ShowAt(form, beside);
            // A docked window keeps its width; its dock page may have room beside it.
            if (QWidget* page = form->parentWidget(); page && !form->isWindow()) {
                const QRect onPage(form->mapTo(page, beside), size);
                bool free = page->rect().contains(onPage);
                for (QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (other != form && other != FLabel && other->isVisible() && other->geometry().intersects(onPage))
                        free = false;
                if (free) return ShowAt(page, onPage.topLeft());
            }
        }
        // No room by the field and none to be made (a docked window keeps the width of its
        // dock page): the mark still touches its field, whole in sight, at the side where
        // it hides least of its neighbours and nothing of the field itself.
        QPoint least = places[1];
        long hidden = -1;
        for (QPoint place : places) {
            place.setX(std::clamp(place.x(), shown.left(), std::max(shown.left(), shown.right() + 1 - w)));
            place.setY(std::clamp(place.y(), shown.top(), std::max(shown.top(), shown.bottom() + 1 - h)));
            const QRect rect(place, size);
            if (rect.intersects(at)) continue;
            long covered = 0;
            for (const TShownPart& part : parts)
                if (!(part.Holder && part.Widget->isAncestorOf(FField))) {
                    const QRect common = part.At.intersected(rect);
                    covered += long(common.width()) * common.height();
                }
            if (hidden >= 0 && covered >= hidden) continue;
            hidden = covered;
            least = place;
        }
        ShowAt(form, least);
    }

    // The place right of the field that lies over nothing shown but the field's own
    // containers, the window's edge aside, the one nearest the field's middle; false when
    // there is none.
    bool BesideField(QWidget* Form, const std::vector<TShownPart>& Parts, const QRect& At, const QSize& Size, int Gap,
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

    // A floating window takes the room its mark needs at its right.
    static bool GrowWindow(QWidget* Form, int Width)
    {
        auto* window = dynamic_cast<TForm*>(TControl::FromWidget(Form));
        if (!window || !window->Floating()) return false;
        window->SetBounds(window->GetLeft(), window->GetTop(), window->GetWidth() + Width - Form->width(),
                          window->GetHeight());
        return Form->width() >= Width;
    }

    // The mark at Place of Host, drawn in the deepest of the field's containers that holds
    // it whole, so that it lies in that container and over none of its parts' captions.
    void ShowAt(QWidget* Host, const QPoint& Place)
    {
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
        PlaceFrame();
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
};

TEntryMark* MarkOf(const TControl* Field)
{
    QWidget* widget = Field ? Field->Widget() : nullptr;
    return widget ? widget->findChild<TEntryMark*>(MarkName, Qt::FindDirectChildrenOnly) : nullptr;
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

std::string ShownEntryMark(const TControl* Field)
{
    const TEntryMark* mark = MarkOf(Field);
    if (!mark || !mark->Label() || !mark->Label()->isVisible()) return {};
    return mark->Label()->text().toStdString();
}

QWidget* EntryMarkWidget(const TControl* Field)
{
    const TEntryMark* mark = MarkOf(Field);
    return mark ? mark->Label() : nullptr;
}
