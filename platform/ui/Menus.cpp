/*
 * Converts short cuts between key codes with modifier bits and texts such as "Ctrl+Shift+F5", and
 * builds actions, action lists, menu items and a main menu on the platform's action and menu
 * widgets. Every action list enters a process-wide list, and the first one installs an application
 * event filter that offers each key press to the lists owned by the forms around the focused
 * widget, so a matching action runs before the widget sees the key. Menu items mirror an action
 * through a change listener and push their state to a platform action; items form a tree whose
 * root may put its children on a menu bar.
 */
#include "platform/ui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <cctype>

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Forms.h"

// ---------------------------------------------------------------------------------------
// Short cuts

namespace {

struct TKeyName {
    WORD Key;
    const char* Name;
};
const TKeyName KeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

std::string KeyName(WORD Key)
{
    // Letters and digits are named by their own code, so 'A' gives "A"; F keys count from VK_F1,
    // so VK_F1 + 4 gives "F5". A key neither here nor in the table gets an empty name.
    if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return std::string(1, static_cast<char>(Key));
    if (Key >= VK_F1 && Key <= VK_F12) return "F" + std::to_string(Key - VK_F1 + 1);
    for (const TKeyName& k : KeyNames)
        if (k.Key == Key) return k.Name;
    return {};
}

WORD KeyFromName(const std::string& Name)
{
    // One character matches without regard to case: "a" gives the code of 'A'.
    if (Name.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(Name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<WORD>(c);
    }
    // "F" followed only by digits names F1 to F12; "F0" or "F13" falls through to the table and
    // finds nothing.
    if (Name.size() >= 2 && (Name[0] == 'F' || Name[0] == 'f')) {
        const std::string digits = Name.substr(1);
        if (std::all_of(digits.begin(), digits.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            const int n = std::stoi(digits);
            if (n >= 1 && n <= 12) return static_cast<WORD>(VK_F1 + n - 1);
        }
    }
    for (const TKeyName& k : KeyNames)
        if (SameName(k.Name, Name)) return k.Key;
    // 0 means no key, which TextToShortCut turns into no short cut.
    return 0;
}

// Shared by every action list: each constructor adds itself and each destructor removes itself.
std::vector<TActionList*>& ActionLists()
{
    static std::vector<TActionList*> lists;
    return lists;
}

// Sees every key press of the program first: a short cut of the focused form (or of
// the main window around a child window) runs its action before any control sees the key.
class TShortCutFilter : public QObject {
public:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        // Only key presses sent to widgets are looked at; returning false lets the event go on as
        // usual.
        if (Event->type() != QEvent::KeyPress || !Object->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(Event);
        const WORD vk = VirtualKeyFromPlatform(key->key());
        // A modifier pressed alone makes no short cut.
        if (vk == 0 || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return false;
        const TShortCut sc = ShortCut(vk, ShiftFromModifiers(key->modifiers(), 0));
        // Walks from the widget that got the key up through its parents, trying each enclosing
        // form in turn, innermost first.
        for (QWidget* w = static_cast<QWidget*>(Object); w; w = w->parentWidget()) {
            auto* form = dynamic_cast<TForm*>(TControl::FromWidget(w));
            if (!form) continue;
            // Loops over a copy, since a running action may create or destroy action lists and so
            // change the shared list.
            for (TActionList* list : std::vector<TActionList*>(ActionLists()))
                if (list->GetOwner() == form && list->IsShortCut(sc)) {
                    // Accepting and returning true stops the key here; IsShortCut only returns
                    // true when an action actually ran, so otherwise the control still gets the
                    // key.
                    key->accept();
                    return true;
                }
        }
        return false;
    }
};

void InstallShortCutFilter()
{
    // Installed once and parented to the application object; with no application yet nothing is
    // installed and a later action list tries again.
    static TShortCutFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new TShortCutFilter();
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace

TShortCut ShortCut(WORD Key, TShiftState Shift)
{
    // The key takes the low byte and each modifier its own bit: ShortCut('S', ssCtrl) gives 'S' |
    // scCtrl.
    TShortCut sc = Key & 0xFF;
    if (Shift & ssShift) sc |= scShift;
    if (Shift & ssCtrl) sc |= scCtrl;
    if (Shift & ssAlt) sc |= scAlt;
    return sc;
}

TShortCut TextToShortCut(const std::string& Text)
{
    TShortCut mods = 0;
    std::string rest = Text;
    // Peels one "Mod+" prefix per pass: "Ctrl+Shift+F5" adds scCtrl, then scShift, and leaves
    // "F5". Any other prefix, such as "Win+A", gives 0.
    for (;;) {
        const size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        const std::string mod = rest.substr(0, plus);
        if (SameName(mod, "Ctrl"))
            mods |= scCtrl;
        else if (SameName(mod, "Shift"))
            mods |= scShift;
        else if (SameName(mod, "Alt"))
            mods |= scAlt;
        else
            return 0;
        rest = rest.substr(plus + 1);
    }
    const WORD key = KeyFromName(rest);
    // A key name that is not recognised makes the whole text give 0, whatever its modifiers.
    return key ? static_cast<TShortCut>(mods | key) : 0;
}

std::string ShortCutToText(TShortCut ShortCut)
{
    // Modifiers are always written in the order Shift, Ctrl, Alt, so a text parsed from
    // "Ctrl+Shift+F5" comes back as "Shift+Ctrl+F5".
    const std::string name = KeyName(ShortCut & 0xFF);
    if (name.empty()) return {};
    std::string text;
    if (ShortCut & scShift) text += "Shift+";
    if (ShortCut & scCtrl) text += "Ctrl+";
    if (ShortCut & scAlt) text += "Alt+";
    return text + name;
}

// ---------------------------------------------------------------------------------------
// TAction

TAction::TAction(TComponent* Owner) : TComponent(Owner) {}
TAction::~TAction() = default;

void TAction::Changed(TChange What)
{
    // Calls over a copy, so a listener that removes itself or another during the call does not
    // disturb the loop.
    for (const auto& listener : std::vector<std::pair<TClientId, std::function<void(TChange)>>>(FListeners))
        listener.second(What);
}

void TAction::SetCaption(const std::string& Value)
{
    // Each setter stops on an equal value, so listeners only hear real changes.
    if (FCaption == Value) return;
    FCaption = Value;
    Changed(TChange::Caption);
}

void TAction::SetHint(const std::string& Value)
{
    if (FHint == Value) return;
    FHint = Value;
    Changed(TChange::Hint);
}

void TAction::SetShortCut(TShortCut Value)
{
    if (FShortCut == Value) return;
    FShortCut = Value;
    Changed(TChange::ShortCut);
}

void TAction::SetEnabled(bool Value)
{
    if (FEnabled == Value) return;
    FEnabled = Value;
    Changed(TChange::Enabled);
}

void TAction::SetVisible(bool Value)
{
    if (FVisible == Value) return;
    FVisible = Value;
    Changed(TChange::Visible);
}

void TAction::SetChecked(bool Value)
{
    if (FChecked == Value) return;
    FChecked = Value;
    Changed(TChange::Checked);
}

bool TAction::Execute()
{
    // A disabled action or one with no handler reports false, which IsShortCut passes back so the
    // key press goes on to the control.
    if (!FEnabled || !OnExecute) return false;
    OnExecute(this);
    return true;
}

TAction::TClientId TAction::AddChangeListener(std::function<void(TChange)> Listener)
{
    // Ids only count up and are never reused, so removing by id removes just that one listener.
    const TClientId id = FNextId++;
    FListeners.emplace_back(id, std::move(Listener));
    return id;
}

void TAction::RemoveChangeListener(TClientId Id)
{
    FListeners.erase(
        std::remove_if(FListeners.begin(), FListeners.end(), [Id](const auto& l) { return l.first == Id; }),
        FListeners.end());
}

// ---------------------------------------------------------------------------------------
// TActionList

TActionList::TActionList(TComponent* Owner) : TComponent(Owner)
{
    InstallShortCutFilter();
    ActionLists().push_back(this);
}

TActionList::~TActionList()
{
    auto& lists = ActionLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void TActionList::Add(TAction* Action)
{
    if (!Action) return;
    FActions.push_back(Action);
    // Asks to hear when the action is destroyed, so Notification can drop it from FActions.
    FreeNotification(Action);
}

TAction* TActionList::AddAction(const std::string& Name, const std::string& Category, const std::string& Caption,
                                TShortCut ShortCut)
{
    // The action is owned by the list's owner when there is one, so it lives as long as the form
    // rather than only the list.
    auto* action = new TAction(GetOwner() ? GetOwner() : this);
    action->Name = Name;
    action->Category = Category;
    action->SetCaption(Caption);
    action->SetShortCut(ShortCut);
    Add(action);
    return action;
}

bool TActionList::IsShortCut(TShortCut ShortCut)
{
    if (ShortCut == 0) return false;
    for (TAction* action : FActions)
        if (action->GetShortCut() == ShortCut && action->GetVisible() && action->GetEnabled()) return action->Execute();
    return false;
}

void TActionList::Notification(TComponent* Component, TOperation Operation)
{
    if (Operation == opRemove) FActions.erase(std::remove(FActions.begin(), FActions.end(), Component), FActions.end());
}

// ---------------------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* Owner) : TComponent(Owner), FPlatformAction(new QAction())
{
    // Platform triggers go through Click, so the enabled check and the OnClick-before-action order
    // hold for menu clicks too.
    QObject::connect(FPlatformAction, &QAction::triggered, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    if (FAction) FAction->RemoveChangeListener(FListener);
    // Children are only cut loose, not destroyed, so none of them later reaches back into this
    // item.
    for (TMenuItem* item : FItems) item->FParentItem = nullptr;
    if (FParentItem) {
        auto& items = FParentItem->FItems;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
    delete FPlatformAction;
    delete FMenu;
}

QMenu* TMenuItem::PlatformMenu()
{
    // The submenu is made only when first needed; attaching it to the item's platform action makes
    // the item open it, and BeforePopup runs each time before it shows.
    if (!FMenu) {
        FMenu = new QMenu();
        FMenu->setTitle(ToQ(FCaption));
        QObject::connect(FMenu, &QMenu::aboutToShow, [this] {
            if (BeforePopup) BeforePopup();
        });
        FPlatformAction->setMenu(FMenu);
    }
    return FMenu;
}

void TMenuItem::UpdatePlatform()
{
    QString text = ToQ(FCaption);
    // The short cut is only shown after a tab, not bound to the platform action; the key itself
    // reaches the action through the event filter.
    if (FShortCut) text += "\t" + ToQ(ShortCutToText(FShortCut));
    FPlatformAction->setSeparator(IsLine());
    // A line's "-" is its mark, not a text to show beside it.
    FPlatformAction->setText(IsLine() ? QString() : text);
    if (FMenu) FMenu->setTitle(ToQ(FCaption));
    FPlatformAction->setEnabled(FEnabled);
    FPlatformAction->setVisible(FVisible);
    // Only a checked item is checkable, so an unchecked item shows no check mark place at all.
    FPlatformAction->setCheckable(FChecked);
    FPlatformAction->setChecked(FChecked);
    FPlatformAction->setToolTip(ToQ(FHint));
}

void TMenuItem::SetCaption(const std::string& Value) { Update(FCaption, Value); }

void TMenuItem::SetEnabled(bool Value) { Update(FEnabled, Value); }

void TMenuItem::SetVisible(bool Value) { Update(FVisible, Value); }

void TMenuItem::SetChecked(bool Value) { Update(FChecked, Value); }

void TMenuItem::SetShortCut(TShortCut Value) { Update(FShortCut, Value); }

void TMenuItem::SetAction(TAction* Action)
{
    if (FAction) {
        FAction->RemoveChangeListener(FListener);
        RemoveFreeNotification(FAction);
    }
    FAction = Action;
    if (!FAction) return;
    FreeNotification(FAction);
    // The listener holds this item, so SetAction and the destructor remove it before the item or
    // the link goes.
    FListener = FAction->AddChangeListener([this](TAction::TChange What) { ActionChanged(What); });
    // The caption is copied here because ActionChanged takes it only on a Caption change, not on
    // All.
    FCaption = FAction->GetCaption();
    ActionChanged(TAction::TChange::All);
}

void TMenuItem::ActionChanged(TAction::TChange What)
{
    // Only what changed is taken, so an item hidden on its own stays hidden when the
    // action's hint is translated, and a caption of its own stays until the action's
    // caption changes: a translated action reads the same in the menu and on the tool bar.
    using C = TAction::TChange;
    const bool all = What == C::All;
    if (What == C::Caption) FCaption = FAction->GetCaption();
    if (all || What == C::Enabled) FEnabled = FAction->GetEnabled();
    if (all || What == C::Visible) FVisible = FAction->GetVisible();
    if (all || What == C::Checked) FChecked = FAction->GetChecked();
    if (all || What == C::ShortCut) FShortCut = FAction->GetShortCut();
    if (all || What == C::Hint) FHint = FAction->GetHint();
    UpdatePlatform();
}

void TMenuItem::Notification(TComponent* Component, TOperation Operation)
{
    // Only the pointer is dropped; the action that is going away takes its listeners with it.
    if (Operation == opRemove && Component == FAction) FAction = nullptr;
}

void TMenuItem::Add(TMenuItem* Item)
{
    // Adding an item to its present parent does nothing; from another parent it moves.
    if (!Item || Item->FParentItem == this) return;
    if (Item->FParentItem) Item->FParentItem->Remove(Item);
    Item->FParentItem = this;
    FItems.push_back(Item);
    // The root of a main menu puts its children straight on the bar; any other item puts them in
    // its submenu, which is made on the first child.
    if (HostBar)
        HostBar->addAction(Item->FPlatformAction);
    else
        PlatformMenu()->addAction(Item->FPlatformAction);
}

void TMenuItem::Remove(TMenuItem* Item)
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    Item->FParentItem = nullptr;
    // A parent that never made a submenu has no platform menu to take the action from.
    if (HostBar)
        HostBar->removeAction(Item->FPlatformAction);
    else if (FMenu)
        FMenu->removeAction(Item->FPlatformAction);
}

void TMenuItem::Click()
{
    // A disabled item ignores clicks; OnClick, when set, runs instead of the action.
    if (!FEnabled) return;
    if (OnClick)
        OnClick(this);
    else if (FAction)
        FAction->Execute();
}

// ---------------------------------------------------------------------------------------
// TMainMenu

struct TMainMenu::TImpl {
    QPointer<QMenuBar> Bar;  // a form's widget may take it down first
};

TMainMenu::TMainMenu(TComponent* Owner)
    : TComponent(Owner), FItems(new TMenuItem(this)), FImpl(std::make_unique<TImpl>())
{
    FImpl->Bar = new QMenuBar();
    FItems->HostBar = FImpl->Bar;
    FImpl->Bar->setNativeMenuBar(false);
}

TMainMenu::~TMainMenu()
{
    // Deleting the items first lets each one leave the bar while it still exists; a bar already
    // taken down leaves the QPointer null, and deleting null does nothing.
    delete FItems;  // the items leave the bar before it goes
    FItems = nullptr;
    delete FImpl->Bar.data();
}

QMenuBar* TMainMenu::PlatformBar() const { return FImpl->Bar.data(); }
QMenuBar* PlatformMenuBar(TMainMenu* Menu) { return Menu ? Menu->PlatformBar() : nullptr; }

namespace {
// Searches depth first, so a match inside a child's submenu is found before a later sibling of
// that child.
TMenuItem* FindIn(TMenuItem* Item, const std::string& Name)
{
    for (int i = 0; i < Item->Count(); ++i) {
        TMenuItem* child = Item->Items(i);
        if (SameName(child->Name, Name)) return child;
        if (TMenuItem* found = FindIn(child, Name)) return found;
    }
    return nullptr;
}
}  // namespace

TMenuItem* TMainMenu::FindItem(const std::string& Name) const { return FindIn(FItems, Name); }

TMenuItem* NewMenuItem(TComponent* Owner, TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                       TAction* Action)
{
    auto* item = new TMenuItem(Owner);
    item->Name = Name;
    if (Action) item->SetAction(Action);
    // With an action, an empty caption keeps the action's caption; without one the caption is
    // always set.
    if (!Caption.empty() || !Action) item->SetCaption(Caption);
    if (Parent) Parent->Add(item);
    return item;
}
