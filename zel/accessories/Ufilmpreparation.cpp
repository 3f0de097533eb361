#include "zel/accessories/Ufilmpreparation.h"

#include <algorithm>
#include <cmath>

#include "hwzel/hwzel.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/EntryMark.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"
#include "zel/core/Notices.h"

TFFilmPreparation* FFilmPreparation = nullptr;

namespace {

// The area to fill stays within four fifths of the calibrated span above its minimum.
constexpr double FillableShare = 0.8;

}  // namespace

TFFilmPreparation::TFFilmPreparation(TComponent* Owner)
    : TProcessWindow(Owner, TToolWindowKind::FilmPreparation, pkFilmPreparation, "Film preparation", 2)
{
    SetUpForm(this, "FFilmPreparation", "Film Preparation", fsStayOnTop, bsToolWindow);
    HandleNotice(hlnFilmPrepStarted, [this](LPARAM P) { ProcessStarted(NoticeNumber(P)); });
    HandleNotice(hlnFilmPrepFinished, [this](LPARAM P) { ProcessFinished(NoticeNumber(P)); });
    HandleNotice(hlnFilmPrepPoint, [this](LPARAM P) { AddDataRow(NoticeRecord<TFilmPrepPoint>(P)); });

    TRowForm form(this, this);
    grpGeneral = form.Group("grpGeneral", "General", 2);
    edSquare = form.Entry(grpGeneral, lblSquare, "lblSquare", "Square to fill, sq.cm", "edSquare", 0, 0, 0);
    edPressure = form.Entry(grpGeneral, lblPressure, "lblPressure", "Pressure, mN/m", "edPressure", 1, 1, 0);

    grpBarrierSpeed = form.Group("grpBarrierSpeed", "Barrier Speed", 2);
    edOpenningBarrierSpeed = form.Entry(grpBarrierSpeed, lblOpenningBarrierSpeed, "lblOpenningBarrierSpeed",
                                        "Openning, mm/min", "edOpenningBarrierSpeed", 0, 1, 0);
    edClosingBarrierSpeed = form.Entry(grpBarrierSpeed, lblClosingBarrierSpeed, "lblClosingBarrierSpeed",
                                       "Closing, mm/min", "edClosingBarrierSpeed", 1, 1, 0);

    grpPump = form.Group("grpPump", "Pump", 5);
    cbbPumpType = AccessoryRows.List(this, grpPump, "cbbPumpType", TRowForm::RowTop(0), {"Doser", "Peristaltic"});
    cbbPumpType->OnChange = [this](TObject* Sender) { cbbPumpTypeChange(Sender); };
    edInjectorVolume = form.Entry(grpPump, lblInjectorVolume, "lblInjectorVolume", "Injection volume, ml",
                                  "edInjectorVolume", 1, 3, 0.001);
    edInjectorStep =
        form.Entry(grpPump, lblInjectorStep, "lblInjectorStep", "Injection step, ml", "edInjectorStep", 2, 3, 1);
    edPause = form.Entry(grpPump, lblPause, "lblPause", "Wait beetween steps, s", "edPause", 3, 0, 0);
    SetSpinRange(edPause, 0, 100000, 0);
    edRate = form.Entry(grpPump, lblRate, "lblRate", "Rate, ml/min", "edRate", 4, 3, 0);
    // A speed left shows the speed its drive runs.
    KeepSpeedsOnDevice(
        {{edOpenningBarrierSpeed, &CalibrateParam.barrier1}, {edClosingBarrierSpeed, &CalibrateParam.barrier2}});
    edRate->OnExit = [this](TObject*) { KeepOnDeviceSpeed(edRate, PumpUnit()); };

    btnGo = form.StartButton(this);
    // START lies in front of Stop.
    btnStop = MakeControl<TButton>(this, this, "btnStop", "Stop", btnGo->GetLeft(), btnGo->GetTop(), btnGo->GetWidth(),
                                   btnGo->GetHeight());
    btnGo->BringToFront();
    btnGo->OnClick = [this](TObject* Sender) { btnGoClick(Sender); };
    btnStop->OnClick = [this](TObject* Sender) { btnStopClick(Sender); };
    FFilmPreparation = this;
}

TFFilmPreparation::~TFFilmPreparation()
{
    if (FFilmPreparation == this) FFilmPreparation = nullptr;
}

// The bounds of the area, the pressure and the barrier speeds come from the calibration
// and leave the values as they are until the settings are read.
void TFFilmPreparation::PrepareWindow()
{
    TCalibrateParam& c = CalibrateParam;
    const double squareMin = c.surface.GetSquareMin();
    edSquare->SetMinValue(squareMin);
    edSquare->SetMaxValue(squareMin + FillableShare * (c.surface.GetSquareMax() - squareMin));
    edPressure->SetMinValue(c.ballance.GetShMin());
    edPressure->SetMaxValue(c.ballance.GetShMax());
    SetSpeedRange(edOpenningBarrierSpeed, c.barrier1);
    SetSpeedRange(edClosingBarrierSpeed, c.barrier2);
    UpdatePumpRanges();
}

TMotor& TFFilmPreparation::PumpUnit() const
{
    TCalibrateParam& c = CalibrateParam;
    if (cbbPumpType->GetItemIndex() == 0) return c.doser;
    return c.perilstaticPump;
}

void TFFilmPreparation::UpdatePumpRanges()
{
    edInjectorVolume->SetMinValue(0.001);
    edInjectorStep->SetMinValue(0.001);
    const int type = cbbPumpType->GetItemIndex();
    if (type != 0 && type != 1) return;
    TMotor& pump = PumpUnit();
    edInjectorVolume->SetMaxValue(pump.GetShMax());
    edInjectorStep->SetMaxValue(pump.GetShMax());
    SetSpeedRange(edRate, pump);
}

// Another pump's ranges: a value they leave outside is brought in at once, with the range
// that moved it, so the fields never show what START could not send.
void TFFilmPreparation::cbbPumpTypeChange(TObject*)
{
    UpdatePumpRanges();
    for (TRxSpinEdit* edit : {edInjectorVolume, edInjectorStep}) BringIntoRange(edit);
    KeepOnDeviceSpeed(edRate, PumpUnit());
}

std::vector<TCaptionTarget> TFFilmPreparation::CaptionTargets()
{
    std::vector<TCaptionTarget> targets = TProcessWindow::CaptionTargets();
    for (TControl* control : std::initializer_list<TControl*>{grpGeneral, lblSquare, lblPressure, grpBarrierSpeed,
                                                              lblOpenningBarrierSpeed, lblClosingBarrierSpeed, grpPump})
        targets.push_back(CaptionOf(control));
    targets.push_back(ItemText(cbbPumpType, 0));
    targets.push_back(ItemText(cbbPumpType, 1));
    for (TControl* control :
         std::initializer_list<TControl*>{lblInjectorVolume, lblInjectorStep, lblPause, lblRate, btnGo, btnStop})
        targets.push_back(CaptionOf(control));
    return targets;
}

std::vector<TStoredSetting> TFFilmPreparation::GeneralValues()
{
    return {
        {"Square", edSquare, nullptr, nullptr, true},
        {"Pressure", edPressure, nullptr},
        {"OpenningBarrierSpeed", edOpenningBarrierSpeed, nullptr},
        {"ClosingBarrierSpeed", edClosingBarrierSpeed, nullptr},
        {"PumpType", nullptr, cbbPumpType},
    };
}

std::vector<TStoredSetting> TFFilmPreparation::PumpValues()
{
    return {
        {"InjectorVolume", edInjectorVolume, nullptr},
        {"InjectorStep", edInjectorStep, nullptr},
        {"Pause", edPause, nullptr, nullptr, true},
        {"Rate", edRate, nullptr},
    };
}

// The stored pump type sets the ranges before the pump's values are read, so that a
// peristaltic set-up is not clamped into the doser's ranges.
void TFFilmPreparation::LoadValues()
{
    const std::string section = Pattern().SettingsSection;
    LoadStoredSettings(section, GeneralValues());
    UpdatePumpRanges();
    LoadStoredSettings(section, PumpValues());
    ShowSpeedsOfCodes(SentValues());
}

void TFFilmPreparation::SaveValues()
{
    const std::string section = Pattern().SettingsSection;
    SaveStoredSettings(section, GeneralValues());
    SaveStoredSettings(section, PumpValues());
}

std::vector<TSentValue> TFFilmPreparation::SentValues()
{
    TCalibrateParam& c = CalibrateParam;
    TMotor* pump = &PumpUnit();
    // A volume to inject, not a position: the doser's zero offset plays no part.
    const auto volume = [pump](double Volume) { return pump->ShToHwDelta(Volume); };
    return {
        SentCount(grpGeneral, lblSquare->GetCaption(), edSquare,
                  [](double Area) { return CalibrateParam.surface.AreaToPosition(Area); }),
        SentCount(grpGeneral, lblPressure->GetCaption(), edPressure,
                  [](double Pressure) { return CalibrateParam.ballance.SPToHw(Pressure); }),
        SentSpeed(grpBarrierSpeed, lblOpenningBarrierSpeed->GetCaption(), edOpenningBarrierSpeed, c.barrier1),
        SentSpeed(grpBarrierSpeed, lblClosingBarrierSpeed->GetCaption(), edClosingBarrierSpeed, c.barrier2),
        SentCount(grpPump, lblInjectorVolume->GetCaption(), edInjectorVolume, volume),
        SentCount(grpPump, lblInjectorStep->GetCaption(), edInjectorStep, volume),
        SentSpeed(grpPump, lblRate->GetCaption(), edRate, *pump),
    };
}

// The instrument takes the area as the position of barrier 1 that encloses it, and the
// pause in whole seconds. A value that would not go out as shown stops START before
// anything is sent.
void TFFilmPreparation::btnGoClick(TObject*)
{
    const std::vector<TSentValue> values = SentValues();
    if (!CheckSentValues(values)) return;
    // The parameters and the start word go out together, once every value was accepted.
    TRunStart start(TStartRoad::Run);
    THlProvider& p = HlProvider;
    const auto count = [&values](std::size_t Index) {
        std::int32_t device = 0;
        SentDeviceValue(values[Index], device);
        return device;
    };
    p.SetFpArea(count(0));
    p.SetFpPressure(count(1));
    p.SetFpOpenningBarrierSpeed(count(2));
    p.SetFpClosingBarrierSpeed(count(3));
    p.SetFpPumpType(cbbPumpType->GetItemIndex());
    p.SetFpDelay(edPause->AsInteger());
    p.SetFpInjectionVolume(count(4));
    p.SetFpInjectionVolumeStep(count(5));
    p.SetFpPumpSpeed(count(6));
    p.StartFilmPreparation();
    if (!start.Send()) return;
    // The run took the values as the fields show them: what their marks told is past.
    ClearChangedEntries(this);
    // The film's pressure is judged as the instrument judges it: by the code it was sent.
    FHasTargetPressure = edPressure->GetValue() > 0;
    FTargetPressure = CalibrateParam.ballance.HwToSP(count(1), false);
    FPressureSeen = false;
    FHighestPressure = 0;
    // The process panel names the run while it lasts.
    BeginRun();
    SetStatusLine(1, "");
    // The process kind hides START here and in every process window, which shows Stop.
    SetProcess(pkFilmPreparation);
}

void TFFilmPreparation::btnStopClick(TObject*) { StopRun(); }

void TFFilmPreparation::ProcessFinished(int) { FinishRun(); }

void TFFilmPreparation::AddDataRow(const TFilmPrepPoint* Point)
{
    if (!Point || !RunUnderWay()) return;
    // The point's third value is the main balance's reading of the film.
    const double pressure = CalibrateParam.ballance.HwToSP(Point->value2, false);
    FHighestPressure = FPressureSeen ? std::max(FHighestPressure, pressure) : pressure;
    FPressureSeen = true;
}

TProcessWindow::TRunShortfall TFFilmPreparation::Shortfall() const
{
    if (!FHasTargetPressure) return {};
    // Without a point of the run the last reading of the balance tells where the film stands.
    const double reached =
        FPressureSeen ? FHighestPressure : CalibrateParam.ballance.HwToSP(DeviceState.balance, false);
    // Within a hair of the code's pressure, the instrument's own stop.
    if (reached >= FTargetPressure - 1e-9 * std::max(1.0, std::fabs(FTargetPressure))) return {};
    return {TRunEnd::TargetNotReached,
            "Process ended: the whole volume was injected before the film reached its pressure.", ""};
}
