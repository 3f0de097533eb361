/*
 * Gives the cylinder-membrane deposition window its identity and its words, and builds it on the
 * design it shares with the disk window. The process record, the feedback words and the doser
 * words are file-scope constants. The design keeps the two word sets by reference, so they must
 * outlive every window. The global pointer names the live window and is cleared only by the window
 * it names.
 */
#include "zel/accessories/Ucylindermembranedepositionctrl.h"

#include "zel/core/Calibrateparam.h"
#include "zel/core/Hlprovider.h"

TFCylinderMembraneDepositionCtrl* FCylinderMembraneDepositionCtrl = nullptr;

namespace {

// The table factory named here is the one defined below, so this process's table comes from the
// shared accessory helper.
const TAccessoryProcess CylinderProcess = {
    TToolWindowKind::CylinderMembrane,
    pkCylinderMembraneDeposition,
    "FCylinderMembraneDepositionCtrl",
    "CMD",
    "Cylinder Membrane Deposition",
    "CylinderMembrane deposition",
    "Cylinder membrane deposition",
    "Cylinder membrane deposition parameters",
    "CylinderMembraneDeposition",
    CreateCylinderMembraneDepositionTable,
    true,
    hlnCylStarted,
    hlnCylFinished,
};

// The cylinder's setters in the field order of TFeedbackWords, ending with the cylinder dipper as
// the drive whose calibration converts the speed word.
const TFeedbackWords CylinderWords = {
    &THlProvider::SetCdDirection,     &THlProvider::SetCdSpeed,         &THlProvider::SetCdPressure,
    &THlProvider::SetCdRangePressure, &THlProvider::SetCdFeedbackSpeed, &THlProvider::SetCdApproachSpeed,
    &THlProvider::StartCylDeposition, &TCalibrateParam::cylDipper,
};

const TDoserWords CylinderDoserWords = {&THlProvider::SetCdDoserMode, &THlProvider::SetCdDoserSpeed,
                                        &THlProvider::SetCdDoserPresStart, &THlProvider::SetCdDoserPresStop};

}  // namespace

std::unique_ptr<TPTableData> CreateCylinderMembraneDepositionTable(ISXDataSet* DataSet, const std::string& Name)
{
    return CreateAccessoryTable(DataSet, Name, false);
}

TFCylinderMembraneDepositionCtrl::TFCylinderMembraneDepositionCtrl(TComponent* Owner)
    : TDiskDepositionDesign(Owner, CylinderProcess, CylinderWords, CylinderDoserWords,
                            "grpCylinderMembraneDepositionParams")
{
    // Only the position is fixed; width and height stay as the design built them.
    SetBounds(824, 205, GetWidth(), GetHeight());
    FCylinderMembraneDepositionCtrl = this;
}

TFCylinderMembraneDepositionCtrl::~TFCylinderMembraneDepositionCtrl()
{
    // A window created later may have taken the pointer; it is cleared only while it still names
    // this window.
    if (FCylinderMembraneDepositionCtrl == this) FCylinderMembraneDepositionCtrl = nullptr;
}
