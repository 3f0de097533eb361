/*
 * Builds the traffic monitor window in code and feeds it from a link. ShowTrafficMonitorFor
 * creates the single window, stores it in the exported FShowBuffer and points the link's monitor
 * sink at AddLine. Any thread can queue lines under FMonitorLock and post WM_FLUSHBUFFER; WndProc
 * then calls FlushToMemo on the GUI thread, which moves the batch into the Raw memo and copies
 * matching info lines to the Decoded labels. The destructor and FormDestroy detach the sink and
 * clear FShowBuffer, and ReleaseTrafficMonitorOf frees the window only for its own link.
 */
#include "hwzel/Ushowbuffer.h"

#include "hwzel/CustomComLink.h"
#include "hwzel/LinkTexts.h"
#include "platform/serial/ComPort.h"

extern "C" {
// The exported pointer; FShowBuffer below is a reference to this same variable, so setting either
// name sets both.
__attribute__((visibility("default"))) TFShowBuffer* _FShowBuffer = nullptr;
}
TFShowBuffer*& FShowBuffer = _FShowBuffer;

namespace {
// Layout of the Decoded tab: a caption column at 8, a text column at 48, and one row every 22
// pixels.
constexpr int DecodedLabelLeft = 8;
constexpr int DecodedTextLeft = 48;
constexpr int DecodedLineHeight = 22;
}  // namespace

// A day of a run's traffic at two lines a second, and room for bursts of commands; older
// lines leave the memo.
const int TFShowBuffer::MonitorMaxLines = 200000;

TFShowBuffer::TFShowBuffer(TComponent* Owner) : TForm(Owner)
{
    Name = "FShowBuffer";
    SetCaption("Buffer");
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsSizeToolWin);
    Position = poMainFormCenter;
    SetBounds(0, 0, 520, 420);

    pgcBuffer = new TPageControl(this);
    pgcBuffer->Name = "pgcBuffer";
    pgcBuffer->SetParent(this);
    pgcBuffer->DockSite = false;
    pgcBuffer->SetAlign(alClient);

    tsRawBuffer = new TTabSheet(this, pgcBuffer);
    tsRawBuffer->Name = "tsRawBuffer";
    tsRawBuffer->SetCaption("Raw");

    auto* SendBar = new TPanel(this);
    SendBar->SetParent(tsRawBuffer);
    SendBar->SetBevelOuter(bvNone);
    SendBar->SetBounds(0, 0, 500, 30);
    SendBar->SetAlign(alTop);
    EDSend = new TEdit(this);
    EDSend->Name = "EDSend";
    EDSend->SetParent(SendBar);
    EDSend->SetBounds(4, 4, 400, 22);
    BBSend = new TButton(this);
    BBSend->Name = "BBSend";
    BBSend->SetParent(SendBar);
    BBSend->SetCaption("Send");
    BBSend->SetBounds(410, 3, 80, 24);
    BBSend->OnClick = [this](TObject* Sender) { BBSendClick(Sender); };

    auto* Bottom = new TPanel(this);
    Bottom->SetParent(tsRawBuffer);
    Bottom->SetBevelOuter(bvNone);
    Bottom->SetBounds(0, 0, 500, 30);
    Bottom->SetAlign(alBottom);
    CBShowRecive = new TCheckBox(this);
    CBShowRecive->Name = "CBShowRecive";
    CBShowRecive->SetParent(Bottom);
    CBShowRecive->SetCaption("Show Receive Message");
    CBShowRecive->SetBounds(4, 4, 200, 22);
    CBShowRecive->SetChecked(true);
    // Kept in an atomic mirror because AddLine reads it on the threads that add lines.
    CBShowRecive->OnClick = [this](TObject*) { FShowReceived = CBShowRecive->GetChecked(); };
    BBClear = new TButton(this);
    BBClear->Name = "BBClear";
    BBClear->SetParent(Bottom);
    BBClear->SetCaption("Clear");
    BBClear->SetBounds(410, 3, 80, 24);
    BBClear->OnClick = [this](TObject* Sender) { BBClearClick(Sender); };

    Memo = new TLineView(this);
    Memo->Name = "Memo";
    Memo->SetParent(tsRawBuffer);
    Memo->Font()->SetName("Courier New");
    Memo->SetAlign(alClient);
    Memo->SetMaxLines(MonitorMaxLines);

    tsDecodedI = new TTabSheet(this, pgcBuffer);
    tsDecodedI->Name = "tsDecodedI";
    tsDecodedI->SetCaption("Decoded");
    chkRemoveInfoFromRawData = new TCheckBox(this);
    chkRemoveInfoFromRawData->Name = "chkRemoveInfoFromRawData";
    chkRemoveInfoFromRawData->SetParent(tsDecodedI);
    chkRemoveInfoFromRawData->SetCaption("Remove info from raw data");
    chkRemoveInfoFromRawData->SetBounds(DecodedLabelLeft, 4, 300, 22);
    chkRemoveInfoFromRawData->SetChecked(true);

    const char* Kinds[] = {"INF", "IZT", "DEP", "INR", "CYL", "TDP", "RDP", "IFP"};
    TLabel** Texts[] = {&txtInf, &txtIzt, &txtDep, &txtInr, &txtCyl, &txtTdp, &txtRdp, &txtIFP};
    // Eight rows, each 22 pixels below the last, starting at 32: INR (i = 3) sits at 32 + 66 = 98.
    // The map keys become "IINF", "IIZT" and so on.
    for (int i = 0; i < 8; ++i) {
        *Texts[i] = AddDecodedLine(Kinds[i], 32 + i * DecodedLineHeight);
        // The key is the start of an info body: "I" and the kind.
        FDecodedView[std::string("I") + Kinds[i]] = *Texts[i];
    }
    pgcBuffer->SetActivePage(tsRawBuffer);
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
}

TFShowBuffer::~TFShowBuffer()
{
    // Detach from the link first: a thread may be adding a line at this moment.
    if (FLink) FLink->SetMonitorSink({});
    // Clears the global only while it still names this window.
    if (FShowBuffer == this) FShowBuffer = nullptr;
}

TLabel* TFShowBuffer::AddDecodedLine(const char* Kind, int Top)
{
    auto* Caption = new TLabel(this);
    Caption->SetParent(tsDecodedI);
    Caption->SetCaption(Kind);
    // The caption fills the 40 pixels between the two columns; the text label keeps its fixed
    // 440-pixel width because AutoSize is off.
    Caption->SetBounds(DecodedLabelLeft, Top, DecodedTextLeft - DecodedLabelLeft, 18);
    auto* Text = new TLabel(this);
    Text->Name = std::string("txt") + Kind;
    Text->SetParent(tsDecodedI);
    Text->AutoSize = false;
    Text->SetBounds(DecodedTextLeft, Top, 440, 18);
    return Text;
}

void TFShowBuffer::WndProc(TMessage& Message)
{
    // Every AddLine posts this message, so later messages can find the queue already empty.
    if (Message.Msg == WM_FLUSHBUFFER) {
        FlushToMemo();
        return;
    }
    TForm::WndProc(Message);
}

void TFShowBuffer::DoShow()
{
    // Only the first show places the window; later shows keep its bounds.
    if (!FPlaced) {
        FPlaced = true;
        const TForm* Main = MainForm();
        const int W = GetWidth(), H = GetHeight();
        // A visible main form at left 100 and width 800, with a window 520 wide, gives left 100 +
        // (800 - 520) / 2 = 240; without a visible main form, the screen is used instead.
        if (Main && Main != this && Main->GetVisible())
            SetBounds(Main->GetLeft() + (Main->GetWidth() - W) / 2, Main->GetTop() + (Main->GetHeight() - H) / 2, W, H);
        else
            SetBounds((Screen->Width() - W) / 2, (Screen->Height() - H) / 2, W, H);
    }
    TForm::DoShow();
}

void TFShowBuffer::AddLine(const std::string& Prefix, const std::string& Text)
{
    TResGuard::TGuard Guard(FMonitorLock);
    // While Show Receive Message is off, received lines are dropped before they are queued.
    if (Prefix == LinkTexts::ReceivedPrefix && !FShowReceived) return;
    FPendingLines.push_back(Prefix + Text);
    PostMessage(Handle(), WM_FLUSHBUFFER, 0, 0);
}

void TFShowBuffer::FlushToMemo()
{
    std::vector<std::string> Lines;
    {
        TResGuard::TGuard Guard(FMonitorLock);
        // Empty when an earlier message has already flushed the lines.
        if (FPendingLines.empty()) return;
        Lines.swap(FPendingLines);
    }
    // The lines are taken out under the lock and shown after it, so the threads that
    // add lines never wait for the controls.
    const bool RemoveInfo = chkRemoveInfoFromRawData->GetChecked();
    std::vector<std::string> Shown;
    Shown.reserve(Lines.size());
    for (const std::string& Line : Lines) {
        bool IsInfo = false;
        for (const auto& [Key, Text] : FDecodedView) {
            // A key matches anywhere in the line, and each matching key's label gets the line, so
            // one line can update several labels.
            if (Line.find(Key) == std::string::npos) continue;
            IsInfo = true;
            std::string Shown = Line;
            const std::size_t At = Shown.find(LinkTexts::ReceivedPrefix);
            // The label shows the line without the received prefix; sizeof minus one is the
            // prefix's length without its zero byte.
            if (At != std::string::npos) Shown.erase(At, sizeof LinkTexts::ReceivedPrefix - 1);
            Text->SetCaption(Shown);
        }
        // With Remove info checked, an info line shows only in its label, not in the Raw memo.
        if (!(IsInfo && RemoveInfo)) Shown.push_back(Line);
    }
    // One append for the whole batch: the memo is touched once per flush.
    Memo->AppendLines(Shown);
}

void TFShowBuffer::BBSendClick(TObject*)
{
    if (!FPort || !FPort->Connected()) return;
    const std::string Text = EDSend->GetText();
    // Exactly as typed: no framing, checksum or zero byte is added.
    FPort->Write(Text.data(), static_cast<int>(Text.size()));
    // The sent text goes straight into the memo rather than through AddLine, so neither the
    // receive filter nor the queue applies to it.
    Memo->Append("Send:" + Text);
}

void TFShowBuffer::BBClearClick(TObject*) { Memo->Clear(); }

void TFShowBuffer::FormDestroy(TObject*)
{
    // Later lines are no longer given to a window.
    if (FLink) FLink->SetMonitorSink({});
    if (FShowBuffer == this) FShowBuffer = nullptr;
}

void ShowTrafficMonitorFor(TCustomComLink* Link)
{
    // Only the first call creates the window; later calls, for this link or another, show the
    // existing one, which stays attached to the link it was made for.
    if (!FShowBuffer) {
        auto* Window = new TFShowBuffer(nullptr);
        Window->EndLoading();
        Window->DoCreate();
        Window->SetPort(Link->Port());
        Window->SetLink(Link);
        FShowBuffer = Window;
        // The sink holds the raw window pointer, so it must be detached before the window goes
        // away, as the destructor and FormDestroy do.
        Link->SetMonitorSink(
            [Window](const std::string& Prefix, const std::string& Text) { Window->AddLine(Prefix, Text); });
    }
    FShowBuffer->Show();
}

void ReleaseTrafficMonitorOf(TCustomComLink* Link)
{
    // A call for any other link leaves the window in place.
    if (FShowBuffer && FShowBuffer->Link() == Link) FreeForm(FShowBuffer);
}
