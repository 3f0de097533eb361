#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QGuiApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "platform/ui/Application.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TextFit.h"
#include <QAction>

namespace {

std::vector<TForm*>& AllForms()
{
    static std::vector<TForm*> forms;
    return forms;
}
std::vector<TForm*>& CreatedForms()
{
    static std::vector<TForm*> forms;
    return forms;
}
TForm* TheMainForm = nullptr;

// What the window manager draws around a window of each border style, whatever kind of
// window carries it. A sizeable frame is the platform's own.
Qt::WindowFlags Decorations(TFormBorderStyle Style)
{
    const Qt::WindowFlags titled = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    switch (Style) {
    case bsNone:
        return Qt::FramelessWindowHint;
    case bsSingle:
        return titled | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    case bsSizeable:
        return {};
    case bsDialog:
        return titled | Qt::WindowSystemMenuHint;
    case bsToolWindow:
    case bsSizeToolWin:
        return titled;
    }
    return {};
}

// The flags of the frame a child window gets in the main window's area. The area's own
// frame (for a sizeable window) is spelled out: a frame asked for none of its buttons adds
// them all itself, and would then never match the flags asked for, so that each look at
// the frame would set them again (re-parenting the frame with everything in it).
Qt::WindowFlags ChildFrameFlags(TFormBorderStyle Style)
{
    const Qt::WindowFlags decorations = Decorations(Style);
    if (decorations) return Qt::SubWindow | decorations;
    return Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
           Qt::WindowCloseButtonHint;
}

// Dialogs and tool windows are kinds of their own to the window manager (tool windows
// get the narrow title and stay off the task bar).
Qt::WindowFlags WindowKind(TFormBorderStyle Style)
{
    if (Style == bsDialog) return Qt::Dialog;
    if (Style == bsToolWindow || Style == bsSizeToolWin) return Qt::Tool;
    return Qt::Window;
}

// New flags hide a widget: one that was shown is shown again.
void ReplaceFlags(QWidget* Widget, Qt::WindowFlags Flags)
{
    if (Widget->windowFlags() == Flags) return;
    const bool shown = !Widget->isHidden();
    Widget->setWindowFlags(Flags);
    if (shown) Widget->show();
}

// A fixed size is what tells the window manager (and the child-window area) that the
// operator cannot resize the window.
void HoldSize(QWidget* Widget, bool Fixed)
{
    if (Fixed) {
        Widget->setFixedSize(Widget->size());
    } else {
        Widget->setMinimumSize(0, 0);
        Widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

}  // namespace

// The top-level widget of a form: its frame's close button asks the form.
class TFormWidget : public QWidget {
public:
    explicit TFormWidget(TForm* Form) : FForm(Form) {}

protected:
    void changeEvent(QEvent* Event) override
    {
        QWidget::changeEvent(Event);
        if (Event->type() == QEvent::ActivationChange) FForm->ActivationChanged(isActiveWindow());
        // Inside a child frame the frame tells of the window's state: the frame passes its
        // states on to the form's widget on the way, with the maximised state cleared for a
        // moment while it takes the area's size, which is no return to the normal state.
        if (Event->type() == QEvent::WindowStateChange && isWindow())
            FForm->WindowStateChanged(static_cast<QWindowStateChangeEvent*>(Event)->oldState() &
                                      (Qt::WindowMinimized | Qt::WindowMaximized));
    }
    // Inside a child frame the frame tells of its own moves. The form's widget follows the
    // frame's size also while the frame takes the area's size maximised, when the frame
    // reads as normal for a moment: that size is no normal place.
    void moveEvent(QMoveEvent* Event) override
    {
        QWidget::moveEvent(Event);
        if (isVisible() && isWindow()) FForm->KeepNormalBounds();
    }
    void resizeEvent(QResizeEvent* Event) override
    {
        QWidget::resizeEvent(Event);
        if (isVisible() && isWindow()) FForm->KeepNormalBounds();
    }
    void closeEvent(QCloseEvent* Event) override
    {
        bool accept = true;
        FForm->CloseRequested(accept);
        if (accept)
            Event->accept();
        else
            Event->ignore();
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        const int key = Event->key();
        const bool dialogKey = Event->modifiers() == Qt::NoModifier || Event->modifiers() == Qt::KeypadModifier;
        if (dialogKey && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
            FForm->DialogKey(key == Qt::Key_Escape))
            Event->accept();
        else
            QWidget::keyPressEvent(Event);
    }

private:
    TForm* FForm;
};

// The frame of a child window inside the main window's area.
class TChildFrame : public QMdiSubWindow {
public:
    explicit TChildFrame(TForm* Form) : FForm(Form) { setAttribute(Qt::WA_DeleteOnClose, false); }

protected:
    void closeEvent(QCloseEvent* Event) override
    {
        bool accept = true;
        FForm->CloseRequested(accept);
        Event->ignore();  // the form decides: hide, minimise or free
        (void)accept;
    }
    void changeEvent(QEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override
    {
        QMdiSubWindow::moveEvent(Event);
        if (isVisible()) FForm->KeepNormalBounds();
    }
    void resizeEvent(QResizeEvent* Event) override;

private:
    TForm* FForm;
};

struct TForm::TImpl {
    // The controls' container, inside a scroller that shows as much of it as the window
    // has room for.
    QScrollArea* Scroller = nullptr;
    QWidget* Client = nullptr;
    QPointer<QMenuBar> MenuBar;
    QPointer<QMdiArea> MdiArea;
    QPointer<QMdiSubWindow> ChildFrame;
    TControl* ActiveControl = nullptr;
    bool Shown = false;
    bool Visible = false;
    bool MovingByCode = false;
    QPoint CodePosition{-1000000, -1000000};  // where code last put the window
    bool Dragging = false;                    // the operator is moving the window
    std::unique_ptr<QTimer> DropTimer;
    TRect Normal;  // the bounds the window last had floating in its normal state
    bool HaveNormal = false;
    bool PlacementRestored = false;
    bool Restoring = false;  // going back to the normal state
    QSize FloatingSize;      // the size before the form was last docked
    QSize HeldSize;          // the frame's size code gave a window the operator cannot resize
    // The row kept in sight, the top it has in the controls' container, and the strip
    // that holds it while the window is too short for it.
    std::vector<TControl*> Kept;
    int KeptTop = 0;
    QWidget* KeptStrip = nullptr;
    bool KeptInStrip = false;
    // Lines of the window's own text along its bottom edge.
    QWidget* LineStrip = nullptr;
};

// The margin above and below the kept row in its strip.
constexpr int KeptRowMargin = 4;

// How long a dragged window must rest before it counts as dropped.
constexpr int DockDropDelayMs = 300;

// The main window's child area as the other windows' placement reads it.
struct TFormAccess {
    static QWidget* Frame(const TForm* Form) { return Form->FrameWidget(); }
    // Where the main window's child area lies on the screen (between its menu and tool
    // bars, its status bar and its dock area); before the main window shows, where it will
    // lie once the main window opens over the work area under its title bar. None without
    // a main window that has such an area.
    static std::optional<QRect> MainChildArea(const TForm* Asking, const QRect& WorkArea, QWidget* Frame)
    {
        TForm* main = MainForm();
        if (!main || main == Asking || !main->FImpl->MdiArea) return std::nullopt;
        QWidget* mainWidget = main->Widget();
        QMdiArea* area = main->FImpl->MdiArea;
        if (mainWidget->isVisible()) return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
        const QPoint offset = area->mapTo(mainWidget, QPoint(0, 0));
        const int right = mainWidget->width() - offset.x() - area->width();
        const int bottom = mainWidget->height() - offset.y() - area->height();
        const int titleBar = Frame->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        return WorkArea.adjusted(offset.x(), offset.y() + titleBar, -right, -bottom);
    }

    // A child window that has shown and lies in its normal state, brought back within the
    // child area it is in.
    static void KeepChildInArea(QMdiSubWindow* Frame)
    {
        auto* form = dynamic_cast<TForm*>(TControl::FromWidget(Frame->widget()));
        if (!form || !form->FImpl->Shown || (Frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            return;
        form->KeepInWorkArea();
    }
};

// The main window's child area. It narrows when the dock area beside it shows or widens
// and shortens with the main window: the child windows in it keep their title bars, with
// their buttons, within it rather than under the dock area or past an edge. They are
// fitted once the area has its size: a dock area fitting one page after another as the
// windows dock at the start passes through sizes no window is to be squeezed into.
class TChildArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

    // Fits every child window once the events of the moment are handled (the area's own
    // arrangement of the minimised ones among them).
    void QueueFit()
    {
        if (FFitQueued) return;
        FFitQueued = true;
        QTimer::singleShot(0, this, [this] {
            FFitQueued = false;
            for (QMdiSubWindow* frame : subWindowList()) TFormAccess::KeepChildInArea(frame);
            PlaceMinimised();
        });
    }

    // The minimised child windows lie along the area's bottom, row above row, each where
    // no window of its own covers it: the windows of their own lie above the child area,
    // and a title under them could never be clicked. Nor does a title lie under the child
    // window kept in the corner (the status window), which the operator may have in front.
    void PlaceMinimised()
    {
        QWidget* view = viewport();
        const QRect area = view->rect();
        std::vector<QRect> taken;
        for (TForm* other : AllForms()) {
            QWidget* frame = TFormAccess::Frame(other);
            if (other == MainForm() || !frame || !frame->isVisible() || frame->isMinimized()) continue;
            if (frame->isWindow()) {
                const QRect outer = frame->frameGeometry();
                taken.emplace_back(view->mapFromGlobal(outer.topLeft()), outer.size());
            } else if (other->Position == poCorner && frame->parentWidget() == view) {
                taken.push_back(frame->geometry());
            }
        }
        for (QMdiSubWindow* frame : subWindowList()) {
            if (!frame->isVisible() || !frame->isMinimized()) continue;
            const QSize size = frame->size();
            std::optional<QPoint> free;
            for (int y = area.bottom() + 1 - size.height(); y >= area.top() && !free; y -= size.height()) {
                std::vector<int> lefts{area.left()};
                for (const QRect& r : taken) lefts.push_back(r.right() + 1);
                std::sort(lefts.begin(), lefts.end());
                for (int x : lefts) {
                    const QRect place(QPoint(x, y), size);
                    if (x < area.left() || place.right() > area.right()) continue;
                    if (std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(place); })) {
                        free = place.topLeft();
                        break;
                    }
                }
            }
            if (free && frame->pos() != *free) frame->move(*free);
            taken.push_back(frame->geometry());
        }
    }

protected:
    void resizeEvent(QResizeEvent* Event) override
    {
        QMdiArea::resizeEvent(Event);
        QueueFit();
    }

private:
    bool FFitQueued = false;
};

void TChildFrame::changeEvent(QEvent* Event)
{
    QMdiSubWindow::changeEvent(Event);
    if (Event->type() != QEvent::WindowStateChange) return;
    FForm->WindowStateChanged(static_cast<QWindowStateChangeEvent*>(Event)->oldState() &
                              (Qt::WindowMinimized | Qt::WindowMaximized));
    // The area lays its minimised windows out its own way: they are placed clear of the
    // windows above it once it has.
    if (auto* area = dynamic_cast<TChildArea*>(mdiArea())) area->QueueFit();
}

void TChildFrame::resizeEvent(QResizeEvent* Event)
{
    QMdiSubWindow::resizeEvent(Event);
    if (!isVisible()) return;
    FForm->KeepNormalBounds();
    // A window that grew past the child area (its controls made room for a longer text)
    // is fitted back into it, as when the area itself shrinks.
    const bool grew =
        Event->size().width() > Event->oldSize().width() || Event->size().height() > Event->oldSize().height();
    QWidget* parent = parentWidget();
    if (grew && parent && !QRect(QPoint(0, 0), parent->size()).contains(geometry()))
        if (auto* area = dynamic_cast<TChildArea*>(mdiArea())) area->QueueFit();
}

namespace {

// The cascade slot the next window that opens where the platform puts it starts from:
// each slot a title bar further down and to the right than the one before.
int NextCascadeSlot = 0;

int CoveredArea(const QRect& Place, const std::vector<QRect>& Windows)
{
    int covered = 0;
    for (const QRect& window : Windows) {
        const QRect common = Place & window;
        if (!common.isEmpty()) covered += common.width() * common.height();
    }
    return covered;
}

// Where a window of Size opens in Area clear of Windows: the first place, in cascade
// order from the next slot, where the least of it lies under or over them. Besides each
// slot itself, the places at the slot's height right of each of them and against the
// area's right edge are tried.
QPoint FreePlace(const QRect& Area, const QSize& Size, int Step, const std::vector<QRect>& Windows)
{
    int slotCount = 1;
    while (Area.contains(QRect(Area.topLeft() + QPoint(slotCount, slotCount) * Step, Size))) ++slotCount;
    QPoint best = Area.topLeft();
    int bestCovered = -1, bestSlot = 0;
    for (int i = 0; i < slotCount && bestCovered != 0; ++i) {
        const int slot = (NextCascadeSlot + i) % slotCount;
        const QPoint at = Area.topLeft() + QPoint(slot, slot) * Step;
        std::vector<QPoint> tries{at};
        for (const QRect& window : Windows) tries.emplace_back(window.right() + 1, at.y());
        tries.emplace_back(Area.right() + 1 - Size.width(), at.y());
        for (const QPoint& place : tries) {
            if (place != at && !Area.contains(QRect(place, Size))) continue;
            const int covered = CoveredArea(QRect(place, Size), Windows);
            if (bestCovered >= 0 && covered >= bestCovered) continue;
            best = place;
            bestCovered = covered;
            bestSlot = slot;
            if (covered == 0) break;
        }
    }
    NextCascadeSlot = bestSlot + 1;
    return best;
}

}  // namespace

TForm::TForm(TComponent* Owner) : TWinControl(Owner), FImpl(std::make_unique<TImpl>())
{
    auto* widget = new TFormWidget(this);
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    FImpl->Scroller = new QScrollArea(widget);
    FImpl->Scroller->setFrameShape(QFrame::NoFrame);
    FImpl->Scroller->setFocusPolicy(Qt::NoFocus);
    FImpl->Scroller->setWidgetResizable(false);
    FImpl->Client = new QWidget;
    FImpl->Scroller->setWidget(FImpl->Client);
    // The window paints its own background under its controls, as before it scrolled: what
    // waits for its first paint hears of it.
    FImpl->Client->setAutoFillBackground(false);
    FImpl->Scroller->viewport()->setAutoFillBackground(false);
    widget->resize(400, 300);
    SetWidget(widget);
    widget->hide();
    TControl::SetVisible(false);
    AllForms().push_back(this);
}

TForm::~TForm()
{
    FDestroyed = true;
    // The lines go first: what leaves them later finds no window to re-align.
    delete FImpl->LineStrip;
    FImpl->LineStrip = nullptr;
    // A docked window leaves its page before it goes.
    if (FHostDockSite) FHostDockSite->UndockClient(this);
    auto& all = AllForms();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    auto& created = CreatedForms();
    created.erase(std::remove(created.begin(), created.end(), this), created.end());
    if (TheMainForm == this) TheMainForm = nullptr;
    if (FImpl->ChildFrame) {
        QMdiSubWindow* frame = FImpl->ChildFrame;
        frame->setWidget(nullptr);
        Widget()->setParent(nullptr);
        delete frame;
    }
}

QWidget* TForm::ClientWidget() const { return FImpl->Client; }

QWidget* TForm::FrameWidget() const
{
    if (FImpl->ChildFrame) return FImpl->ChildFrame.data();
    return Widget();
}

void TForm::ApplyCaption()
{
    if (QWidget* w = Widget()) w->setWindowTitle(ToQ(GetCaption()));
    if (FImpl->ChildFrame) FImpl->ChildFrame->setWindowTitle(ToQ(GetCaption()));
    // A docked window's page is titled with its caption.
    if (FHostDockSite) FHostDockSite->ClientCaptionChanged(this);
}

namespace {

QSize ContentNeed(TWinControl* Parent);

// The outer size a control aligned to an edge of its container needs: what its own
// controls need inside it, with its frame. A control without controls of its own follows
// whatever room it gets.
QSize AlignedNeed(TControl* Control)
{
    if (auto* pages = dynamic_cast<TPageControl*>(Control)) {
        QSize need;
        for (int i = 0; i < pages->PageCount(); ++i) need = need.expandedTo(ContentNeed(pages->Pages(i)));
        if (need.isEmpty()) return {};
        const auto* tabs = static_cast<const QTabWidget*>(pages->Widget());
        const int frame = 2 * tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
        const QSize bar = tabs->tabBar()->sizeHint();
        const bool across = tabs->tabPosition() == QTabWidget::East || tabs->tabPosition() == QTabWidget::West;
        return need + QSize(frame + (across ? bar.width() : 0), frame + (across ? 0 : bar.height()));
    }
    auto* container = dynamic_cast<TWinControl*>(Control);
    if (!container || container->ControlCount() == 0) return {};
    const QSize need = ContentNeed(container);
    if (need.isEmpty()) return {};
    return need + QSize(std::max(0, Control->GetWidth() - container->ClientWidth()),
                        std::max(0, Control->GetHeight() - container->ClientHeight()));
}

// The room the controls of Parent need inside it: the far edges of the controls placed by
// their bounds and, beside the strips of the controls aligned to its edges, what those
// aligned controls hold. A docked window is no control of its page.
QSize ContentNeed(TWinControl* Parent)
{
    int width = 0, height = 0, strips = 0, stripsAcross = 0;
    QSize aligned;
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* control = Parent->Controls(i);
        if (!control->GetVisible() || dynamic_cast<TForm*>(control)) continue;
        // A row kept in sight in its strip lies outside the scrolled container.
        if (control->Widget() && control->Widget()->parentWidget() != Parent->ClientWidget()) continue;
        switch (control->GetAlign()) {
        case alNone:
            width = std::max(width, control->GetLeft() + control->GetWidth());
            height = std::max(height, control->GetTop() + control->GetHeight());
            continue;
        case alTop:
        case alBottom:
            strips += control->GetHeight();
            break;
        case alLeft:
        case alRight:
            stripsAcross += control->GetWidth();
            break;
        default:
            break;
        }
        aligned = aligned.expandedTo(AlignedNeed(control));
    }
    if (aligned.width() > 0) width = std::max(width, stripsAcross + aligned.width());
    if (aligned.height() > 0) height = std::max(height, strips + aligned.height());
    return {width, height};
}

// The size of a form's controls' container in Room, shown by Scroller: the room, or as much
// as the controls need where they need more (the scroller then scrolls).
QSize ClientSizeFor(TForm* Form, QScrollArea* Scroller, const QSize& Room)
{
    // The main window's own controls are bars and areas that follow its size.
    if (Form == MainForm() || Form->Loading()) return Room;
    const QSize need = ContentNeed(Form);
    // A scroll bar along one edge takes room from the other direction.
    const int bar = Scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Scroller);
    bool across = need.width() > Room.width(), down = need.height() > Room.height();
    if (across && !down) down = need.height() > Room.height() - bar;
    if (down && !across) across = need.width() > Room.width() - bar;
    const QSize seen(std::max(0, Room.width() - (down ? bar : 0)), std::max(0, Room.height() - (across ? bar : 0)));
    return seen.expandedTo(need);
}

}  // namespace

TRect TForm::AlignArea() const
{
    QWidget* w = Widget();
    if (!w) return TRect{};
    int top = 0;
    if (FImpl->MenuBar) {
        const int h = FImpl->MenuBar->sizeHint().height();
        FImpl->MenuBar->setGeometry(0, 0, w->width(), h);
        top = h;
    }
    QSize room(w->width(), std::max(0, w->height() - top));
    // The lines of the window's text take the bottom edge.
    if (QWidget* lines = FImpl->LineStrip; lines && lines->isVisibleTo(w)) {
        // Long lines wrap: their height follows the window's width.
        const int need = lines->hasHeightForWidth() ? lines->heightForWidth(w->width()) : lines->sizeHint().height();
        const int height = std::min(need, room.height());
        room.setHeight(room.height() - height);
        lines->setGeometry(0, top + room.height(), w->width(), height);
    }
    // The kept row goes to its strip when the controls with the row at its place need more
    // height than the window has.
    const bool strip = !FImpl->Kept.empty() && !Loading() && KeptRowNeed().height() > room.height();
    const_cast<TForm*>(this)->PlaceKeptRow(strip);
    if (strip) {
        const int stripHeight = KeptRowHeight() + 2 * KeptRowMargin;
        room.setHeight(std::max(0, room.height() - stripHeight));
        FImpl->KeptStrip->setGeometry(0, top + room.height(), w->width(), stripHeight);
    }
    FImpl->Scroller->setGeometry(0, top, room.width(), room.height());
    const QSize client = ClientSizeFor(const_cast<TForm*>(this), FImpl->Scroller, room);
    FImpl->Client->resize(client);
    return TRect{0, 0, client.width(), client.height()};
}

void TForm::KeepInSight(const std::vector<TControl*>& Row)
{
    PlaceKeptRow(false);
    FImpl->Kept.clear();
    int top = -1;
    for (TControl* control : Row) {
        if (!control || control->GetParent() != this) continue;
        FImpl->Kept.push_back(control);
        top = top < 0 ? control->GetTop() : std::min(top, control->GetTop());
    }
    FImpl->KeptTop = std::max(0, top);
    if (!FImpl->KeptStrip && !FImpl->Kept.empty()) {
        FImpl->KeptStrip = new QWidget(Widget());
        FImpl->KeptStrip->hide();
    }
    AlignControls();
}

bool TForm::KeptRowInStrip() const { return FImpl->KeptInStrip; }

QWidget* TForm::LineStrip()
{
    if (!FImpl->LineStrip) {
        FImpl->LineStrip = new QWidget(Widget());
        FImpl->LineStrip->setObjectName(LineStripName);
        auto* lines = new QVBoxLayout(FImpl->LineStrip);
        lines->setContentsMargins(2, 2, 2, 2);
        lines->setSpacing(2);
        FImpl->LineStrip->hide();
    }
    return FImpl->LineStrip;
}

void TForm::LinesChanged()
{
    QWidget* lines = FImpl->LineStrip;
    if (!lines) return;
    bool shown = false;
    for (QWidget* line : lines->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) shown = shown || !line->isHidden();
    lines->setVisible(shown);
    AlignControls();
    // A line that changed its text keeps the strip's size: the lines are laid out anew.
    lines->layout()->invalidate();
    lines->layout()->activate();
}

TSize TForm::RoomSize() const
{
    QWidget* w = Widget();
    if (!w) return TSize{};
    const int menu = FImpl->MenuBar ? FImpl->MenuBar->sizeHint().height() : 0;
    return TSize{w->width(), std::max(0, w->height() - menu)};
}

int TForm::KeptRowHeight() const
{
    const int base = FImpl->KeptInStrip ? KeptRowMargin : FImpl->KeptTop;
    int bottom = 0;
    for (TControl* control : FImpl->Kept) bottom = std::max(bottom, control->GetTop() - base + control->GetHeight());
    return bottom;
}

QSize TForm::KeptRowNeed() const
{
    QSize need = ContentNeed(const_cast<TForm*>(this));
    int right = 0;
    for (TControl* control : FImpl->Kept) right = std::max(right, control->GetLeft() + control->GetWidth());
    return need.expandedTo(QSize(right, FImpl->KeptTop + KeptRowHeight() + KeptRowMargin));
}

void TForm::PlaceKeptRow(bool InStrip)
{
    if (FImpl->Kept.empty() || InStrip == FImpl->KeptInStrip) {
        if (FImpl->KeptStrip) FImpl->KeptStrip->setVisible(InStrip && !FImpl->Kept.empty());
        return;
    }
    FImpl->KeptInStrip = InStrip;
    QWidget* to = InStrip ? FImpl->KeptStrip : FImpl->Client;
    // Moved in their stacking order, back to front, so the button in front stays in front.
    std::vector<TControl*> row = FImpl->Kept;
    QWidget* from = row.front()->Widget()->parentWidget();
    const QObjectList order = from ? from->children() : QObjectList();
    std::stable_sort(row.begin(), row.end(), [&order](TControl* A, TControl* B) {
        return order.indexOf(A->Widget()) < order.indexOf(B->Widget());
    });
    for (TControl* control : row) {
        QWidget* widget = control->Widget();
        // The row keeps its lefts and sizes; only its height on the window changes.
        const int offset = widget->y() - (InStrip ? FImpl->KeptTop : KeptRowMargin);
        const QRect at(widget->x(), InStrip ? KeptRowMargin + offset : FImpl->KeptTop + offset, widget->width(),
                       widget->height());
        widget->setParent(to);
        widget->setGeometry(at);
        widget->setVisible(control->GetVisible());
    }
    FImpl->KeptStrip->setVisible(InStrip);
}

void TForm::AlignRemainder(const TRect& Area)
{
    if (FImpl->MdiArea) FImpl->MdiArea->setGeometry(Area.Left, Area.Top, Area.Width(), Area.Height());
}

void TForm::SetMenu(TMainMenu* Menu)
{
    FMenu = Menu;
    if (FImpl->MenuBar) FImpl->MenuBar->setParent(nullptr);
    FImpl->MenuBar = Menu ? PlatformMenuBar(Menu) : nullptr;
    if (FImpl->MenuBar) {
        FImpl->MenuBar->setParent(Widget());
        FImpl->MenuBar->show();
    }
    AlignControls();
}

void TForm::SetBounds(int Left, int Top, int Width, int Height)
{
    // A minimised or maximised window keeps its state: the bounds are its normal place,
    // which it takes when it comes back to its normal state.
    if (QWidget* framed = FramedWidget();
        framed && framed->isVisible() && (framed->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        FImpl->Normal = Bounds(Left, Top, Width, Height);
        FImpl->HaveNormal = true;
        return;
    }
    // Code may size a window the operator cannot.
    if (QWidget* framed = FramedWidget(); framed && !Sizeable()) {
        framed->setFixedSize(std::max(0, Width), std::max(0, Height));
        if (FImpl->ChildFrame) FImpl->HeldSize = framed->size();
    }
    const bool saved = FImpl->MovingByCode;
    FImpl->MovingByCode = true;
    FImpl->CodePosition = QPoint(Left, Top);
    TWinControl::SetBounds(Left, Top, Width, Height);
    FImpl->MovingByCode = saved;
    // A hidden window hears of its moves only when it shows, maybe maximised by then.
    KeepNormalBounds();
}

void TForm::WindowStateChanged(bool WasMinimisedOrMaximised)
{
    QWidget* frame = FramedWidget();
    if (!frame || !WasMinimisedOrMaximised || FImpl->Restoring ||
        (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    // A child frame still leaving its maximised state tells of the state again as it moves;
    // that is this same return.
    FImpl->Restoring = true;
    // Back in its normal state, the window takes the place it last had so: the platform's
    // own memory of it may be older than the placement the window was given since.
    if (FImpl->HaveNormal) {
        const TRect normal = FImpl->Normal;
        SetBounds(normal.Left, normal.Top, normal.Width(), normal.Height());
    }
    // That place may have been kept from a larger screen, or the child area may have
    // shrunk meanwhile: the window comes back within reach, as at its first show.
    KeepInWorkArea();
    FImpl->Restoring = false;
}

void TForm::KeepNormalBounds()
{
    QWidget* frame = FramedWidget();
    // The form's own widget inside a child frame moves with the frame, not on its own.
    if (!frame || (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) return;
    FImpl->Normal = BoundsRect();
    FImpl->HaveNormal = true;
}

void TForm::WndProc(TMessage& Message)
{
    TWinControl::WndProc(Message);
    if (Message.Msg != WM_MOVE || FImpl->MovingByCode || DragKind != dkDock || FHostDockSite || !FImpl->Visible) return;
    QWidget* frame = FrameWidget();
    // The platform reports moves later than they are made: a move to where code put the
    // window is code's own.
    if (!frame || !frame->isWindow() || frame->pos() == FImpl->CodePosition) return;
    if (!FImpl->DropTimer) {
        FImpl->DropTimer = std::make_unique<QTimer>();
        FImpl->DropTimer->setSingleShot(true);
        QObject::connect(FImpl->DropTimer.get(), &QTimer::timeout, [this] { DropOnDockSite(); });
    }
    // The first move of a drag starts it (the dock handlers may show their dock area).
    if (!FImpl->Dragging) {
        FImpl->Dragging = true;
        if (OnStartDock) OnStartDock(this);
    }
    FImpl->DropTimer->start(DockDropDelayMs);
}

void TForm::DropOnDockSite()
{
    if (!FImpl->Dragging) return;
    FImpl->Dragging = false;
    TDockSite* target = nullptr;
    QPoint local;
    if (!FHostDockSite && FImpl->Visible) {
        const QPoint cursor = QCursor::pos();
        TDockSite* site = DockSiteAt(cursor.x(), cursor.y());
        if (site && site->AcceptsDrag(this) && ManualDock(site, false)) {
            target = site;
            local = site->SiteControl()->Widget()->mapFromGlobal(cursor);
        }
    }
    if (OnEndDock) OnEndDock(this, target ? target->SiteControl() : nullptr, local.x(), local.y());
}

void TForm::SetFormStyle(TFormStyle Value)
{
    if (FFormStyle == Value) return;
    FFormStyle = Value;
    if (Value == fsMDIForm && !FImpl->MdiArea) {
        FImpl->MdiArea = new TChildArea(FImpl->Client);
        FImpl->MdiArea->setBackground(QBrush(QColor(171, 171, 171)));
        FImpl->MdiArea->show();
        FImpl->MdiArea->lower();
        AlignControls();
    }
    if (Value == fsMDIChild) HostInMainForm();
    ApplyFrame();
}

void TForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    ApplyFrame();
}

void TForm::SetHostDockSite(TDockSite* Site)
{
    if (Site && !FHostDockSite && Widget()) FImpl->FloatingSize = Widget()->size();
    const bool released = FHostDockSite && !Site;
    FHostDockSite = Site;
    // A window the operator cannot resize floats again at its own size, whatever size its
    // page gave it.
    if (released && !Sizeable() && FImpl->FloatingSize.isValid()) Widget()->resize(FImpl->FloatingSize);
    ApplyFrame();
    // Its controls may have grown to their texts while it lay on a page, or its page may
    // have been narrower than they need: floating, it holds all of them again. (A hidden
    // window's inside follows its new size only when asked.)
    if (released) {
        AlignControls();
        FitToTexts();
        FitToControls();
    }
}

QWidget* TForm::FramedWidget() const
{
    if (FHostDockSite) return nullptr;
    if (FImpl->ChildFrame) return FImpl->ChildFrame.data();
    return Widget();
}

void TForm::ApplyFrame()
{
    QWidget* widget = Widget();
    if (!widget) return;
    if (FHostDockSite || FImpl->ChildFrame) {
        // The page or the child frame around the form is its frame.
        ReplaceFlags(widget, Qt::Widget);
        HoldSize(widget, false);
    }
    if (FHostDockSite) return;
    if (FImpl->ChildFrame) {
        ReplaceFlags(FImpl->ChildFrame, ChildFrameFlags(FBorderStyle));
        HoldSize(FImpl->ChildFrame, !Sizeable());
        return;
    }
    Qt::WindowFlags flags = WindowKind(FBorderStyle) | Decorations(FBorderStyle);
    if (FFormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    ReplaceFlags(widget, flags);
    HoldSize(widget, !Sizeable());
}

void TForm::HostInMainForm()
{
    TForm* main = MainForm();
    if (!main || main == this || !main->FImpl->MdiArea || FImpl->ChildFrame) return;
    const bool visible = FImpl->Visible;
    auto* frame = new TChildFrame(this);
    const QSize size = Widget()->size();
    // The frame joins the area and takes its flags while still empty: each of those steps
    // re-parents the frame with everything inside it, so the form's controls move in
    // (taking on the area's font and colours) once, at the end.
    main->FImpl->MdiArea->addSubWindow(frame);
    ReplaceFlags(frame, ChildFrameFlags(FBorderStyle));
    frame->setWidget(Widget());
    frame->resize(size + QSize(8, 30));
    FImpl->ChildFrame = frame;
    frame->setWindowTitle(ToQ(GetCaption()));
    ApplyFrame();
    Widget()->show();
    frame->setVisible(visible);
}

TWindowState TForm::GetWindowState() const
{
    QWidget* frame = FrameWidget();
    if (!frame) return wsNormal;
    if (frame->isMinimized()) return wsMinimized;
    if (frame->isMaximized()) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState Value)
{
    QWidget* frame = FrameWidget();
    if (!frame) return;
    Qt::WindowStates states = frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (Value == wsMinimized) states |= Qt::WindowMinimized;
    if (Value == wsMaximized) states |= Qt::WindowMaximized;
    frame->setWindowState(states);
}

bool TForm::GetVisible() const { return FImpl->Visible; }

void TForm::SetVisible(bool Value)
{
    if (Value == FImpl->Visible && (!Value || (FrameWidget() && FrameWidget()->isVisible()))) return;
    if (Value) {
        // Listeners (placement) hear of the show before the window appears.
        Perform(WM_SHOWWINDOW, 1, FImpl->Shown ? 0 : 1);
        const bool first = !FImpl->Shown && FHostDockSite == nullptr;
        FitToTexts();
        if (first) FitToControls();
        if (first) PlaceAtFirstShow();
        if (first) KeepInWorkArea();
        FImpl->Shown = true;
        FImpl->Visible = true;
        DoShow();
        TControl::SetVisible(true);
        if (FImpl->ChildFrame) {
            FImpl->ChildFrame->show();
            Widget()->show();
        }
        // Once shown, the frame around it is known: it fits too. Where it was put while
        // hidden is its normal place.
        if (first) KeepInWorkArea();
        KeepNormalBounds();
    } else {
        FImpl->Visible = false;
        TControl::SetVisible(false);
        if (FImpl->ChildFrame) FImpl->ChildFrame->hide();
        Perform(WM_SHOWWINDOW, 0, 0);
        DoHide();
    }
}

void TForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TForm::BringBack()
{
    if (GetWindowState() == wsMinimized) SetWindowState(wsNormal);
    Show();
}

void TForm::DoShow()
{
    if (OnShow) OnShow(this);
}

void TForm::DoHide()
{
    if (OnHide) OnHide(this);
}

void TForm::ActivationChanged(bool Active)
{
    if (Active) {
        if (OnActivate) OnActivate(this);
    } else if (OnDeactivate) {
        OnDeactivate(this);
    }
}

void TForm::CloseRequested(bool& Accept)
{
    Accept = false;
    Close();
    Accept = !FImpl->Visible;
}

namespace {

// The first visible, enabled button of the form marked as its default (or cancel) button.
TButton* MarkedButton(TWinControl* Parent, bool Cancel)
{
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* control = Parent->Controls(i);
        if (!control->GetVisible() || !control->GetEnabled()) continue;
        if (auto* button = dynamic_cast<TButton*>(control))
            if (Cancel ? button->Cancel : button->Default) return button;
        if (auto* inner = dynamic_cast<TWinControl*>(control))
            if (TButton* found = MarkedButton(inner, Cancel)) return found;
    }
    return nullptr;
}

}  // namespace

bool TForm::DialogKey(bool Cancel)
{
    TControl* target = Cancel ? CancelControl : DefaultControl;
    if (!target) target = MarkedButton(this, Cancel);
    if (target && target->GetVisible() && target->GetEnabled()) {
        target->Click();
        return true;
    }
    if (Cancel && FModal) {
        ModalResult = mrCancel;
        return true;
    }
    return false;
}

void TForm::Close()
{
    if (FModal) {
        ModalResult = mrCancel;
        return;
    }
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) return;
    TCloseAction action = FFormStyle == fsMDIChild ? caMinimize : caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (this == MainForm()) {
        Hide();
        if (Application) Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Hide();
        Release();
        break;
    default:
        break;
    }
}

int TForm::ShowModal()
{
    ModalResult = mrNone;
    FModal = true;
    if (QWidget* frame = FrameWidget()) frame->setWindowModality(Qt::ApplicationModal);
    Show();
    QPointer<QWidget> guard(Widget());
    // Sleeps until an event arrives (window messages of other threads arrive as events
    // too); whatever sets the result or hides the form runs from one of them.
    while (guard && ModalResult == mrNone && FImpl->Visible)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    FModal = false;
    if (guard) {
        Hide();
        if (QWidget* frame = FrameWidget()) frame->setWindowModality(Qt::NonModal);
    }
    if (ModalResult == mrNone) ModalResult = mrCancel;
    return ModalResult;
}

int TForm::MDIChildCount() const
{
    return FImpl->MdiArea ? static_cast<int>(FImpl->MdiArea->subWindowList().size()) : 0;
}

TForm* TForm::MDIChildren(int Index) const
{
    if (!FImpl->MdiArea) return nullptr;
    const auto list = FImpl->MdiArea->subWindowList();
    if (Index < 0 || Index >= list.size()) return nullptr;
    return dynamic_cast<TForm*>(TControl::FromWidget(list.at(Index)->widget()));
}

TForm* TForm::ActiveMDIChild() const
{
    if (!FImpl->MdiArea) return nullptr;
    QMdiSubWindow* active = FImpl->MdiArea->activeSubWindow();
    if (!active) active = FImpl->MdiArea->currentSubWindow();
    if (!active || !active->isVisible()) return nullptr;
    return dynamic_cast<TForm*>(TControl::FromWidget(active->widget()));
}

namespace {

// Grows the containers placed in Parent until their controls fit, innermost first, and
// gives how far Parent's own controls reach.
void GrowContainers(TWinControl* Parent, int& Right, int& Bottom)
{
    constexpr int Margin = 4;
    Right = Bottom = 0;
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* control = Parent->Controls(i);
        if (!control->GetVisible() || control->GetAlign() != alNone) continue;
        auto* inner = dynamic_cast<TWinControl*>(control);
        if (inner && inner->ControlCount() > 0 && !dynamic_cast<TForm*>(control)) {
            int right = 0, bottom = 0;
            GrowContainers(inner, right, bottom);
            const int wider = std::max(0, right - inner->GetWidth()), longer = std::max(0, bottom - inner->GetHeight());
            if (wider > 0 || longer > 0)
                inner->SetBounds(inner->GetLeft(), inner->GetTop(), inner->GetWidth() + wider,
                                 inner->GetHeight() + longer);
        }
        Right = std::max(Right, control->GetLeft() + control->GetWidth() + Margin);
        Bottom = std::max(Bottom, control->GetTop() + control->GetHeight() + Margin);
    }
}

}  // namespace

void TForm::FitToTexts()
{
    if (this == MainForm()) return;
    // The texts are fitted with the kept row at its place among the others; the row goes
    // back to its strip as the controls are aligned below when the window is too short.
    PlaceKeptRow(false);
    const int wider = FitToText(this);
    if (wider > 0) GrowBy(wider, 0);
    // Controls moved and grown inside: the scroller follows what they need now.
    AlignControls();
    // A window filling its dock page keeps the page's width: the dock area follows what
    // its controls need now.
    if (FHostDockSite) FHostDockSite->ClientResized(this);
    // A window that grew past the room it is given comes back within it, and scrolls.
    if (wider > 0 && FImpl->Shown && FImpl->Visible && !FHostDockSite && GetWindowState() == wsNormal) KeepInWorkArea();
}

void TForm::FitToControls()
{
    if (this == MainForm()) return;
    int right = 0, bottom = 0;
    GrowContainers(this, right, bottom);
    // The kept row counts at its place in the window, also while it lies in its strip.
    if (FImpl->KeptInStrip) bottom = std::max(bottom, FImpl->KeptTop + KeptRowHeight() + KeptRowMargin);
    // Against the room the window shows, not the container the scroller may have widened.
    const int menu = FImpl->MenuBar ? FImpl->MenuBar->sizeHint().height() : 0;
    const int wider = std::max(0, right - Widget()->width()),
              longer = std::max(0, bottom - (Widget()->height() - menu));
    if (wider > 0 || longer > 0) GrowBy(wider, longer);
    AlignControls();
}

void TForm::GrowBy(int Wider, int Longer)
{
    QWidget* framed = FramedWidget();
    if (framed && framed->isVisible() && (framed->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) return;
    SetBounds(GetLeft(), GetTop(), GetWidth() + Wider, GetHeight() + Longer);
}

void TForm::KeepInWorkArea()
{
    QWidget* frame = FrameWidget();
    TForm* main = MainForm();
    if (!frame || this == main) return;
    QRect area;
    if (FImpl->ChildFrame) {
        QWidget* parent = FImpl->ChildFrame->parentWidget();
        if (!parent) return;
        area = QRect(QPoint(0, 0), parent->size());
    } else {
        QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
        // The main window's menu and tool bars stay uncovered: its child area's top.
        if (const auto childArea = TFormAccess::MainChildArea(this, area, frame))
            area.setTop(std::max(area.top(), childArea->top()));
    }
    if (area.width() <= 0 || area.height() <= 0) return;
    // The window with its frame must fit; the size set is the inside of the frame.
    QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    // A window the window manager has not framed yet shows no frame. The frame it gets goes
    // where the window was put, its inside one title bar lower: room for that is kept, or
    // the window ends past the work area's bottom.
    if (outer == inner && frame->isWindow() && !(frame->windowFlags() & Qt::FramelessWindowHint))
        outer.setBottom(inner.bottom() + frame->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    int w = std::min(outer.width(), area.width()), h = std::min(outer.height(), area.height());
    // A child window the operator cannot resize takes the size code gave it as far as the
    // area allows (its controls scroll in a smaller one), and gets it back when the area
    // widens again.
    const bool held = FImpl->ChildFrame && !Sizeable();
    if (held) {
        if (!FImpl->HeldSize.isValid()) FImpl->HeldSize = outer.size();
        w = std::min(FImpl->HeldSize.width(), area.width());
        h = std::min(FImpl->HeldSize.height(), area.height());
    }
    const int left = w > area.width() ? area.left() + area.width() - w
                                      : std::clamp(outer.x(), area.left(), area.left() + area.width() - w);
    const int top = h > area.height() ? area.top() : std::clamp(outer.y(), area.top(), area.top() + area.height() - h);
    if (left == outer.x() && top == outer.y() && w == outer.width() && h == outer.height()) return;
    if (held) FImpl->ChildFrame->setFixedSize(w, h);
    if (FImpl->ChildFrame)
        FImpl->ChildFrame->setGeometry(left, top, w, h);
    else
        SetBounds(left, top, w - (outer.width() - inner.width()), h - (outer.height() - inner.height()));
}

void TForm::PlaceAtFirstShow()
{
    QWidget* frame = FrameWidget();
    if (!frame) return;
    if (Position == poScreenCenter && !FImpl->ChildFrame) {
        const int w = GetWidth(), h = GetHeight();
        SetBounds((Screen->Width() - w) / 2, (Screen->Height() - h) / 2, w, h);
        return;
    }
    // A place restored from the settings stays.
    if ((Position != poDefault && Position != poCorner) || FImpl->PlacementRestored || this == MainForm()) return;
    // Worked out on the screen, a child window's too: the windows of their own cover the
    // main window's child area from above.
    QRect area;
    QWidget* parent = FImpl->ChildFrame ? FImpl->ChildFrame->parentWidget() : nullptr;
    if (parent) {
        area = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else {
        QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
        if (const auto childArea = TFormAccess::MainChildArea(this, area, frame)) area &= *childArea;
    }
    if (area.width() <= 0 || area.height() <= 0) return;
    // A window of its own not yet framed gets its title bar above the place it is put.
    QSize size = frame->frameGeometry().size();
    if (!parent && frame->frameGeometry() == frame->geometry())
        size.rheight() += frame->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QPoint at;
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    if (Position == poCorner) {
        at = QPoint(area.left(), area.top() + std::max(0, area.height() - size.height()));
    } else if (parent) {
        // The windows of their own stay above the main window's child windows: a child
        // window opens clear of them where it can, and clear of a child window kept in the
        // corner, which it would hide.
        std::vector<QRect> above;
        for (TForm* other : AllForms()) {
            QWidget* otherFrame = other->FrameWidget();
            if (other == this || other == MainForm() || !other->GetVisible() || !otherFrame) continue;
            if (otherFrame->isWindow())
                above.push_back(otherFrame->frameGeometry());
            else if (other->Position == poCorner && otherFrame->isVisible() && !otherFrame->isMinimized())
                above.emplace_back(otherFrame->mapToGlobal(QPoint(0, 0)), otherFrame->size());
        }
        at = FreePlace(area, size, step, above);
    } else {
        // Windows of their own cascade, each title in sight; a window kept in the corner
        // and the main window's child windows (the graphs of a run) stay uncovered where
        // there is room beside them.
        std::vector<QRect> uncovered;
        for (TForm* other : AllForms()) {
            QWidget* otherFrame = other->FrameWidget();
            if (other == this || !other->GetVisible() || !otherFrame) continue;
            if (other->Position == poCorner && otherFrame->isWindow())
                uncovered.push_back(otherFrame->frameGeometry());
            else if (other->FImpl->ChildFrame && otherFrame->isVisible() && !otherFrame->isMinimized())
                uncovered.emplace_back(otherFrame->mapToGlobal(QPoint(0, 0)), otherFrame->size());
        }
        at = FreePlace(area, size, step, uncovered);
    }
    if (parent)
        FImpl->ChildFrame->move(parent->mapFromGlobal(at));
    else
        SetBounds(at.x(), at.y(), GetWidth(), GetHeight());
}

void TForm::Cascade()
{
    if (!FImpl->MdiArea) return;
    // Each window keeps its size; each next one sits one title bar lower and to the right.
    const int step = FImpl->MdiArea->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    int offset = 0;
    for (QMdiSubWindow* w : FImpl->MdiArea->subWindowList(QMdiArea::StackingOrder)) {
        if (!w->isVisible() || w->isMinimized()) continue;
        if (w->isMaximized()) w->showNormal();
        w->move(offset, offset);
        w->raise();
        offset += step;
    }
}

void TForm::Tile()
{
    if (!FImpl->MdiArea) return;
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : FImpl->MdiArea->subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
    if (windows.empty()) return;
    const QRect area = FImpl->MdiArea->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[static_cast<size_t>(i)]->showNormal();
        if (TileMode == tbHorizontal) {
            // One above the other, each the full width.
            const int h = area.height() / n;
            windows[static_cast<size_t>(i)]->setGeometry(0, i * h, area.width(), h);
        } else {
            const int w = area.width() / n;
            windows[static_cast<size_t>(i)]->setGeometry(i * w, 0, w, area.height());
        }
    }
}

void TForm::ArrangeIcons()
{
    // Along the bottom, clear of the windows above the area.
    if (auto* area = dynamic_cast<TChildArea*>(FImpl->MdiArea.data())) area->PlaceMinimised();
}

TControl* TForm::ActiveControl() const
{
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (w == Widget()) break;
        if (TControl* c = TControl::FromWidget(w)) return c;
    }
    return FImpl->ActiveControl;
}

void TForm::SetActiveControl(TControl* Control)
{
    FImpl->ActiveControl = Control;
    if (Control) Control->SetFocus();
}

bool TForm::ManualDock(TDockSite* Site, bool FillPage)
{
    if (!Site) return false;
    if (FHostDockSite == Site) return true;
    if (FHostDockSite) FHostDockSite->UndockClient(this);
    return Site->DockClient(this, FillPage);
}

void TForm::ManualFloat(int Left, int Top)
{
    if (FHostDockSite) FHostDockSite->UndockClient(this);
    SetBounds(Left, Top, GetWidth(), GetHeight());
    if (FImpl->Visible) {
        Widget()->show();
        BringToFront();
    }
    // A window let go near a screen edge (or docked since before it was ever shown) would
    // otherwise float partly out of reach.
    KeepInWorkArea();
}

bool TForm::DragDock(TDockSite* Site, int X, int Y)
{
    if (DragKind != dkDock || !Site) return false;
    if (OnStartDock) OnStartDock(this);
    const bool accepted = Site->AcceptsDrag(this) && ManualDock(Site, false);
    if (OnEndDock) OnEndDock(this, accepted ? Site->SiteControl() : nullptr, X, Y);
    return accepted;
}

void TForm::DragUndock(int ScreenX, int ScreenY)
{
    if (!FHostDockSite) return;
    bool allow = true;
    if (OnUnDock) OnUnDock(FHostDockSite->SiteControl(), this, nullptr, allow);
    if (!allow) return;
    if (OnStartDock) OnStartDock(this);
    ManualFloat(ScreenX, ScreenY);
    if (OnEndDock) OnEndDock(this, nullptr, ScreenX, ScreenY);
}

TRect TForm::NormalBounds() const
{
    QWidget* frame = FrameWidget();
    if (!frame) return TRect{};
    if (!FHostDockSite && GetWindowState() == wsNormal) return BoundsRect();
    if (FImpl->HaveNormal) return FImpl->Normal;
    if (!frame->isWindow()) return BoundsRect();
    // Positions count from the outer frame, as SetBounds places them.
    const QRect r = frame->normalGeometry();
    const QPoint frameOffset = frame->pos() - frame->geometry().topLeft();
    if (!r.isValid() || r.isEmpty()) return BoundsRect();
    return Bounds(r.left() + frameOffset.x(), r.top() + frameOffset.y(), r.width(), r.height());
}

void TForm::SetNormalBounds(const TRect& Bounds)
{
    FImpl->PlacementRestored = true;
    SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
}

void TForm::DoCreate()
{
    if (OnCreate) OnCreate(this);
    // A window docked and shown by its create handler was fitted to its texts before the
    // handler wrote its values into its fields.
    if (FHostDockSite && GetVisible()) FitToTexts();
}

void TForm::DoDestroy()
{
    if (FDestroyed) return;
    // The field in focus is left now, while the window is whole, and no field of it takes
    // the focus as its controls go: their exit handlers belong to a window that lives.
    if (QWidget* focus = QApplication::focusWidget(); focus && Widget()->isAncestorOf(focus)) focus->clearFocus();
    Widget()->setEnabled(false);
    FDestroyed = true;
    Perform(WM_DESTROY);
    if (OnDestroy) OnDestroy(this);
}

void TForm::Release()
{
    QPointer<QWidget> guard(Widget());
    TForm* form = this;
    QTimer::singleShot(0, [guard, form] {
        if (guard) FreeForm(form);
    });
}

void RegisterCreatedForm(TForm* Form)
{
    CreatedForms().push_back(Form);
    if (!TheMainForm) TheMainForm = Form;
}

TForm* MainForm() { return TheMainForm; }
void SetMainForm(TForm* Form) { TheMainForm = Form; }

void FreeForm(TForm* Form)
{
    if (!Form) return;
    Form->DoDestroy();
    delete Form;
}

void DestroyForms()
{
    while (!CreatedForms().empty()) {
        TForm* last = CreatedForms().back();
        CreatedForms().pop_back();
        FreeForm(last);
    }
}

TForm* NewestCreatedForm() { return CreatedForms().empty() ? nullptr : CreatedForms().back(); }

void DestroyFormsNewerThan(const TForm* Form)
{
    while (!CreatedForms().empty() && CreatedForms().back() != Form) {
        TForm* last = CreatedForms().back();
        CreatedForms().pop_back();
        FreeForm(last);
    }
}

namespace {
TScreen TheScreen;
}
TScreen* Screen = &TheScreen;

int TScreen::Width() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

int TScreen::FormCount() const { return static_cast<int>(AllForms().size()); }
TForm* TScreen::Forms(int Index) const { return AllForms().at(static_cast<size_t>(Index)); }

TForm* TScreen::ActiveForm() const
{
    QWidget* active = QApplication::activeWindow();
    return active ? dynamic_cast<TForm*>(TControl::FromWidget(active)) : nullptr;
}

// ---------------------------------------------------------------------------------------
// The window list: the child windows follow the menu's own items, the active one checked,
// then the windows of their own.

void TForm::SetWindowMenu(TMenuItem* Item)
{
    FWindowMenu = Item;
    if (!Item) return;
    TForm* form = this;
    Item->BeforePopup = [form, Item] {
        QMenu* menu = Item->PlatformMenu();
        for (QAction* action : menu->actions())
            if (action->property("zelWindowList").toBool()) {
                menu->removeAction(action);
                action->deleteLater();
            }
        int number = 1;
        TForm* active = form->ActiveMDIChild();
        const QList<QMdiSubWindow*> children =
            form->FImpl->MdiArea ? form->FImpl->MdiArea->subWindowList() : QList<QMdiSubWindow*>();
        for (QMdiSubWindow* sub : children) {
            auto* child = dynamic_cast<TForm*>(TControl::FromWidget(sub->widget()));
            if (!child || !child->GetVisible()) continue;
            auto* action = new QAction(QString("&%1 %2").arg(number++).arg(ToQ(child->GetCaption())), menu);
            action->setProperty("zelWindowList", true);
            action->setCheckable(true);
            action->setChecked(child == active);
            QPointer<QMdiSubWindow> target(sub);
            QObject::connect(action, &QAction::triggered, [target, form] {
                if (!target || !form->FImpl->MdiArea) return;
                form->FImpl->MdiArea->setActiveSubWindow(target);
                // A minimised window picked from the list comes back, not only its title.
                if (auto* picked = dynamic_cast<TForm*>(TControl::FromWidget(target->widget()))) picked->BringBack();
            });
            menu->addAction(action);
        }
        // Then the windows of their own, so that every window that floats, minimised or
        // covered, is one pick away.
        for (TForm* other : AllForms()) {
            QWidget* frame = other->FrameWidget();
            if (other == form || !other->GetVisible() || other->Modal() || !other->Floating() || !frame ||
                !frame->isWindow())
                continue;
            auto* action = new QAction(QString("&%1 %2").arg(number++).arg(ToQ(other->GetCaption())), menu);
            action->setProperty("zelWindowList", true);
            action->setCheckable(true);
            action->setChecked(frame->isActiveWindow());
            QPointer<QWidget> target(other->Widget());
            QObject::connect(action, &QAction::triggered, [target, other] {
                if (target) other->BringBack();
            });
            menu->addAction(action);
        }
    };
}

// ---------------------------------------------------------------------------------------
// Dock sites

namespace {
std::vector<TDockSite*>& DockSites()
{
    static std::vector<TDockSite*> sites;
    return sites;
}
}  // namespace

void TDockSite::TakeIn(TForm* Client, QWidget* Container)
{
    Client->Widget()->setParent(Container);
    Client->SetHostDockSite(this);
}

void TDockSite::LetGo(TForm* Client)
{
    QWidget* form = Client->Widget();
    const QPoint global = form->mapToGlobal(QPoint(0, 0));
    form->setParent(nullptr);
    Client->SetHostDockSite(nullptr);
    Client->SetBounds(global.x(), global.y(), form->width(), form->height());
    form->setVisible(Client->GetVisible());
}

void RegisterDockSite(TDockSite* Site) { DockSites().push_back(Site); }

void UnregisterDockSite(TDockSite* Site)
{
    auto& sites = DockSites();
    sites.erase(std::remove(sites.begin(), sites.end(), Site), sites.end());
}

TDockSite* DockSiteAt(int ScreenX, int ScreenY)
{
    for (TDockSite* site : DockSites()) {
        TWinControl* control = site->SiteControl();
        QWidget* w = control ? control->Widget() : nullptr;
        if (!w || !w->isVisible()) continue;
        const QPoint local = w->mapFromGlobal(QPoint(ScreenX, ScreenY));
        if (w->rect().contains(local)) return site;
    }
    return nullptr;
}
