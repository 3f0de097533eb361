// TFDepFB: the deposition feedback window. It holds the values with which the instrument
// keeps the surface pressure during a deposition by moving the barriers (sensitivity, the
// highest and lowest closing speed of the barriers, the proportional coefficient) and the
// two raw dipper levels between which the deposition strokes run, and sends them to the
// instrument: each slider when released, all of them at creation and at deposition START.
#pragma once
#include <memory>
#include <vector>
#include "kvc/KvRotateLabel.h"
#include "kvc/KvTrackBar.h"
#include "platform/ui/StdCtrls.h"
#include "zel/core/Toolwindow.h"

class TFDepFB : public TToolWindow {
public:
    explicit TFDepFB(TComponent* Owner);
    ~TFDepFB() override;

    TGroupBox* GBFeedBack;
    KVC::TKvRotateLabel *RLSensetivity, *RLPCoeff, *RLLimitSpeedUp, *RLLimitSpeedDown;
    TLabel *STSens, *STPCoeff, *STLimitUp, *STLimitDown;
    KVC::TKvTrackBar *TBSensetivityFB, *TBPCoeff, *TBLimitUp, *TBLimitDown;
    TGroupBox* GBDeposition;
    TButton *BDipZero, *BDipUp, *BDipDown;
    TLabel *STDipUpLevel, *STDipDownLevel;

    // Raw dipper steps of the deposition strokes' upper and lower ends.
    int DipperUpLimit = 0;
    int DipperDownLimit = 0;

    // The sensitivity as the window shows it (mN/m): the pressure error within which the
    // instrument's feedback leaves the barriers standing.
    double SensitivityPressure() const;
    // Sends sensitivity, both speed limits and the P coefficient (deposition START).
    void SendFeedbackParameters();
    // Sets a level in raw steps, shows it in mm and sends it.
    void SetDipperUpLimit(int Steps);
    void SetDipperDownLimit(int Steps);

    // The speed range (mm/min) both barriers can run: the larger of their least speeds
    // and the smaller of their greatest speeds.
    double GetMinBarriersSpeed();
    double GetMaxBarriersSpeed();

    // Handlers.
    void TBSensetivityFBChange(TObject* Sender);
    void TBSensetivityFBChanged(TObject* Sender);
    void TBLimitUpChange(TObject* Sender);
    void TBLimitUpChanged(TObject* Sender);
    void TBLimitDownChange(TObject* Sender);
    void TBLimitDownChanged(TObject* Sender);
    void TBPCoeffChange(TObject* Sender);
    void TBPCoeffChanged(TObject* Sender);
    void BDipZeroClick(TObject* Sender);
    void BDipUpClick(TObject* Sender);
    void BDipDownClick(TObject* Sender);

protected:
    void PrepareWindow() override;
    std::vector<TCaptionTarget> CaptionTargets() override;
    // The window opens the settings file on its own.
    TIniFile* SettingsFile() override;
    void LoadValues() override;
    void SaveValues() override;

private:
    std::unique_ptr<TIniFile> FSettingsFile;
    int Sensitivity() const;
    // A speed limit slider's closing speed of both barriers together (mm/min).
    double LimitSpeed(const KVC::TKvTrackBar* Bar);
    // Shows a limit and sends half of it, the speed of one barrier.
    // A limit slider's text shows the closing speed of the code its word sends; Send sends it.
    void SendLimit(KVC::TKvTrackBar* Bar, bool Send);
    // The P coefficient, a part of TopSpeed: its text shows the value of its code; Send
    // sends it.
    void SendPCoeff(double TopSpeed, bool Send);
    void ShowSensitivity();
    void ShowLevels();
};

extern TFDepFB* FDepFB;
