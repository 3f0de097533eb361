/*
 * Gives the disk deposition window its identity, its disk setters and the disk dipper as the
 * turning drive, and builds it on the design it shares with the cylinder-membrane window. The word
 * sets are file-scope constants that the design keeps by reference. The constructor sets the
 * global pointer, and the destructor clears it only while it still names this window.
 */
#include "zel/accessories/Udiskdepositionctrl.h"

#include "zel/core/Calibrateparam.h"
#include "zel/core/Hlprovider.h"

TFDiskDepositionCtrl* FDiskDepositionCtrl = nullptr;

namespace {

const TAccessoryProcess DiskProcess = {
    TToolWindowKind::Disk,
    pkDiskDeposition,
    "FDiskDepositionCtrl",
    "Disk",
    "Disk Deposition",
    "Disk deposition",
    "Disk deposition",
    "Disk deposition parameters",
    "DiskDeposition",
    CreateDiskDepositionTable,
    true,
    hlnDiskStarted,
    hlnDiskFinished,
};

// The disk's setters in the field order of TFeedbackWords, with the disk dipper as the drive that
// converts the speed word.
const TFeedbackWords DiskWords = {
    &THlProvider::SetDdDirection,      &THlProvider::SetDdSpeed,         &THlProvider::SetDdPressure,
    &THlProvider::SetDdRangePressure,  &THlProvider::SetDdFeedbackSpeed, &THlProvider::SetDdApproachSpeed,
    &THlProvider::StartDiskDeposition, &TCalibrateParam::diskDipper,
};

const TDoserWords DiskDoserWords = {&THlProvider::SetDdDoserMode, &THlProvider::SetDdDoserSpeed,
                                    &THlProvider::SetDdDoserPresStart, &THlProvider::SetDdDoserPresStop};

}  // namespace

std::unique_ptr<TPTableData> CreateDiskDepositionTable(ISXDataSet* DataSet, const std::string& Name)
{
    // The flag passed is the same one the cylinder table passes.
    return CreateAccessoryTable(DataSet, Name, false);
}

TFDiskDepositionCtrl::TFDiskDepositionCtrl(TComponent* Owner)
    : TDiskDepositionDesign(Owner, DiskProcess, DiskWords, DiskDoserWords, "grpRollDepositionParams")
{
    SetBounds(190, 49, GetWidth(), GetHeight());
    FDiskDepositionCtrl = this;
}

TFDiskDepositionCtrl::~TFDiskDepositionCtrl()
{
    // A later window may have replaced the pointer, so only the window it names clears it.
    if (FDiskDepositionCtrl == this) FDiskDepositionCtrl = nullptr;
}
