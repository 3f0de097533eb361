/*
 * Wraps a platform list widget as a single-selection list box that keeps its own copy of the items
 * beside the widget's rows. Every change made from code raises FUpdating around the widget calls,
 * so the current-row signal reaches OnClick only when the operator changes the row. Each change of
 * items then asks for room for the widest text, which TextNeed measures.
 */
#include "platform/ui/ListBox.h"

#include <QListWidget>
#include <algorithm>
#include <QStyle>

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/TextFit.h"

namespace {
QListWidget* List(const TControl* Control) { return static_cast<QListWidget*>(Control->Widget()); }
}  // namespace

TListBox::TListBox(TComponent* Owner) : TWinControl(Owner)
{
    auto* list = new QListWidget();
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->resize(121, 97);
    // The row number is ignored; SetItems, AddItem and SetItemIndex set FUpdating, so their own
    // row changes never run OnClick.
    QObject::connect(list, &QListWidget::currentRowChanged, [this](int) {
        if (FUpdating) return;
        if (OnClick) OnClick(this);
    });
    SetWidget(list);
}

void TListBox::SetItems(const TStringList& Items)
{
    FItems = Items;
    FUpdating = true;
    QListWidget* list = List(this);
    list->clear();
    for (const std::string& line : FItems.Lines()) list->addItem(ToQ(line));
    // Refilled items start with no current row, so GetItemIndex gives -1 until something is
    // selected.
    list->setCurrentRow(-1);
    FUpdating = false;
    MakeRoomForText(this);
}

void TListBox::AddItem(const std::string& Item)
{
    FItems.Add(Item);
    FUpdating = true;
    List(this)->addItem(ToQ(Item));
    FUpdating = false;
    MakeRoomForText(this);
}

TControl::TTextNeed TListBox::TextNeed() const
{
    const QListWidget* list = List(this);
    // An empty list asks for no room at all.
    if (list->count() == 0) return {};
    int text = 0;
    for (int i = 0; i < list->count(); ++i)
        text = std::max(text, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    // The item's own margins, the frame on both sides and a scroll bar that a longer list
    // shows beside the items.
    const int margins = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 4;
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return {text + margins + 2 * list->frameWidth() + scrollBar, false};
}

int TListBox::GetItemIndex() const
{
    QListWidget* list = List(this);
    const int row = list->currentRow();
    // A current row alone is not a selection: after clearSelection the row may stay set, so only a
    // current item that is also selected counts.
    return row >= 0 && list->item(row) && list->item(row)->isSelected() ? row : -1;
}

void TListBox::SetItemIndex(int Value)
{
    FUpdating = true;
    QListWidget* list = List(this);
    if (Value >= 0 && Value < list->count()) {
        list->setCurrentRow(Value);
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
    FUpdating = false;
}
