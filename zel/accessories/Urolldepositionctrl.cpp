/*
 * Sets up the roll deposition window on the shared feedback-deposition base. The process record
 * names the run and ties it to its table and to its start and finish notices. The feedback words
 * hand the base the roll's setters, its start word and the rotating barrier's calibration. The
 * constructor turns each roll point notice into a recorded row and ends the run on the limit
 * switch notice. START sends the base's parameters and then the start word.
 */
#include "zel/accessories/Urolldepositionctrl.h"

#include "hwzel/hwzel.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Notices.h"

TFRollDepositionCtrl* FRollDepositionCtrl = nullptr;

namespace {

const TAccessoryProcess RollProcess = {
    TToolWindowKind::Roll,
    pkRollDeposition,
    "FRollDepositionCtrl",
    "Roll",
    "Roll Deposition",
    "Roll deposition",
    "Roll deposition",
    "Roll deposition parameters",
    "RollDeposition",
    CreateRollDepositionTable,
    true,
    hlnRollStarted,
    hlnRollFinished,
};

const TFeedbackWords RollWords = {
    &THlProvider::SetRdDirection,        &THlProvider::SetRdSpeed,          &THlProvider::SetRdPressureDip,
    &THlProvider::SetRdRangePressureDip, &THlProvider::SetRdFeedbackSpeed,  &THlProvider::SetRdApproachSpeed,
    &THlProvider::StartRollDeposition,   &TCalibrateParam::rotatingBarrier,
};

}  // namespace

std::unique_ptr<TPTableData> CreateRollDepositionTable(ISXDataSet* DataSet, const std::string& Name)
{
    return CreateAccessoryTable(DataSet, Name, true);
}

TFRollDepositionCtrl::TFRollDepositionCtrl(TComponent* Owner)
    : TFeedbackDepositionWindow(Owner, RollProcess, RollWords, "grpRollDepositionParams")
{
    HandleNotice(hlnRollPoint, [this](LPARAM P) { AddDataRow(NoticeRecord<TRollPoint>(P)); });
    // The limit switch ends the run before its end; the main window's notice says so.
    HandleNotice(hlnRollLimitSwitch, [this](LPARAM) { EndOwnRun(TRunEnd::LimitSwitch); });
    // The start and stop buttons go 8 pixels below the rotating barrier's group, which the base
    // places under the parameters.
    BuildStartStop(BelowParameters() + grpRotbar->GetHeight() + 8);
    FRollDepositionCtrl = this;
}

TFRollDepositionCtrl::~TFRollDepositionCtrl()
{
    // Clears the global only while it still points at this window, so a newer window's pointer
    // outlives this one's destruction.
    if (FRollDepositionCtrl == this) FRollDepositionCtrl = nullptr;
}

void TFRollDepositionCtrl::SendParameters()
{
    TFeedbackDepositionWindow::SendParameters();
    // The start word goes after every parameter word, so the run begins with all of them already
    // sent.
    SendStart();
}

void TFRollDepositionCtrl::AddDataRow(const TRollPoint* Point)
{
    // A null point adds no row.
    if (Point) RecordPoint(Point->balance, Point->doserBalance, Point->rotBarrierPos, Point->status);
}
