#include "zel/trough/Udepfb.h"
#include "platform/ui/ControlBuilder.h"

#include <algorithm>

#include "hwzel/hwzel.h"
#include "platform/base/FloatFormat.h"
#include "platform/base/IniFiles.h"
#include "platform/ui/RxSpin.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Rundrives.h"
#include "zel/core/Instrument.h"
#include "zel/core/Livereading.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Windowroles.h"

TFDepFB* FDepFB = nullptr;

namespace {

constexpr int ClientW = 217, ClientH = 310;
constexpr int ColumnWidth = 50, SliderTop = 36, SliderHeight = 180;

KVC::TKvRotateLabel* VerticalCaption(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                                     int Left)
{
    auto* label = MakeControl<KVC::TKvRotateLabel>(Owner, Parent, Name, Caption, Left, SliderTop, 18, SliderHeight);
    label->SetAutoSize(false);
    label->SetEscapement(90);
    label->SetColor(clBtnFace);
    label->SetAlignment(taCenter);
    label->SetLayout(tlCenter);
    label->Font()->SetName("Tahoma");
    return label;
}

KVC::TKvTrackBar* VerticalSlider(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Max, int Ticks)
{
    auto* bar = new KVC::TKvTrackBar(Owner);
    bar->Name = Name;
    bar->SetOrientation(trVertical);
    bar->SetBounds(Left, SliderTop, 30, SliderHeight);
    bar->SetParent(Parent);
    bar->SetMin(0);
    bar->SetMax(Max);
    bar->SetFrequency(Ticks);
    return bar;
}

// The slider's distance from its bottom end as a part of its length: the top of a
// vertical slider (position 0) stands for the largest value.
double Fraction(const KVC::TKvTrackBar* Bar)
{
    return DivideOr(Bar->GetMax() - Bar->GetPosition(), Bar->GetMax() - Bar->GetMin(), 0);
}

std::string Fixed(double Value, int Decimals) { return FloatToStrF(Value, ffFixed, 15, Decimals); }

// A slider's speed goes to the instrument as its word's code, and its text shows the speed
// that code gives. A limit is a closing speed of both barriers together: each runs half.
struct TSliderCode {
    bool Sent = false;
    std::int32_t Code = 0;
    double Shown = 0;
};

TSliderCode SliderCode(std::uint32_t Conversion, double Speed, double Share)
{
    TSliderCode result;
    double speed = 0;
    result.Sent = ConversionSpeedCode(Conversion, Speed * Share, result.Code, speed);
    result.Shown = result.Sent ? speed / Share : Speed;
    return result;
}

constexpr double LimitShare = 0.5;

// The deposition window's limit fields, when that window exists.
IDipperLimitsWindow* DepositionWindow() { return FindRole<IDipperLimitsWindow>(TToolWindowKind::Deposition); }

double DipperMm(int Steps) { return CalibrateParam.dipper.HwToSh(Steps); }

}  // namespace

TFDepFB::TFDepFB(TComponent* Owner) : TToolWindow(Owner, TToolWindowKind::DepositionFB)
{
    Name = "FDepFB";
    SetCaption("Deposition feedback");
    SetBorderStyle(bsSingle);
    SetBounds(0, 0, ClientW, ClientH);

    GBFeedBack = MakeControl<TGroupBox>(this, this, "GBFeedBack", " Feedback ", 4, 4, ClientW - 8, 226);
    struct TColumn {
        KVC::TKvRotateLabel** Caption;
        const char* CaptionName;
        const char* CaptionText;
        TLabel** Text;
        const char* TextName;
        KVC::TKvTrackBar** Bar;
        const char* BarName;
        int Max;
        int Ticks;
    };
    const TColumn columns[] = {
        {&RLSensetivity, "RLSensetivity", "Sensitivity, mN/m", &STSens, "STSens", &TBSensetivityFB, "TBSensetivityFB",
         100, 10},
        {&RLPCoeff, "RLPCoeff", "P coeff (mm/min / mN/m)", &STPCoeff, "STPCoeff", &TBPCoeff, "TBPCoeff", 100, 10},
        {&RLLimitSpeedUp, "RLLimitSpeedUp", "Max barriers speed (mm/min)", &STLimitUp, "STLimitUp", &TBLimitUp,
         "TBLimitUp", 1000, 50},
        {&RLLimitSpeedDown, "RLLimitSpeedDown", "Min barriers speed (mm/min)", &STLimitDown, "STLimitDown",
         &TBLimitDown, "TBLimitDown", 1000, 50},
    };
    int left = 4;
    for (const TColumn& c : columns) {
        *c.Text = MakeControl<TLabel>(this, GBFeedBack, c.TextName, "0000", left, 18, ColumnWidth - 2, 14);
        *c.Caption = VerticalCaption(this, GBFeedBack, c.CaptionName, c.CaptionText, left);
        *c.Bar = VerticalSlider(this, GBFeedBack, c.BarName, left + 18, c.Max, c.Ticks);
        left += ColumnWidth;
    }

    GBDeposition = MakeControl<TGroupBox>(this, this, "GBDeposition", "Deposition", 4, 234, ClientW - 8, ClientH - 238);
    BDipZero = MakeControl<TButton>(this, GBDeposition, "BDipZero", "Zero", 8, 18, 60, 25);
    BDipUp = MakeControl<TButton>(this, GBDeposition, "BDipUp", "Up", 72, 18, 60, 25);
    BDipDown = MakeControl<TButton>(this, GBDeposition, "BDipDown", "Down", 136, 18, 60, 25);
    STDipUpLevel = MakeControl<TLabel>(this, GBDeposition, "STDipUpLevel", "", 72, 48, 60, 14);
    STDipDownLevel = MakeControl<TLabel>(this, GBDeposition, "STDipDownLevel", "", 136, 48, 60, 14);

    TBSensetivityFB->OnChange = [this](TObject* Sender) { TBSensetivityFBChange(Sender); };
    TBSensetivityFB->OnChanged = [this](TObject* Sender) { TBSensetivityFBChanged(Sender); };
    TBLimitUp->OnChange = [this](TObject* Sender) { TBLimitUpChange(Sender); };
    TBLimitUp->OnChanged = [this](TObject* Sender) { TBLimitUpChanged(Sender); };
    TBLimitDown->OnChange = [this](TObject* Sender) { TBLimitDownChange(Sender); };
    TBLimitDown->OnChanged = [this](TObject* Sender) { TBLimitDownChanged(Sender); };
    TBPCoeff->OnChange = [this](TObject* Sender) { TBPCoeffChange(Sender); };
    TBPCoeff->OnChanged = [this](TObject* Sender) { TBPCoeffChanged(Sender); };
    BDipZero->OnClick = [this](TObject* Sender) { BDipZeroClick(Sender); };
    BDipUp->OnClick = [this](TObject* Sender) { BDipUpClick(Sender); };
    BDipDown->OnClick = [this](TObject* Sender) { BDipDownClick(Sender); };

    // A child of the main window's area, except for the layer-by-layer device, where it
    // is a window of its own (and kept hidden).
    if (DeviceType != dtLbl) SetFormStyle(fsMDIChild);
    // The window shows itself once the pattern's creation has restored its placement.
    TNotifyEvent patternCreate = OnCreate;
    OnCreate = [this, patternCreate](TObject* Sender) {
        patternCreate(Sender);
        Show();
    };
}

TFDepFB::~TFDepFB()
{
    if (FDepFB == this) FDepFB = nullptr;
}

// ---------------------------------------------------------------------------------------
// Creation, settings and language

void TFDepFB::PrepareWindow()
{
    // The key steps aim at 0.01 and 0.1 mm/min of the shown limit, and move the bar at
    // least one position.
    const double range = 2 * (GetMaxBarriersSpeed() - GetMinBarriersSpeed());
    for (KVC::TKvTrackBar* bar : {TBLimitUp, TBLimitDown}) bar->SetValueSteps(0, range, 0.01, 0.1);
    const int max = std::max(0, DoubleToInt32(GetMaxBarriersSpeed() * 2 * 10));
    TBPCoeff->SetMax(max);
    TBPCoeff->SetFrequency(max / 10);
}

TIniFile* TFDepFB::SettingsFile()
{
    if (SettingsFileName.empty()) return nullptr;
    if (!FSettingsFile || FSettingsFile->FileName() != SettingsFileName)
        FSettingsFile = std::make_unique<TIniFile>(SettingsFileName);
    return FSettingsFile.get();
}

void TFDepFB::LoadValues()
{
    const TIniFile& ini = *SettingsFile();
    const char* section = Pattern().SettingsSection;
    TBSensetivityFB->SetPosition(TBSensetivityFB->GetMax() - ini.ReadInteger(section, "SensetivityFB", 0));
    TBSensetivityFBChanged(TBSensetivityFB);
    TBLimitDown->SetPosition(ini.ReadInteger(section, "LimitDown", 0));
    TBLimitDownChanged(TBLimitDown);
    TBLimitUp->SetPosition(ini.ReadInteger(section, "LimitUp", 0));
    TBLimitUpChanged(TBLimitUp);
    // Sent at once: a stored level beyond the dipper's travel reads as the default.
    SetDipperUpLimit(THlProvider::StoredValue("DipTopLevel=", ini.ReadInteger(section, "DeposUpLimit", 0), 0));
    SetDipperDownLimit(THlProvider::StoredValue("DipBottomLevel=", ini.ReadInteger(section, "DeposDownLimit", 0), 0));
    // The P coefficient is only shown here; it reaches the instrument at START.
    TBPCoeff->SetPosition(ini.ReadInteger(section, "PCoeff", 0));
    TBPCoeffChange(TBPCoeff);
}

void TFDepFB::SaveValues()
{
    TIniFile& ini = *SettingsFile();
    const char* section = Pattern().SettingsSection;
    ini.WriteInteger(section, "SensetivityFB", Sensitivity());
    ini.WriteInteger(section, "LimitUp", TBLimitUp->GetPosition());
    ini.WriteInteger(section, "LimitDown", TBLimitDown->GetPosition());
    ini.WriteInteger(section, "DeposUpLimit", DipperUpLimit);
    ini.WriteInteger(section, "DeposDownLimit", DipperDownLimit);
    ini.WriteInteger(section, "PCoeff", TBPCoeff->GetPosition());
}

std::vector<TCaptionTarget> TFDepFB::CaptionTargets()
{
    return {CaptionOf(this),           CaptionOf(GBFeedBack),       CaptionOf(RLSensetivity),
            CaptionOf(RLLimitSpeedUp), CaptionOf(RLLimitSpeedDown), CaptionOf(GBDeposition),
            CaptionOf(BDipUp),         CaptionOf(BDipDown),         CaptionOf(RLPCoeff)};
}

// ---------------------------------------------------------------------------------------
// Speeds and values

double TFDepFB::GetMinBarriersSpeed()
{
    return std::max(CalibrateParam.barrier1.GetMinSpeed(), CalibrateParam.barrier2.GetMinSpeed());
}

double TFDepFB::GetMaxBarriersSpeed()
{
    return std::min(CalibrateParam.barrier1.GetMaxSpeed(), CalibrateParam.barrier2.GetMaxSpeed());
}

int TFDepFB::Sensitivity() const { return TBSensetivityFB->GetMax() - TBSensetivityFB->GetPosition(); }

double TFDepFB::SensitivityPressure() const { return Sensitivity() * CalibrateParam.FBSensetivityK; }

double TFDepFB::LimitSpeed(const KVC::TKvTrackBar* Bar)
{
    const double min = GetMinBarriersSpeed();
    return 2 * min + 2 * (GetMaxBarriersSpeed() - min) * Fraction(Bar);
}

void TFDepFB::SendLimit(KVC::TKvTrackBar* Bar, bool Send)
{
    const bool up = Bar == TBLimitUp;
    const TSliderCode limit = SliderCode(up ? hlnConvFBLimitUp : hlnConvFBLimitDown, LimitSpeed(Bar), LimitShare);
    (up ? STLimitUp : STLimitDown)->SetCaption(Fixed(limit.Shown, 2));
    if (!Send || !limit.Sent) return;
    if (up)
        HlProvider.SetFBLimitUp(limit.Code);
    else
        HlProvider.SetFBLimitDown(limit.Code);
    RecordRunChange((up ? RLLimitSpeedUp : RLLimitSpeedDown)->GetCaption(),
                    (up ? STLimitUp : STLimitDown)->GetCaption());
}

void TFDepFB::SendPCoeff(double TopSpeed, bool Send)
{
    const TSliderCode coefficient = SliderCode(hlnConvFBPCoeff, TopSpeed * Fraction(TBPCoeff), 1);
    STPCoeff->SetCaption(Fixed(coefficient.Shown, 1));
    if (!Send || !coefficient.Sent) return;
    HlProvider.SetFBPCoeff(coefficient.Code);
    RecordRunChange(RLPCoeff->GetCaption(), STPCoeff->GetCaption());
}

void TFDepFB::ShowSensitivity()
{
    STSens->SetCaption(Fixed(Sensitivity() * CalibrateParam.FBSensetivityK, AppSettings.ADCDataAccuracy));
}

void TFDepFB::SendFeedbackParameters()
{
    HlProvider.SetFBSensetivity(Sensitivity());
    SendLimit(TBLimitUp, true);
    SendLimit(TBLimitDown, true);
    // A run's start scales the coefficient by the speed both barriers reach.
    SendPCoeff(GetMaxBarriersSpeed(), true);
}

// ---------------------------------------------------------------------------------------
// Sliders

void TFDepFB::TBSensetivityFBChange(TObject*) { ShowSensitivity(); }

void TFDepFB::TBSensetivityFBChanged(TObject*)
{
    ShowSensitivity();
    // The instrument takes the bare slider value.
    HlProvider.SetFBSensetivity(Sensitivity());
    // A run under way takes it as it goes: its saved set tells from when.
    RecordRunChange(RLSensetivity->GetCaption(), STSens->GetCaption());
}

// The upper limit stays above the lower one: a slider moved onto or past the other is put
// back one position beside it (which runs its change again with the corrected position).
void TFDepFB::TBLimitUpChange(TObject*)
{
    if (TBLimitUp->GetPosition() >= TBLimitDown->GetPosition()) {
        TBLimitUp->SetPosition(TBLimitDown->GetPosition() - 1);
        return;
    }
    SendLimit(TBLimitUp, false);
}

void TFDepFB::TBLimitUpChanged(TObject*) { SendLimit(TBLimitUp, true); }

void TFDepFB::TBLimitDownChange(TObject*)
{
    if (TBLimitUp->GetPosition() >= TBLimitDown->GetPosition()) {
        TBLimitDown->SetPosition(TBLimitUp->GetPosition() + 1);
        return;
    }
    SendLimit(TBLimitDown, false);
}

void TFDepFB::TBLimitDownChanged(TObject*) { SendLimit(TBLimitDown, true); }

void TFDepFB::TBPCoeffChange(TObject*) { SendPCoeff(CalibrateParam.barrier1.GetMaxSpeed(), false); }

void TFDepFB::TBPCoeffChanged(TObject*) { SendPCoeff(CalibrateParam.barrier1.GetMaxSpeed(), true); }

// ---------------------------------------------------------------------------------------
// Dipper levels

void TFDepFB::SetDipperUpLimit(int Steps)
{
    DipperUpLimit = Steps;
    HlProvider.SetDipTopLevel(Steps);
    STDipUpLevel->SetCaption(Fixed(DipperMm(Steps), 1));
}

void TFDepFB::SetDipperDownLimit(int Steps)
{
    DipperDownLimit = Steps;
    HlProvider.SetDipBottomLevel(Steps);
    STDipDownLevel->SetCaption(Fixed(DipperMm(Steps), 1));
}

void TFDepFB::ShowLevels()
{
    STDipUpLevel->SetCaption(Fixed(DipperMm(DipperUpLimit), 1));
    STDipDownLevel->SetCaption(Fixed(DipperMm(DipperDownLimit), 1));
    if (auto* deposition = DepositionWindow()) {
        deposition->SetDipperUpLimit(DipperMm(DipperUpLimit));
        deposition->SetDipperDownLimit(DipperMm(DipperDownLimit));
    }
}

void TFDepFB::BDipUpClick(TObject*)
{
    // A deposition under way keeps the levels its strokes and its rows are measured by:
    // the level is refused before either window takes it.
    if (!CheckLiveReading() || !CheckDrivesFree({"DipTopLevel="})) return;
    const int position = static_cast<int>(DeviceState.dipperPos);
    if (auto* deposition = DepositionWindow()) deposition->SetDipperUpLimit(DipperMm(position));
    SetDipperUpLimit(position);
}

void TFDepFB::BDipDownClick(TObject*)
{
    if (!CheckLiveReading() || !CheckDrivesFree({"DipBottomLevel="})) return;
    const int position = static_cast<int>(DeviceState.dipperPos);
    if (auto* deposition = DepositionWindow()) deposition->SetDipperDownLimit(DipperMm(position));
    SetDipperDownLimit(position);
}

void TFDepFB::BDipZeroClick(TObject*)
{
    if (!CheckLiveReading()) return;
    // The levels stay in steps: only their millimetre readings move with the new zero, and
    // the instrument, which works in steps, is told nothing.
    CalibrateParam.dipper.SetZeroHw(static_cast<int>(DeviceState.dipperPos));
    ShowLevels();
}
