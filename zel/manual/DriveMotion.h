// What the instrument's motion reports say of one drive. A motion state carries a code in
// threes per drive, in the order below (moving one way, the other way, stopped); 0, and
// the drives-stopped report, mean every drive stands. A window whose buttons show a drive
// moving reads each report through MotionOf, so its buttons come back when the drive
// stands, however the move ended (its target, an end of travel, a stop from elsewhere).
#pragma once

enum class TMotionDrive { Barrier1, Barrier2, Dipper, Doser, RotatingBarrier, Tape, Pump };
enum class TDriveMotion { Unrelated, FirstWay, SecondWay, Stands };

// The drive's motion by a motion state's code (0 for the drives-stopped report).
inline TDriveMotion MotionOf(TMotionDrive Drive, int Code)
{
    if (Code == 0) return TDriveMotion::Stands;
    const int first = 3 * static_cast<int>(Drive) + 1;
    if (Code == first) return TDriveMotion::FirstWay;
    if (Code == first + 1) return TDriveMotion::SecondWay;
    if (Code == first + 2) return TDriveMotion::Stands;
    return TDriveMotion::Unrelated;
}
