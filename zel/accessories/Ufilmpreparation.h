// TFFilmPreparation: film preparation. The instrument spreads the substance over a chosen
// area of the trough with the syringe doser or the peristaltic pump, in steps of a volume
// with a wait between them, and moves the barriers at their opening and closing speeds.
// The window sends the parameters and the start word and offers Stop; it records nothing.
// The run is named in the process panel while it lasts and ends on the instrument's
// finished report or on a Stop, as every process window's run does. A run that asked for
// a pressure ends completed only when the film reached it; one whose whole volume left
// the film short of it ends as "Target not reached". With a pressure of 0 the whole
// volume is the run's target.
#pragma once
#include "zel/accessories/Uaccessorywindow.h"

struct TFilmPrepPoint;
class TMotor;

class TFFilmPreparation : public TProcessWindow, public ISyringeWindow {
public:
    explicit TFFilmPreparation(TComponent* Owner);
    ~TFFilmPreparation() override;

    TGroupBox* grpGeneral;
    TLabel *lblSquare, *lblPressure;
    TRxSpinEdit *edSquare, *edPressure;
    TGroupBox* grpBarrierSpeed;
    TLabel *lblOpenningBarrierSpeed, *lblClosingBarrierSpeed;
    TRxSpinEdit *edOpenningBarrierSpeed, *edClosingBarrierSpeed;
    TGroupBox* grpPump;
    TComboBox* cbbPumpType;
    TLabel *lblInjectorVolume, *lblInjectorStep, *lblPause, *lblRate;
    TRxSpinEdit *edInjectorVolume, *edInjectorStep, *edPause, *edRate;
    // START lies in front of Stop: hiding START uncovers Stop.
    TButton *btnGo, *btnStop;

    // The volume, step and rate entries take the ranges of the chosen pump.
    void UpdatePumpRanges();
    // With the doser as its pump, its volumes and rate take the new syringe's ranges; the
    // values stay as shown.
    void SyringeChanged() override { UpdatePumpRanges(); }
    void cbbPumpTypeChange(TObject* Sender);
    void btnGoClick(TObject* Sender);
    void btnStopClick(TObject* Sender);

    void ProcessStarted(int) override {}
    // The instrument has prepared the film: the run is complete, or short of its pressure.
    void ProcessFinished(int) override;
    // A point of the run: the film's pressure it reports is kept for the run's end.
    void AddDataRow(const TFilmPrepPoint* Point);
    TControl* StartButton() const override { return btnGo; }
    void GetParametersText(std::string& Text) override { Text.clear(); }

protected:
    void PrepareWindow() override;
    std::vector<TCaptionTarget> CaptionTargets() override;
    void LoadValues() override;
    void SaveValues() override;
    // The run keeps no data.
    std::unique_ptr<TPTableData> CreateTable(const std::string&) override { return nullptr; }
    // The film short of the run's pressure when the instrument finished.
    TRunShortfall Shortfall() const override;

private:
    // The doser for the first pump type, the peristaltic pump otherwise.
    TMotor& PumpUnit() const;
    // Every value START sends from a field, in sending order.
    std::vector<TSentValue> SentValues();
    // The settings up to the pump type, and those that depend on the pump's ranges.
    std::vector<TStoredSetting> GeneralValues();
    std::vector<TStoredSetting> PumpValues();

    // The pressure the run was sent (the pressure of its code), mN/m; none for 0.
    bool FHasTargetPressure = false;
    double FTargetPressure = 0;
    // The highest pressure of the film the run's points reported, and whether one came.
    bool FPressureSeen = false;
    double FHighestPressure = 0;
};

extern TFFilmPreparation* FFilmPreparation;
