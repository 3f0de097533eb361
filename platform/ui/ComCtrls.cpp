/*
 * Wraps Qt widgets as the program's tool bar, control bar, status bar and page control. Each tool
 * button owns one QAction on its bar's QToolBar and mirrors a TAction through a change listener;
 * the bar lists its buttons, and each button takes itself off that list when destroyed. The
 * control bar and the page control are dock sites: DockClient takes a form in as a band with a
 * grip or as a new tab sheet, UndockClient lets it go again, and dragging a grip or a tab past a
 * margin calls the form's DragUndock. The control bar and the status bar both lay their children
 * out in rows that wrap at the bar's width and then set their own height to fit, with a flag that
 * ignores the layout calls this causes while it runs.
 */
#include "platform/ui/ComCtrls.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/TextSize.h"

// ---------------------------------------------------------------------------------------
// Tool bar

struct TToolButton::TImpl {
    // A QPointer reads null once the QAction is destroyed, so ActionChanged and the getters check
    // it before use.
    QPointer<QAction> Action;
};

TToolBar::TToolBar(TComponent* Owner) : TWinControl(Owner)
{
    auto* bar = new QToolBar();
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setMovable(false);
    bar->resize(400, 24);
    SetWidget(bar);
}

// The buttons go while the list they leave still exists.
TToolBar::~TToolBar() { DestroyComponents(); }

// The button adds its own QAction to the bar in its constructor and is owned by the bar as a
// component; the list holds it only until the button's destructor takes it off.
TToolButton* TToolBar::AddButton(const std::string& Name, TAction* Action)
{
    auto* button = new TToolButton(this, Action, false);
    button->Name = Name;
    FButtons.push_back(button);
    return button;
}

// A separator has no TAction, no click handler and no listener.
TToolButton* TToolBar::AddSeparator(const std::string& Name)
{
    auto* button = new TToolButton(this, nullptr, true);
    button->Name = Name;
    FButtons.push_back(button);
    return button;
}

// A real button's QAction starts with empty text; ActionChanged fills in caption, hint, enabled
// and visible from the TAction. FreeNotification lets Notification clear FAction when the TAction
// goes first.
TToolButton::TToolButton(TToolBar* Bar, TAction* Action, bool Separator)
    : TComponent(Bar), FBar(Bar), FAction(Action), FSeparator(Separator), FImpl(std::make_unique<TImpl>())
{
    auto* bar = static_cast<QToolBar*>(Bar->Widget());
    if (Separator) {
        FImpl->Action = bar->addSeparator();
        return;
    }
    FImpl->Action = bar->addAction(QString());
    QObject::connect(FImpl->Action.data(), &QAction::triggered, [this] { Click(); });
    if (FAction) {
        FreeNotification(FAction);
        FListener = FAction->AddChangeListener([this](TAction::TChange) { ActionChanged(); });
        ActionChanged();
    }
}

// The bar must still exist here, as its list is edited; the remove-erase does nothing if the
// button is not listed. Deleting the QAction takes it off the QToolBar.
TToolButton::~TToolButton()
{
    if (FAction) FAction->RemoveChangeListener(FListener);
    auto& buttons = FBar->FButtons;
    buttons.erase(std::remove(buttons.begin(), buttons.end(), this), buttons.end());
    delete FImpl->Action.data();
}

// Shown only when both the button's own flag and the action allow it, the same rule GetVisible
// reports.
void TToolButton::ActionChanged()
{
    QAction* a = FImpl->Action;
    if (!a || !FAction) return;
    a->setText(ToQ(FAction->GetCaption()));
    a->setToolTip(ToQ(FAction->GetHint()));
    a->setEnabled(FAction->GetEnabled());
    a->setVisible(FVisible && FAction->GetVisible());
}

// Once the action is gone ActionChanged returns at once, so the QAction keeps the last text and
// state it was given.
void TToolButton::Notification(TComponent* Component, TOperation Operation)
{
    if (Operation == opRemove && Component == FAction) FAction = nullptr;
}

bool TToolButton::GetVisible() const { return FVisible && (!FAction || FAction->GetVisible()); }

void TToolButton::SetVisible(bool Value)
{
    FVisible = Value;
    if (FImpl->Action) FImpl->Action->setVisible(GetVisible());
}

std::string TToolButton::GetHint() const { return FAction ? FAction->GetHint() : std::string(); }
// Read back from the QAction, so it stays the last caption shown even after the action is gone,
// while the hint then reads empty.
std::string TToolButton::GetCaption() const { return FImpl->Action ? FromQ(FImpl->Action->text()) : std::string(); }
bool TToolButton::GetEnabled() const { return FImpl->Action && FImpl->Action->isEnabled(); }

void TToolButton::Click()
{
    if (FAction) FAction->Execute();
}

// ---------------------------------------------------------------------------------------
// Control bar and its bands

namespace {

// A window dragged from a dock site leaves it once the pointer is this far outside.
constexpr int DragOutMargin = 20;

// Area is in the coordinates of Site.
bool DraggedOut(const QWidget* Site, const QRect& Area, const QPoint& Global)
{
    // Example: an Area of 0,0 to 99,23 widens to -20,-20 to 119,43; a pointer at site point (115,
    // 10) is still inside, one at (130, 10) is out.
    const QRect near = Area.adjusted(-DragOutMargin, -DragOutMargin, DragOutMargin, DragOutMargin);
    return !near.contains(Site->mapFromGlobal(Global));
}

// Pixel sizes used by LayoutBands: the grip's width and the gap after each band.
constexpr int GripWidth = 10;
constexpr int BandGap = 2;

// The handle at the left of a band, by which the operator drags the window out of the bar.
class TBandGrip : public QWidget {
public:
    // The grip is a child of the bar's client widget, laid out beside its form by LayoutBands.
    TBandGrip(QWidget* Bar, TForm* Client) : QWidget(Bar), FClient(Client) { setCursor(Qt::SizeAllCursor); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
    }
    // Only a left press arms the drag; any release disarms it.
    void mousePressEvent(QMouseEvent* Event) override { FPressed = Event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent*) override { FPressed = false; }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        // Out of the band, not of the whole bar: a bar with tall bands is mostly bands.
        const QPoint global = Event->globalPosition().toPoint();
        // Grip and form share the bar's client widget as parent, so their united geometry is in
        // the Site coordinates DraggedOut expects.
        const QRect band = geometry().united(FClient->Widget()->geometry());
        if (!FPressed || !DraggedOut(parentWidget(), band, global)) return;
        // Disarmed first, so further move events of the same drag cannot undock twice.
        FPressed = false;
        // The undock takes this grip away (later, not under its own event).
        if (FClient->DragKind == dkDock) FClient->DragUndock(global.x(), global.y());
    }

private:
    TForm* FClient;
    bool FPressed = false;
};

}  // namespace

// A docked window that shows, hides or changes its size moves the bands after it.
class TBandWatch : public QObject {
public:
    explicit TBandWatch(TControlBar* Bar) : FBar(Bar) {}
    bool eventFilter(QObject*, QEvent* Event) override
    {
        const QEvent::Type type = Event->type();
        // Show, hide and resize of a docked form all relay every band; LayoutBands ignores calls
        // made while it runs.
        if (type == QEvent::ShowToParent || type == QEvent::HideToParent || type == QEvent::Resize) FBar->LayoutBands();
        return false;
    }

private:
    TControlBar* FBar;
};

struct TControlBar::TImpl {
    struct TBand {
        TForm* Form;
        // Held by QPointer since grips are freed with deleteLater and may already be gone.
        QPointer<TBandGrip> Grip;
    };
    std::vector<TBand> Bands;
    std::unique_ptr<TBandWatch> Watch;
    // True only while LayoutBands places bands, so resize events it causes do not start it again.
    bool Laying = false;
};

TControlBar::TControlBar(TComponent* Owner) : TWinControl(Owner), FImpl(std::make_unique<TImpl>())
{
    auto* strip = new QWidget();
    strip->resize(400, ToolRowHeight());
    SetWidget(strip);
    FImpl->Watch = std::make_unique<TBandWatch>(this);
    RegisterDockSite(this);
}

// Unregistered first so nothing docks into the bar while it goes. Each UndockClient erases the
// last band, so the loop shrinks the list to empty.
TControlBar::~TControlBar()
{
    UnregisterDockSite(this);
    // Docked windows float again rather than go down with the bar.
    while (!FImpl->Bands.empty()) UndockClient(FImpl->Bands.back().Form);
}

int TControlBar::BandCount() const { return static_cast<int>(FImpl->Bands.size()); }

// at() throws std::out_of_range for an index outside the bands.
TForm* TControlBar::Bands(int Index) const { return FImpl->Bands.at(static_cast<size_t>(Index)).Form; }

// Null for a form not docked here, or once its grip has been deleted.
QWidget* TControlBar::BandGrip(const TForm* Client) const
{
    for (const TImpl::TBand& band : FImpl->Bands)
        if (band.Form == Client) return band.Grip;
    return nullptr;
}

bool TControlBar::AcceptsDrag(TForm* Client)
{
    if (!DockSite) return false;
    return OnAcceptDrag ? OnAcceptDrag(Client) : true;
}

// The fill flag is not used by this site. Bands keep docking order; the watch makes later show,
// hide and resize of the form relay the bar, and the form is shown only if the form itself is set
// visible.
bool TControlBar::DockClient(TForm* Client, bool)
{
    if (!Client || !DockSite) return false;
    TakeIn(Client, ClientWidget());
    FImpl->Bands.push_back({Client, new TBandGrip(ClientWidget(), Client)});
    QWidget* form = Client->Widget();
    form->installEventFilter(FImpl->Watch.get());
    form->setVisible(Client->GetVisible());
    LayoutBands();
    if (OnDockChanged) OnDockChanged(this);
    return true;
}

// A form not docked here changes nothing and fires no OnDockChanged. The grip is copied out before
// erase; it is hidden at once but deleted later, as this may run below the grip's own mouse event.
void TControlBar::UndockClient(TForm* Client)
{
    auto& bands = FImpl->Bands;
    auto it = std::find_if(bands.begin(), bands.end(), [Client](const TImpl::TBand& b) { return b.Form == Client; });
    if (it == bands.end()) return;
    const QPointer<TBandGrip> grip = it->Grip;
    bands.erase(it);
    Client->Widget()->removeEventFilter(FImpl->Watch.get());
    if (grip) {
        grip->hide();
        grip->deleteLater();
    }
    LetGo(Client);
    LayoutBands();
    if (OnDockChanged) OnDockChanged(this);
}

TRect TControlBar::AlignArea() const { return TRect{0, 0, ClientWidth(), ToolRowHeight()}; }

void TControlBar::AlignRemainder(const TRect&) { LayoutBands(); }

// Bands start below the first tool row, the area AlignArea keeps for other controls. Each band is
// a whole number of RowSize rows high: if RowSize were 24, a form 30 high takes 2 rows, 48 pixels.
// A band wraps when it would pass the width unless it is first in its row, so a too-wide band sits
// alone. Hidden forms hide their grip and take no room.
void TControlBar::LayoutBands()
{
    if (FImpl->Laying) return;
    FImpl->Laying = true;
    int x = 0, rowTop = ToolRowHeight(), rowHeight = 0;
    for (TImpl::TBand& band : FImpl->Bands) {
        const bool shown = band.Form->GetVisible();
        band.Grip->setVisible(shown);
        if (!shown) continue;
        QWidget* form = band.Form->Widget();
        const int width = GripWidth + form->width();
        const int rows = std::max(1, (form->height() + RowSize - 1) / RowSize);
        if (x > 0 && x + width > ClientWidth()) {
            rowTop += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        band.Grip->setToolTip(ToQ(band.Form->GetCaption()));
        band.Grip->setGeometry(x, rowTop, GripWidth, rows * RowSize);
        form->move(x + GripWidth, rowTop);
        x += width + BandGap;
        rowHeight = std::max(rowHeight, rows * RowSize);
    }
    FImpl->Laying = false;
    const int height = rowTop + rowHeight;
    // Set after the flag is cleared, so a resize this causes can lay out once more; that pass
    // finds the same height and stops.
    if (GetHeight() != height) SetHeight(height);
}

// ---------------------------------------------------------------------------------------
// Status bar

TStatusBar::TStatusBar(TComponent* Owner) : TWinControl(Owner)
{
    auto* strip = new QWidget();
    strip->resize(400, 19);
    SetWidget(strip);
}

TStatusBar::~TStatusBar() = default;

TStatusPanel* TStatusBar::AddPanel(const std::string& Text, int Width)
{
    auto panel = std::make_unique<TStatusPanel>();
    // The label is a child of the bar's widget; the panel object itself is owned by FPanels.
    auto* label = new QLabel(Widget());
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->FLabel = label;
    panel->FWidth = Width;
    // Not on the bar yet, so the text does not lay the bar out.
    panel->SetText(Text);
    panel->FBar = this;
    FPanels.push_back(std::move(panel));
    LayoutPanels();
    // Placed before it shows, so showing does not measure it a second time.
    label->show();
    return FPanels.back().get();
}

void TStatusBar::Resize()
{
    LayoutPanels();
    TWinControl::Resize();
}

void TStatusBar::LayoutPanels()
{
    if (FLaying) return;
    FLaying = true;
    // While the bar has one row its height is the row height; once wrapped, the bar is a multiple
    // of the remembered row height and that stays.
    if (FRowHeight <= 0 || FRows == 1) FRowHeight = std::max(1, GetHeight());
    const int barWidth = GetWidth();
    // What each panel asks for, and the least it can show its text in.
    std::vector<int> wanted, least;
    int total = 0;
    for (const auto& panel : FPanels) {
        // The 4 pixels are a margin around the text, which SetText gives a leading space.
        const int text = LabelTextSize(static_cast<QLabel*>(panel->FLabel)).width() + 4;
        least.push_back(text);
        wanted.push_back(std::max(panel->FWidth, text));
        total += wanted.back();
    }
    // Short of room, every panel narrows to its text before any of them moves down.
    const std::vector<int>& widths = total > barWidth ? least : wanted;
    int x = 0, row = 0;
    std::vector<int> rowOf(FPanels.size());
    for (size_t i = 0; i < FPanels.size(); ++i) {
        // The first panel of a row never wraps, so a panel wider than the bar gets a row of its
        // own.
        if (x > 0 && x + widths[i] > barWidth) {
            ++row;
            x = 0;
        }
        rowOf[i] = row;
        x += widths[i];
    }
    x = 0;
    for (size_t i = 0; i < FPanels.size(); ++i) {
        auto* label = static_cast<QLabel*>(FPanels[i]->FLabel);
        if (i > 0 && rowOf[i] != rowOf[i - 1]) x = 0;
        // The last panel of a row takes what is left of it.
        const bool lastOfRow = i + 1 == FPanels.size() || rowOf[i + 1] != rowOf[i];
        const int w = lastOfRow ? std::max(widths[i], barWidth - x) : widths[i];
        label->setGeometry(x, rowOf[i] * FRowHeight, w, FRowHeight);
        // x advances by the panel's own width, not the widened one, which only the last of a row
        // gets.
        x += widths[i];
    }
    // No panels still count as one row, so the bar keeps one row's height.
    FRows = FPanels.empty() ? 1 : rowOf.back() + 1;
    FLaying = false;
    if (GetHeight() != FRows * FRowHeight) SetHeight(FRows * FRowHeight);
}

// Equal text does nothing. Before the panel is on a bar only the label changes; after, each change
// relays all panels.
void TStatusPanel::SetText(const std::string& Value)
{
    if (FText == Value) return;
    FText = Value;
    if (FLabel) static_cast<QLabel*>(FLabel)->setText(" " + ToQ(Value));
    if (FBar) FBar->LayoutPanels();
}

// Unlike SetText this always relays, even for an unchanged width.
void TStatusPanel::SetWidth(int Value)
{
    FWidth = Value;
    if (FBar) FBar->LayoutPanels();
}

// ---------------------------------------------------------------------------------------
// Pages and docking

TTabSheet::TTabSheet(TComponent* Owner, TPageControl* PageControl) : TWinControl(Owner), FPageControl(PageControl)
{
    // Added to the page control at once, so the tab exists with the sheet's current caption.
    auto* page = new QWidget();
    SetWidget(page);
    FPageControl->AddSheet(this);
}

TTabSheet::~TTabSheet()
{
    // A form docked on the sheet is let go first, so it survives its page.
    if (FForm) FPageControl->ReleaseForm(this);
    FPageControl->RemoveSheet(this);
}

int TTabSheet::PageIndex() const
{
    const auto& pages = FPageControl->FPages;
    // Gives PageCount() for a sheet not in the list, as find then returns the end.
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::ApplyCaption()
{
    auto* tabs = static_cast<QTabWidget*>(FPageControl->Widget());
    // Looked up by widget; a sheet whose widget is not a tab changes nothing.
    const int index = tabs->indexOf(Widget());
    if (index >= 0) {
        tabs->setTabText(index, ToQ(GetCaption()));
        tabs->setTabToolTip(index, ToQ(GetCaption()));
    }
}

void TTabSheet::Resize()
{
    // A filling form follows the page's size; FitForm then returns at once for it.
    if (FForm && FFill) FForm->SetBounds(0, 0, ClientWidth(), ClientHeight());
    FitForm();
    TWinControl::Resize();
}

void TTabSheet::FitForm()
{
    if (!FForm || FFill) return;
    // A window keeps its own size on its page as far as the page is high (the dock area
    // widens to the window's controls); on a lower page its controls scroll, and it gets
    // its height back when the page grows again.
    QWidget* form = FForm->Widget();
    // Example: a 300 by 400 form on a page 250 high is set to 300 by 250; when the page grows to
    // 500 it gets 400 back. The wanted size only ever grows.
    FWantedWidth = std::max(FWantedWidth, form->width());
    FWantedHeight = std::max(FWantedHeight, form->height());
    const QSize size(FWantedWidth, std::min(FWantedHeight, ClientHeight()));
    // A page of no size yet leaves the form as it is.
    if (size.width() > 0 && size.height() > 0 && size != form->size()) form->setGeometry(QRect(QPoint(0, 0), size));
}

// Dragging a tab out of the page control floats the window on it.
class TTabDragFilter : public QObject {
public:
    explicit TTabDragFilter(TPageControl* Control) : FControl(Control) {}
    bool eventFilter(QObject*, QEvent* Event) override
    {
        auto* tabs = static_cast<QTabWidget*>(FControl->Widget());
        QTabBar* bar = tabs->tabBar();
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(Event);
            // A press beside every tab gives -1 from tabAt, as a press of another button does.
            FIndex = e->button() == Qt::LeftButton ? bar->tabAt(e->position().toPoint()) : -1;
            return false;
        }
        case QEvent::MouseMove: {
            if (FIndex < 0) return false;
            auto* e = static_cast<QMouseEvent*>(Event);
            const QPoint global = e->globalPosition().toPoint();
            if (!DraggedOut(tabs, tabs->rect(), global)) return false;
            const int index = FIndex;
            FIndex = -1;
            // The page list may change between press and move, so the index is checked. The move
            // is eaten once the pointer is out, whether or not a form undocks.
            if (index < FControl->PageCount())
                if (TForm* form = FControl->Pages(index)->DockedForm()) {
                    if (form->DragKind == dkDock) form->DragUndock(global.x(), global.y());
                }
            return true;
        }
        case QEvent::MouseButtonRelease:
            FIndex = -1;
            return false;
        default:
            return false;
        }
    }

private:
    TPageControl* FControl;
    int FIndex = -1;
};

struct TPageControl::TImpl {
    std::unique_ptr<TTabDragFilter> DragFilter;
};

TPageControl::TPageControl(TComponent* Owner) : TWinControl(Owner), FImpl(std::make_unique<TImpl>())
{
    auto* tabs = new QTabWidget();
    tabs->resize(200, 200);
    // Every tab shows its whole caption, so that no two tabs read alike: tabs longer
    // together than the bar scroll with the bar's buttons, the tab in front always in view.
    tabs->setElideMode(Qt::ElideNone);
    tabs->setUsesScrollButtons(true);
    QObject::connect(tabs, &QTabWidget::currentChanged, [this](int) {
        if (OnChange) OnChange(this);
    });
    SetWidget(tabs);
    FImpl->DragFilter = std::make_unique<TTabDragFilter>(this);
    tabs->tabBar()->installEventFilter(FImpl->DragFilter.get());
    RegisterDockSite(this);
}

TPageControl::~TPageControl()
{
    UnregisterDockSite(this);
    // The filter is taken off before Impl, which owns it, is freed.
    if (Widget()) static_cast<QTabWidget*>(Widget())->tabBar()->removeEventFilter(FImpl->DragFilter.get());
    // Docked windows float again rather than go down with their pages.
    for (TTabSheet* page : std::vector<TTabSheet*>(FPages))
        if (page->FForm) UndockClient(page->FForm);
    // Pages with no docked form go with the components.
    DestroyComponents();
}

QWidget* TPageControl::ClientWidget() const { return Widget(); }

void TPageControl::AddSheet(TTabSheet* Sheet)
{
    FPages.push_back(Sheet);
    auto* tabs = static_cast<QTabWidget*>(Widget());
    const int index = tabs->addTab(Sheet->Widget(), ToQ(Sheet->GetCaption()));
    tabs->setTabToolTip(index, ToQ(Sheet->GetCaption()));
}

void TPageControl::RemoveSheet(TTabSheet* Sheet)
{
    auto it = std::find(FPages.begin(), FPages.end(), Sheet);
    if (it == FPages.end()) return;
    FPages.erase(it);
    auto* tabs = static_cast<QTabWidget*>(Widget());
    if (tabs && Sheet->Widget()) {
        const int index = tabs->indexOf(Sheet->Widget());
        if (index >= 0) tabs->removeTab(index);
    }
}

TTabSheet* TPageControl::GetActivePage() const
{
    const int index = GetActivePageIndex();
    // -1 from GetActivePageIndex, for no current page, gives null here.
    return index >= 0 && index < PageCount() ? FPages[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* Page)
{
    if (Page) SetActivePageIndex(Page->PageIndex());
}

int TPageControl::GetActivePageIndex() const
{
    auto* tabs = static_cast<QTabWidget*>(Widget());
    QWidget* current = tabs->currentWidget();
    for (size_t i = 0; i < FPages.size(); ++i)
        if (FPages[i]->Widget() == current) return static_cast<int>(i);
    return -1;
}

void TPageControl::SetActivePageIndex(int Index)
{
    if (Index < 0 || Index >= PageCount()) return;
    // Changing the current widget fires currentChanged and so OnChange.
    static_cast<QTabWidget*>(Widget())->setCurrentWidget(FPages[static_cast<size_t>(Index)]->Widget());
}

void TPageControl::SetTabPosition(TTabPosition Value)
{
    FTabPosition = Value;
    // TTabPosition values index this table directly, in the order top, bottom, left, right.
    static const QTabWidget::TabPosition positions[] = {QTabWidget::North, QTabWidget::South, QTabWidget::West,
                                                        QTabWidget::East};
    static_cast<QTabWidget*>(Widget())->setTabPosition(positions[Value]);
}

int TPageControl::TabsExtent() const
{
    const auto* tabs = static_cast<const QTabWidget*>(Widget());
    const QTabWidget::TabPosition side = tabs->tabPosition();
    const QSize bar = tabs->tabBar()->sizeHint();
    // Example: with a frame width of 2 the frame is 8; tabs on the West with a bar hint 60 wide
    // give 68, tabs on the North give 8.
    const int frame = 2 * tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    return (side == QTabWidget::East || side == QTabWidget::West ? bar.width() : 0) + frame;
}

bool TPageControl::AcceptsDrag(TForm* Client)
{
    if (!DockSite) return false;
    return OnAcceptDrag ? OnAcceptDrag(Client) : true;
}

bool TPageControl::DockClient(TForm* Client, bool FillPage)
{
    if (!Client || !DockSite) return false;
    // One new sheet per form, owned by the page control; the form's size is read before TakeIn
    // moves it onto the sheet.
    auto* sheet = new TTabSheet(this, this);
    sheet->SetCaption(Client->GetCaption());
    sheet->FForm = Client;
    sheet->FFill = FillPage;
    sheet->EndLoading();
    QWidget* form = Client->Widget();
    const QSize size = form->size();
    TakeIn(Client, sheet->Widget());
    if (FillPage) {
        form->setGeometry(0, 0, sheet->ClientWidth(), sheet->ClientHeight());
    } else {
        form->setGeometry(0, 0, size.width(), size.height());
        sheet->FWantedWidth = size.width();
        sheet->FWantedHeight = size.height();
        sheet->FitForm();
    }
    form->setVisible(Client->GetVisible());
    // The newly docked form's page becomes the active page.
    SetActivePage(sheet);
    if (OnDockChanged) OnDockChanged(this);
    return true;
}

void TPageControl::ClientResized(TForm* Client)
{
    for (TTabSheet* sheet : FPages)
        if (sheet->FForm == Client) sheet->FitForm();
    // Notifies even when no sheet here holds the form.
    if (OnDockChanged) OnDockChanged(this);
}

void TPageControl::ClientCaptionChanged(TForm* Client)
{
    for (TTabSheet* sheet : FPages) {
        if (sheet->FForm != Client) continue;
        sheet->SetCaption(Client->GetCaption());
        if (OnDockChanged) OnDockChanged(this);
        return;
    }
}

void TPageControl::ReleaseForm(TTabSheet* Sheet)
{
    TForm* client = Sheet->FForm;
    // Cleared before LetGo so the sheet no longer claims the form, and its destructor does not
    // release it again.
    Sheet->FForm = nullptr;
    LetGo(client);
}

void TPageControl::UndockClient(TForm* Client)
{
    for (TTabSheet* sheet : FPages) {
        if (sheet->FForm != Client) continue;
        ReleaseForm(sheet);
        // Deleting the sheet removes it from FPages and its tab, so the loop must return right
        // after.
        delete sheet;
        if (OnDockChanged) OnDockChanged(this);
        return;
    }
}
