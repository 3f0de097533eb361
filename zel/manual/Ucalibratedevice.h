// TFCalibrateDevice: the window in which the operator calibrates the instrument: the main
// and doser balances (sent to the instrument), the trough area through an automatic run of
// both barriers, the dipper levels and platform positions of the layer-by-layer accessory,
// and the peristaltic pump. Its changes act on the calibration units at once and reach the
// settings file on "Store calibrate".
#pragma once
#include "zel/core/Sentvalues.h"
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include "kvc/KvEdit.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxSpin.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Timers.h"
#include "zel/core/Clb_unit.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Windowroles.h"
#include "zel/manual/Celledit.h"

class TFWait;

// The calibration log of ring positions: "log.txt" in the program folder, started anew by
// each run of the program. Without the file the window works on, without a log.
class LogFileCtrl {
public:
    LogFileCtrl();
    ~LogFileCtrl();
    LogFileCtrl(const LogFileCtrl&) = delete;
    LogFileCtrl& operator=(const LogFileCtrl&) = delete;

    bool IsOpen() const { return FFile != nullptr; }
    // One line of a ring and its position (Format takes the ring as %d and the position
    // as %X), written through to the file at once.
    void RingLine(const char* Format, int Ring, int Position);
    // The three rings' positions as "get ring" lines, written when they differ from the
    // ones written last or a line was written since: the log records the calibration of
    // the rings, not every refresh of the window.
    void RingPositions(const std::array<int, 3>& Positions);

private:
    std::FILE* FFile = nullptr;
    std::optional<std::array<int, 3>> FLogged;
};

class TFCalibrateDevice : public TToolWindow, public IReadingsWindow, public IAutoCalibration, public IRotationMirror {
public:
    explicit TFCalibrateDevice(TComponent* Owner);
    ~TFCalibrateDevice() override;

    TPageControl* PageControl;
    TTabSheet *tsLB, *tsLBL, *tsDoser, *tsPump;
    TButton* SBStoreCalibrate;

    // Page "LB": current status.
    TGroupBox* GBCurrentStatus;
    TLabel *lblSensorADC, *txtSensorADC, *lblDriveStep, *txtDriveStep;
    TLabel *lblPlateA, *txtPlateA, *lblPlateB, *txtPlateB;
    // Page "LB": balance.
    TGroupBox* GBBallance;
    TButton *BBBalanceTopLevel, *BBBalanceBottomLevel;
    KVC::TKvEdit *EDBalanceTopLevel, *EDBalanceBottomLevel;
    TLabel *lblBalanceTopUnit, *lblBalanceBottomUnit;
    TLabel *lblBalanceTopADC, *txtBalanceTopADC, *lblBalanceBottomADC, *txtBalanceBottomADC;
    // Why the last step of the balance's line was refused; empty after a step it took.
    TLabel* txtBalanceRefusal;
    // Page "LB": square.
    TGroupBox* GBSquare;
    TButton *BBSquareMax, *BBSquareMin;
    KVC::TKvEdit *EDSquareMax, *EDSquareMin;
    TLabel *lblSquareMaxUnit, *lblSquareMinUnit;
    TLabel *lblSquareMaxSteps, *txtSquareMaxSteps, *lblSquareMinSteps, *txtSquareMinSteps;
    TButton* btnBarAutoCalibrate;
    TButton* SBGetCalibrate;

    // Page "LBL": platforms.
    TGroupBox* GBVesselPlatform;
    TLabel *lblVesselSteps, *txtVesselSteps, *lblVesselDegrees, *txtVesselDegrees;
    TButton* btnInitRevolver;
    TGroupBox* GBDipperPlatform;
    TLabel *lblDipperRotatorSteps, *txtDipperRotatorSteps, *lblDipperRotatorDegrees, *txtDipperRotatorDegrees;
    TButton* btnInitDipperRotator;
    TButton *btnDipperRotatorPosLB, *btnDipperRotatorPosRing1, *btnDipperRotatorPosRing2;
    TLabel *txtRingPosLB, *txtRingPos1, *txtRingPos2;
    // Page "LBL": dipper levels.
    TGroupBox* GBDipperLevels;
    TButton *btnDipperLevelLiquid, *btnDipperLevelRotation;
    TLabel *txtDipperLevelLiquid, *txtDipperLevelRotation;
    TSpeedButton *btnDipperMoveUp, *btnDipperMoveDown;
    TButton* btnStop2;
    // Page "LBL": drives.
    TGroupBox* GBDrivesControl;
    TLabel *lblRotateToCell, *lblVessels, *lblDipper;
    TCellEdit* edCell;
    TButton* btnCellGo;
    TSpeedButton *btnVesselCW, *btnVesselCCW, *btnDipperCW, *btnDipperCCW;

    // Page "Doser".
    TGroupBox* GBDoserBallance;
    TButton *btnDoserBallanceTop, *btnDoserBallanceBottom;
    KVC::TKvEdit *edDoserBallanceTop, *edDoserBallanceBottom;
    TLabel *lblDoserBallanceTopUnit, *lblDoserBallanceBottomUnit;
    TLabel *lblDoserBallanceTopADC, *txtDoserBallanceTopADC, *lblDoserBallanceBottomADC, *txtDoserBallanceBottomADC;
    TLabel* txtDoserBallanceRefusal;
    TGroupBox* GBDoserCurrentStatus;
    TLabel *lblDoserSensorADC, *txtDoserSensorADC;
    TLabel *lblDoserPlateA, *txtDoserPlateA, *lblDoserPlateB, *txtDoserPlateB;

    // Page "Peristaltic Pump".
    TLabel *lblPumpSpeed, *lblPumpDirection, *lblPumpType, *lblPumpRevs, *lblPumpDuration, *lblPumpVolume;
    TLabel *lblPumpCurrentRevs, *txtPumpCurrentRevs;
    TRxSpinEdit *edPerilstaticPumpSpeed, *edPerilstaticPumpRevs, *edPerilstaticPumpDuration;
    TRxSpinEdit* edPerilstaticPumpVolume;
    TComboBox *cbbPerilstaticPumpDirection, *cbbPerilstaticPumpCalibrationType, *cbbPerilstaticPumpVolumeUnit;
    TButton* btnPerilstaticPumpStartStop;
    TLabel *txtPumpVolumePerRev, *txtPumpMinSpeed, *txtPumpMaxSpeed;
    TTimer* tmrPeristalticPump;

    // Barrier auto calibration: 0 idle, 1 opening, 2 closing. The positions of both
    // barriers where they stood at the open and at the closed end.
    int AutoCalState = 0;
    std::int32_t Barrier1MinPos = 0, Barrier2MinPos = 0;
    std::int32_t Barrier1MaxPos = 0, Barrier2MaxPos = 0;
    std::uint32_t SavedBarrier1SpeedCode = 0, SavedBarrier2SpeedCode = 0;
    // The wait box of a running auto or pump calibration; it frees itself when closed.
    TFWait* WaitBox = nullptr;
    LogFileCtrl LogFile;
    bool PumpCalRunning = false;
    int PumpCalibrationType = 0;
    // Measured ml per pump revolution; 0 when no measurement applies.
    double PumpVolumePerRev = 1.0;

    void RefreshIndicators() override;
    // The ring positions and the dipper's levels it also shows are calibration values.
    std::vector<TControl*> ReadingControls() const override
    {
        return {txtSensorADC,
                txtDriveStep,
                txtVesselSteps,
                txtVesselDegrees,
                txtDipperRotatorSteps,
                txtDipperRotatorDegrees,
                txtDoserSensorADC,
                txtPlateA,
                txtPlateB,
                txtDoserPlateA,
                txtDoserPlateB,
                txtPumpCurrentRevs};
    }
    void ApplyLanguage() override;
    // The readings stopped being live: an auto calibration under way ends, taking nothing.
    void ReadingsStopped() override;
    void OnDrivesStopped();
    void ShowMotionState(int MotionCode);
    void CancelAutoCalibration() override;
    int GetPumpDirection() const;
    void ShowCalibration();
    void UpdatePumpCalibration();
    void StopPumpCalibration();
    void StorePumpCalibration();

    // What the manual window mirrors here: the dipper's move buttons and the two
    // bottom-level buttons it repeats.
    void ShowDipperMove(bool Up);
    void ReleaseDipperMoveButtons();
    void TakeBalanceBottomLevel() { BBBalanceBottomLevel->Click(); }
    void TakeDoserBalanceBottomLevel() override { btnDoserBallanceBottom->Click(); }
    void ShowRotation(bool Revolver, bool Clockwise) override;
    void ReleaseRotationButtons(bool Revolver) override;

    // Handlers.
    void BBBalanceTopLevelClick(TObject* Sender);
    void BBBalanceBottomLevelClick(TObject* Sender);
    void EDBalanceTopLevelEnterValue(TObject* Sender);
    void EDBalanceBottomLevelEnterValue(TObject* Sender);
    void SBGetCalibrateClick(TObject* Sender);
    void EDSquareMaxEnterValue(TObject* Sender);
    void EDSquareMinEnterValue(TObject* Sender);
    void BBSquareMinClick(TObject* Sender);
    void btnBarAutoCalibrateClick(TObject* Sender);
    void btnInitRevolverClick(TObject* Sender);
    void btnInitDipperRotatorClick(TObject* Sender);
    void btnDipperRotatorPosLBClick(TObject* Sender);
    void btnDipperLevelLiquidClick(TObject* Sender);
    void btnDipperLevelRotationClick(TObject* Sender);
    void btnDipperMoveUpClick(TObject* Sender);
    void btnDipperMoveDownClick(TObject* Sender);
    void btnStop2Click(TObject* Sender);
    void btnCellGoClick(TObject* Sender);
    void btnVesselCWClick(TObject* Sender);
    void btnVesselCCWClick(TObject* Sender);
    void btnDipperCWClick(TObject* Sender);
    void btnDipperCCWClick(TObject* Sender);
    void btnDoserBallanceTopClick(TObject* Sender);
    void btnDoserBallanceBottomClick(TObject* Sender);
    void edDoserBallanceTopEnterValue(TObject* Sender);
    void edDoserBallanceBottomEnterValue(TObject* Sender);
    void cbbPerilstaticPumpCalibrationTypeChange(TObject* Sender);
    void btnPerilstaticPumpStartStopClick(TObject* Sender);
    void tmrPeristalticPumpTimer(TObject* Sender);
    void edPerilstaticPumpVolumeChange(TObject* Sender);
    void SBStoreCalibrateClick(TObject* Sender);

protected:
    void PrepareWindow() override;
    std::vector<TCaptionTarget> CaptionTargets() override;

private:
    void BuildPageLB();
    void BuildPageLBL();
    void BuildPageDoser();
    void BuildPagePump();
    void HideForDeviceType();
    // A calibration step changed the units: the operator may store it.
    void CalibrationChanged();
    // Whether the calibrations of Readings may change now: no running process reads its
    // points through them. A refusal is told and leaves every field showing the
    // calibration that holds.
    bool CheckCalibrationFree(unsigned Readings);
    // The main balance's line went to the instrument as its "CLBCoeff=" record.
    void SendBalanceCalibration();
    void StartAutoCalibration();
    // A barrier's run of the auto calibration: whether it reported moving since the run
    // was sent, and then standing.
    struct TBarrierRun {
        bool Moved = false;
        bool Stands = false;
    };
    std::array<TBarrierRun, 2> BarrierRuns{};
    void FollowBarriers(int MotionCode);
    bool BarriersStand() const;
    // Once both barriers stand, the next live report gives their positions: the open end
    // starts the closing run, the closed end ends the calibration.
    void TakeBarrierEnds();
    // Why the measured ends make no trough, or "".
    std::string BarrierEndsFault() const;
    // Ends an auto calibration without taking anything, and tells why.
    void EndAutoCalibration(const std::string& Reason);
    // One step of a balance's two-point line: true when taken (and shown); otherwise its
    // reason shows in Reason and nothing changed.
    bool TakeBalancePoint(TClbBallance& Balance, TClbPoint Point, double Value, TLabel* Reason);

    void TakeMainBalancePoint(TClbPoint Point, double Value);
    // The stored calibrations that could not be used, told once.
    void TellUnsoundCalibrations();
    void StartPumpCalibration();
    // What a pump calibration sends: the pump's speed in revolutions a minute of the pump
    // head (after its gear), and the revolutions to turn.
    std::vector<TSentValue> PumpCalibrationValues();
    void ShowWaitBox();
    void CloseWaitBox();
    void RestoreBarrierSpeeds();
    // What this window reads of and does through the manual windows; nothing while the
    // window concerned does not exist.
    std::uint32_t ManualBarrierSpeedCode(int Barrier) const;
    void SetManualBarrierSpeed(int Barrier, std::uint32_t Code);
    int ManualRotationLevel() const;
    // The pump windows take their entry ranges from the stored pump calibration.
    void UpdateNeighbourPumpRanges();
    // The pump calibration measured since the last volume change, or none (0).
    bool PumpMeasured() const { return PumpVolumePerRev != 0; }
};

extern TFCalibrateDevice* FCalibrateDevice;
