#include "platform/ui/EntryMark.h"

#include <QEvent>
#include <QFocusEvent>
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

// The container a mark at Place (in Form's coordinates) belongs to when the room there is
// free: the deepest group, panel or page that holds Place whole, where the mark crosses no
// frame and covers no control; null when something shown lies there.
QWidget* RoomFor(QWidget* Form, const QRect& Place, const QWidget* Mark)
{
    if (!Form->rect().contains(Place)) return nullptr;
    QWidget* holder = Form;
    for (QWidget* other : Form->findChildren<QWidget*>()) {
        if (other == Mark || other->isWindow() || !other->isVisibleTo(Form)) continue;
        const QRect at(other->mapTo(Form, QPoint(0, 0)), other->size());
        if (!at.intersects(Place)) continue;
        if (!at.contains(Place)) return nullptr;
        // The program's own parts of a container (a page control's stack of pages) hold
        // nothing the operator reads; any other control that holds Place is covered.
        if (!TControl::FromWidget(other)) continue;
        if (!HoldsControls(other)) return nullptr;
        if (holder->isAncestorOf(other)) holder = other;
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
    ~TEntryMark() override { delete FLabel.data(); }

    void Show(const std::string& Text, const QRect& Anchor)
    {
        FAnchor = Anchor.isEmpty() ? FField->rect() : Anchor;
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
            // Coming back to the window is no entry into the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) delete FLabel.data();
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
        const QRect at(FField->mapTo(form, FAnchor.topLeft()), FAnchor.size());
        const int w = size.width(), h = size.height(), gap = 2;
        // Beside the field first, where the eye goes after typing; then under it and over
        // it, from its left edge or its right edge, then along under and over it.
        std::vector<QPoint> places = {
            {at.right() + 1 + gap, at.center().y() - h / 2},
            {at.right() + 1 + gap, at.top()},
            {at.left(), at.bottom() + 1},
            {at.right() + 1 - w, at.bottom() + 1},
            {at.left(), at.top() - h},
            {at.right() + 1 - w, at.top() - h},
            {at.left() - gap - w, at.center().y() - h / 2},
        };
        for (int x = at.right() + 1 - w; x <= at.left() + w / 2; x += 4)
            for (const int y : {at.bottom() + 1, at.top() - h}) places.push_back({x, y});
        for (int x = at.right() + 1 + gap; x <= at.right() + 1 + gap + w; x += 4)
            places.push_back({x, at.center().y() - h / 2});
        QWidget* holder = nullptr;
        QPoint chosen = places[2];
        for (const QPoint& place : places)
            if ((holder = RoomFor(form, QRect(place, size), FLabel))) {
                chosen = place;
                break;
            }
        if (!holder) {
            // No free room anywhere beside it: under the field, inside the window.
            holder = form;
            chosen.setX(std::max(0, std::min(chosen.x(), form->width() - w)));
            if (chosen.y() + h > form->height()) chosen.setY(at.top() - h);
            chosen.setY(std::max(0, chosen.y()));
        }
        if (FLabel->parentWidget() != holder) FLabel->setParent(holder);
        FLabel->move(holder->mapFrom(form, chosen));
        FLabel->setVisible(FField->isVisibleTo(form));
        FLabel->raise();
    }

    QWidget* FField;
    QPointer<QLabel> FLabel;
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
    if (TEntryMark* mark = MarkOf(Field)) delete mark->Label();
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
