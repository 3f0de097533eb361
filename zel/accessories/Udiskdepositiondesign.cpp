/*
 * Adds a doser group and start and stop buttons to the feedback deposition window. Each virtual
 * step calls the base first and then adds the doser's part. So stored, shown and sent values list
 * the base fields before the doser fields. SendParameters sends the base parameters, then the
 * doser words, then the start word last. Disk and cylinder points both reach one handler that
 * reads them as TDiskPoint.
 */
#include "zel/accessories/Udiskdepositiondesign.h"

#include "hwzel/hwzel.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Notices.h"

TDiskDepositionDesign::TDiskDepositionDesign(TComponent* Owner, const TAccessoryProcess& Process,
                                             const TFeedbackWords& Words, const TDoserWords& DoserWords,
                                             const char* GroupName)
    : TFeedbackDepositionWindow(Owner, Process, Words, GroupName), FDoserWords(DoserWords)
{
    // The position group stays hidden; its reading and lamp are kept up all the same.
    grpRotbar->Hide();
    // The doser group takes the top where the hidden position group was built, so it occupies that
    // group's room.
    BuildDoserGroup(BelowParameters());
    edDoserSpeed->OnTopClick = [this](TObject* Sender) { edDoserSpeedTopClick(Sender); };
    edDoserSpeed->OnBottomClick = [this](TObject* Sender) { edDoserSpeedBottomClick(Sender); };
    // Appended, because the base constructor has already assigned its own locked list by the time
    // this body runs.
    for (TControl* control : std::initializer_list<TControl*>{cbbDoserMode, edDoserSpeed, edDoserPressureStart,
                                                              edDoserPressureStop, edSyringeDiameter})
        FLocked.push_back(control);
    // Start and stop sit 8 pixels under the doser group; with the design's 276-pixel top that is
    // 276 plus the doser height plus 8.
    BuildStartStop(BelowParameters() + grpDoser->GetHeight() + 8);
    static_assert(sizeof(TDiskPoint) == sizeof(TCylPoint));
    // Every process other than disk deposition listens for the cylinder's point notice.
    const THlNotifyCode point = Process.Process == pkDiskDeposition ? hlnDiskPoint : hlnCylPoint;
    // Cylinder points are read through the disk layout as well, which relies on the equal sizes
    // the assert above checks.
    HandleNotice(point, [this](LPARAM P) { AddDataRow(NoticeRecord<TDiskPoint>(P)); });
}

void TDiskDepositionDesign::PrepareWindow()
{
    TFeedbackDepositionWindow::PrepareWindow();
    PrepareDoserGroup();
}

void TDiskDepositionDesign::ApplyRules()
{
    TFeedbackDepositionWindow::ApplyRules();
    // Replays the doser mode's change handler for the mode now shown, after the base's pressure
    // rule.
    cbbDoserModeChange(cbbDoserMode);
}

std::vector<TAccessoryWindow::TStoredValue> TDiskDepositionDesign::StoredValues()
{
    std::vector<TStoredValue> values = TFeedbackDepositionWindow::StoredValues();
    for (const TStoredValue& value : DoserStoredValues()) values.push_back(value);
    return values;
}

void TDiskDepositionDesign::ParameterLines(std::string& Text)
{
    TFeedbackDepositionWindow::ParameterLines(Text);
    DoserLines(Text);
}

std::vector<TSentValue> TDiskDepositionDesign::SentValues()
{
    std::vector<TSentValue> values = TFeedbackDepositionWindow::SentValues();
    for (const TSentValue& value : DoserSentValues()) values.push_back(value);
    return values;
}

void TDiskDepositionDesign::SendParameters()
{
    TFeedbackDepositionWindow::SendParameters();
    // The doser words must come before SendStart, because the start word has to follow every
    // parameter.
    SendDoser(FDoserWords);
    SendStart();
}

void TDiskDepositionDesign::edDoserSpeedTopClick(TObject*)
{
    // The doser field steps by the doser's calibration, not by the turning drive's.
    StepToNearestDeviceSpeed(edDoserSpeed, CalibrateParam.doser, true);
}

void TDiskDepositionDesign::edDoserSpeedBottomClick(TObject*)
{
    StepToNearestDeviceSpeed(edDoserSpeed, CalibrateParam.doser, false);
}

void TDiskDepositionDesign::AddDataRow(const TDiskPoint* Point)
{
    // A null point is dropped; the third value is passed as a literal zero.
    if (Point) RecordPoint(Point->balance, Point->doserBalance, 0, Point->status);
}
