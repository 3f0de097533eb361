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
    if (!Form->rect().contains(Place)) return nullptr;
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
        Place();
    }
    QLabel* Label() const { return FLabel; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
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
        FLabel->adjustSize();
        const QSize size = FLabel->sizeHint();
        FLabel->resize(size);
        const QRect anchor = FAnchor.isEmpty() ? FField->rect() : FAnchor;
        const QRect at(FField->mapTo(form, anchor.topLeft()), anchor.size());
        const int w = size.width(), h = size.height(), gap = 2;
        // Beside the field first, where the eye goes after typing; then under it and over
        // it; then the free room of the window nearest to the field.
        std::vector<QPoint> places = {
            {at.right() + 1 + gap, at.center().y() - h / 2},
            {at.left(), at.bottom() + 1},
            {at.right() + 1 - w, at.bottom() + 1},
            {at.left(), at.top() - h},
            {at.right() + 1 - w, at.top() - h},
            {at.left() - gap - w, at.center().y() - h / 2},
        };
        const std::vector<TShownPart> parts = ShownParts(form, FLabel);
        // Room inside another group would read as that group's; the field's own group, or
        // room outside every group, comes first.
        const auto own = [this](QWidget* Holder) { return Holder && Holder->isAncestorOf(FField); };
        QWidget* holder = nullptr;
        QPoint chosen = places[1];
        for (const QPoint& place : places) {
            QWidget* room = RoomFor(form, parts, QRect(place, size));
            if (own(room)) {
                holder = room;
                chosen = place;
                break;
            }
        }
        if (!holder) {
            constexpr int Step = 3;
            constexpr long Foreign = 1L << 40;
            long nearest = -1;
            for (int y = 0; y + h <= form->height(); y += Step)
                for (int x = 0; x + w <= form->width(); x += Step) {
                    const QRect place(QPoint(x, y), size);
                    const int dx = std::max({0, at.left() - place.right(), place.left() - at.right()});
                    const int dy = std::max({0, at.top() - place.bottom(), place.top() - at.bottom()});
                    long distance = long(dx) * dx + long(dy) * dy;
                    if (nearest >= 0 && distance >= nearest) continue;
                    QWidget* room = RoomFor(form, parts, place);
                    if (!room) continue;
                    if (!own(room)) distance += Foreign;
                    if (nearest >= 0 && distance >= nearest) continue;
                    holder = room;
                    chosen = place.topLeft();
                    nearest = distance;
                }
        }
        if (!holder) {
            // No free room in the whole window: under the field, inside the window.
            holder = form;
            chosen.setX(std::max(0, std::min(chosen.x(), form->width() - w)));
            if (chosen.y() + h > form->height()) chosen.setY(at.top() - h);
            chosen.setY(std::max(0, chosen.y()));
        }
        if (FLabel->parentWidget() != holder) FLabel->setParent(holder);
        FLabel->move(holder->mapFrom(form, chosen));
        FLabel->setVisible(FField->isVisibleTo(form));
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
