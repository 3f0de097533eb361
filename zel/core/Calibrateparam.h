// The instrument model: one calibration module with the twenty named units of the
// instrument, kept in section "CalibrateParam" of the settings file, and its global
// instance CalibrateParam through which every window converts values.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Clb_motor.h"
#include "Clb_revolver.h"
#include "Clb_surface.h"
#include "Clb_unit.h"

class TCalibrateParam : public TClbModule {
public:
    TCalibrateParam();
    // Saves the calibration to fileName when it was loaded from there and not yet saved
    // at exit; the global instance has done this already when the application went.
    ~TCalibrateParam();

    // Loads every unit and the three extra settings from fileName.
    void LoadFromFile();
    // Writes the calibration to fileName ("Store calibrate"). Another program on the same
    // folder may have stored its own calibration meanwhile: only what this program
    // changed since it loaded or last saved is written, and keys the file lacks or
    // cannot read; every other key keeps what the file holds.
    void SaveToFile();
    // The save at exit, written as SaveToFile writes: once, and only after a load, so that
    // a run that never read the calibration cannot write defaults over it.
    void SaveAtExit();

    std::string fileName;
    int InputFlowMinInterval = 100;  // ms
    int InputFlowInterval = 300;     // ms
    double FBSensetivityK = 1.0;

    TClbBallance ballance;
    TLinearMotion barrier1;
    TLinearMotion barrier2;
    TLinearMotion dipper;
    TClbTemperature tempAir;
    TClbTemperature tempWater;
    TRevolver revolver;
    TDipperRotator dipperRotator;
    TClbLineUnit rotationSpeed;
    TDoser doser;
    TDoser doser2;
    TClbBallance doserBallance;
    TTape tape;
    TGear rotatingBarrier;
    TClbSimpleLineUnit ADCPlate;
    TClbSimpleLineUnit doserADCPlate;
    TClbSurface surface;
    TGear diskDipper;
    TGear cylDipper;
    TPeristalticPump perilstaticPump;

private:
    // Every key the units write, with its text, in the order they write them.
    std::vector<std::pair<std::string, std::string>> KeyTexts();
    // What this program changed written in one go, leaving another program's values.
    void SaveChanges();
    void WriteChangedKeys(TIniFile& ini, const std::vector<std::pair<std::string, std::string>>& texts);

    bool exitSavePending = false;
    // The units' key texts as this program last read or wrote them.
    std::map<std::string, std::string> savedTexts;
};

extern TCalibrateParam CalibrateParam;
