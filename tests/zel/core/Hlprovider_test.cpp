// The hardware provider against the recording link, loaded the way the program loads its
// link library: every command word's exact line, the result buffers of the queries, the
// replies they return, and silence while there is no link.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "support_link/RecordingLink.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/ClbTestSupport.h"
#include "zel/core/Clb_unit.h"
#include "zel/core/Hlprovider.h"

namespace {

// Stands for a record high in a 64-bit address space: the provider passes it on and never
// touches it.
TScriptPrognosisStatus* const FarAddress =
    reinterpret_cast<TScriptPrognosisStatus*>(std::uintptr_t{0x00007F12345678A0});

// One row per provider call: how to make the call, the exact text the link must then receive, and
// whether a result buffer goes with it. Some methods appear on two rows, each with its own
// argument.
struct TProviderCase {
    // Only shown in the failure trace. It does not identify a row on its own, because
    // SetCalcScriptPrognosis, SetExecuteCommand and MoveDipperToCell each have two rows.
    const char* Method;
    // A captureless lambda, which converts to a plain function pointer. It calls the global
    // HlProvider, so every row shares the fixture's link and calibration.
    void (*Call)();
    // The whole command text, compared for equality. Numbers are upper-case hex padded to eight
    // digits, so a negative int shows its 32-bit two's complement: -142 becomes FFFFFF72, because
    // 0x100 - 0x8E = 0x72.
    const char* Line;
    // Byte size of the reply buffer a query hands the link: 16 for the balance record and 100 for
    // each device text.
    int ResultSize;  // 0: no result buffer
};

// Every method of the provider, in its declaration order, with a value of its own.
const TProviderCase ProviderCases[] = {
    // Feedback
    {"SetFBSensetivity", [] { HlProvider.SetFBSensetivity(0x00010101); }, "FBSensetivity= 00010101", 0},
    {"SetFBLimitUp", [] { HlProvider.SetFBLimitUp(0x00000202); }, "FBLimitUp= 00000202", 0},
    {"SetFBLimitDown", [] { HlProvider.SetFBLimitDown(0x0000000A); }, "FBLimitDown= 0000000A", 0},
    {"SetFBPCoeff", [] { HlProvider.SetFBPCoeff(0x00000404); }, "FBPCoeff= 00000404", 0},
    // Manual drives
    {"SetDipperSpeed", [] { HlProvider.SetDipperSpeed(0x00000505); }, "DipperSpeed= 00000505", 0},
    {"SetBarrier1Speed", [] { HlProvider.SetBarrier1Speed(0x00000001); }, "Barrier1Speed= 00000001", 0},
    {"SetBarrier2Speed", [] { HlProvider.SetBarrier2Speed(0x00000016); }, "Barrier2Speed= 00000016", 0},
    {"SetDipTopLevel", [] { HlProvider.SetDipTopLevel(0x00080808); }, "DipTopLevel= 00080808", 0},
    {"SetLblDipTopLevel", [] { HlProvider.SetLblDipTopLevel(0x00090909); }, "LblDipTopLevel= 00090909", 0},
    {"SetDipBottomLevel", [] { HlProvider.SetDipBottomLevel(0x000A0A0A); }, "DipBottomLevel= 000A0A0A", 0},
    {"SetLblDipBottomLevel", [] { HlProvider.SetLblDipBottomLevel(0x00000022); }, "LblDipBottomLevel= 00000022", 0},
    {"Barrier1MoveLeft", [] { HlProvider.Barrier1MoveLeft(0x000C0C0C); }, "Barrier1MoveLeft 000C0C0C", 0},
    {"Barrier1MoveRight", [] { HlProvider.Barrier1MoveRight(0x000D0D0D); }, "Barrier1MoveRight 000D0D0D", 0},
    {"Barrier1Stop", [] { HlProvider.Barrier1Stop(); }, "Barrier1Stop", 0},
    {"Barrier2MoveLeft", [] { HlProvider.Barrier2MoveLeft(0x0000002E); }, "Barrier2MoveLeft 0000002E", 0},
    {"Barrier2MoveRight", [] { HlProvider.Barrier2MoveRight(0x00101010); }, "Barrier2MoveRight 00101010", 0},
    {"Barrier2Stop", [] { HlProvider.Barrier2Stop(); }, "Barrier2Stop", 0},
    {"DipperMoveUp", [] { HlProvider.DipperMoveUp(0x00121212); }, "DipperMoveUp 00121212", 0},
    {"DipperMoveDown", [] { HlProvider.DipperMoveDown(0x0000003A); }, "DipperMoveDown 0000003A", 0},
    {"DipperStop", [] { HlProvider.DipperStop(); }, "DipperStop", 0},
    // General
    {"SetInputFlowInterval", [] { HlProvider.SetInputFlowInterval(0x00151515); }, "InputFlowInterval= 00151515", 0},
    {"SetKeyboardBlock", [] { HlProvider.SetKeyboardBlock(0x00161616); }, "KeyboardBlock= 00161616", 0},
    {"SetCLBCoeff",
     [] {
         // The four values appear on the line in field order: hwMin, shMin, hwMax, shMax (the
         // record test below shows this order). 0xFFFFFFFF checks that a full-width unsigned field
         // is printed as is.
         HlProvider.SetCLBCoeff(TClbCoeff{0x00001234, 0x000003E8, 0xFFFFFFFF, 0x00000BB8});
     },
     "CLBCoeff= 00001234 000003E8 FFFFFFFF 00000BB8", 0},
    {"GetCLBCoeff", [] { HlProvider.GetCLBCoeff(); }, "=CLBCoeff", 16},
    {"GetDeviceName",
     [] {
         // The text queries fill a caller's string. The lambda discards it, because only the
         // outgoing line and its buffer size are checked here.
         std::string Text;
         HlProvider.GetDeviceName(Text);
     },
     "=DeviceName", 100},
    {"GetDeviceVersion",
     [] {
         // Same pattern as the device name: a local string takes the result, and the row checks
         // the 100-byte buffer.
         std::string Text;
         HlProvider.GetDeviceVersion(Text);
     },
     "=DeviceVersion", 100},
    {"GetManufacturer",
     [] {
         // As above; the text itself is tested against the reply in
         // TextQueriesReturnTheDevicesTexts.
         std::string Text;
         HlProvider.GetManufacturer(Text);
     },
     "=Manufacturer", 100},
    {"GetDeviceDate",
     [] {
         // As above; the reply is never set here, so the string ends empty.
         std::string Text;
         HlProvider.GetDeviceDate(Text);
     },
     "=DeviceDate", 100},
    // Isotherm
    {"SetIstType", [] { HlProvider.SetIstType(0x001D1D1D); }, "IstType= 001D1D1D", 0},
    {"SetIstBeginPos", [] { HlProvider.SetIstBeginPos(0x001E1E1E); }, "IstBeginPos= 001E1E1E", 0},
    {"SetIstEndPos", [] { HlProvider.SetIstEndPos(0x0000005E); }, "IstEndPos= 0000005E", 0},
    {"SetIstDataStep", [] { HlProvider.SetIstDataStep(0x00202020); }, "IstDataStep= 00202020", 0},
    {"SetIstBarrierSpeed", [] { HlProvider.SetIstBarrierSpeed(0x00002121); }, "IstBarrierSpeed= 00002121", 0},
    {"SetIstStpCompPause", [] { HlProvider.SetIstStpCompPause(0x00222222); }, "IstStpCompPause= 00222222", 0},
    {"SetIstStpCompStep", [] { HlProvider.SetIstStpCompStep(0x0000006A); }, "IstStpCompStep= 0000006A", 0},
    {"SetIstNumCycles", [] { HlProvider.SetIstNumCycles(0x00242424); }, "IstNumCycles= 00242424", 0},
    {"SetIstBackwardData", [] { HlProvider.SetIstBackwardData(0x00252525); }, "IstBackwardData= 00252525", 0},
    {"SetIstBeginPressure", [] { HlProvider.SetIstBeginPressure(0x00262626); }, "IstBeginPressure= 00262626", 0},
    {"SetIstEndPressure", [] { HlProvider.SetIstEndPressure(0x00000076); }, "IstEndPressure= 00000076", 0},
    {"SetIstProcessTime", [] { HlProvider.SetIstProcessTime(0x00282828); }, "IstProcessTime= 00282828", 0},
    {"StartIsotherm", [] { HlProvider.StartIsotherm(); }, "StartIsotherm", 0},
    // Deposition
    {"SetDepType", [] { HlProvider.SetDepType(0x002A2A2A); }, "DepType= 002A2A2A", 0},
    {"SetDepPressure", [] { HlProvider.SetDepPressure(0x00000082); }, "DepPressure= 00000082", 0},
    {"SetDepSpeedUp", [] { HlProvider.SetDepSpeedUp(0x00002C2C); }, "DepSpeedUp= 00002C2C", 0},
    {"SetDepSpeedDown", [] { HlProvider.SetDepSpeedDown(0x00002D2D); }, "DepSpeedDown= 00002D2D", 0},
    {"SetDepPauseUp", [] { HlProvider.SetDepPauseUp(0x002E2E2E); }, "DepPauseUp= 002E2E2E", 0},
    {"SetDepPauseDown", [] { HlProvider.SetDepPauseDown(-142); }, "DepPauseDown= FFFFFF72", 0},
    {"SetDepNumLayers", [] { HlProvider.SetDepNumLayers(0x00303030); }, "DepNumLayers= 00303030", 0},
    {"SetDepStpCompPause", [] { HlProvider.SetDepStpCompPause(0x00313131); }, "DepStpCompPause= 00313131", 0},
    {"SetDepStpCompStep", [] { HlProvider.SetDepStpCompStep(0x00323232); }, "DepStpCompStep= 00323232", 0},
    {"SetDepKeepPressureControl", [] { HlProvider.SetDepKeepPressureControl(-154); },
     "DepKeepPressureControl= FFFFFF66", 0},
    {"SetDepMaxBarrierStep", [] { HlProvider.SetDepMaxBarrierStep(0x00343434); }, "DepMaxBarrierStep= 00343434", 0},
    {"SetDepBarriersSpeed", [] { HlProvider.SetDepBarriersSpeed(0xA385); }, "DepBarriersSpeed= 0000A385", 0},
    {"SetDepKeepDipperAfterSubstanceEnd", [] { HlProvider.SetDepKeepDipperAfterSubstanceEnd(0xA396); },
     "DepKeepDipperAfterSubstanceEnd= 0000A396", 0},
    {"SetDepKeepPressureBetweenDeposition", [] { HlProvider.SetDepKeepPressureBetweenDeposition(0xA3A7); },
     "DepKeepPressureBetweenDeposition= 0000A3A7", 0},
    {"SetDepOpenPressure", [] { HlProvider.SetDepOpenPressure(0xA3B8); }, "DepOpenPressure= 0000A3B8", 0},
    {"StartDeposition", [] { HlProvider.StartDeposition(); }, "StartDeposition", 0},
    {"ContinueDeposition", [] { HlProvider.ContinueDeposition(); }, "ContinueDeposition", 0},
    // Process and script
    {"ProcessStop", [] { HlProvider.ProcessStop(); }, "ProcessStop", 0},
    {"SetCalcScriptPrognosis", [] { HlProvider.SetCalcScriptPrognosis(FarAddress); },
     "CalcScriptPrognosis= 00007F12345678A0", 0},
    {"SetCalcScriptPrognosis", [] { HlProvider.SetCalcScriptPrognosis(nullptr); },
     "CalcScriptPrognosis= 0000000000000000", 0},
    {"SetExecuteCommand", [] { HlProvider.SetExecuteCommand(true); }, "ExecuteCommand= 1", 0},
    {"SetExecuteCommand", [] { HlProvider.SetExecuteCommand(false); }, "ExecuteCommand= 0", 0},
    // Dipper rotator and revolver
    {"InitDipperRotator", [] { HlProvider.InitDipperRotator(); }, "InitDipperRotator", 0},
    {"StopDipperRotator", [] { HlProvider.StopDipperRotator(); }, "StopDipperRotator", 0},
    {"RotateDipperCW", [] { HlProvider.RotateDipperCW(0x00000050); }, "RotateDipperCW 00000050", 0},
    {"RotateDipperCCW", [] { HlProvider.RotateDipperCCW(0x00000050); }, "RotateDipperCCW 00000050", 0},
    {"InitRevolver", [] { HlProvider.InitRevolver(); }, "InitRevolver", 0},
    {"StopRevolver", [] { HlProvider.StopRevolver(); }, "StopRevolver", 0},
    {"RotateRevolverCW", [] { HlProvider.RotateRevolverCW(0x00000051); }, "RotateRevolverCW 00000051", 0},
    {"RotateRevolverCCW", [] { HlProvider.RotateRevolverCCW(0x00000051); }, "RotateRevolverCCW 00000051", 0},
    // The rings of the fixture's calibration hold cells 1 to 20; 0 is the trough.
    {"MoveDipperToCell", [] { HlProvider.MoveDipperToCell(12); }, "MoveDipperToCell 12", 0},
    {"MoveDipperToCell", [] { HlProvider.MoveDipperToCell(0); }, "MoveDipperToCell 0", 0},
    // Doser, rotating barrier and tape
    {"DoserMoveUp", [] { HlProvider.DoserMoveUp(0x000000D6); }, "DoserMoveUp 000000D6", 0},
    {"DoserMoveDown", [] { HlProvider.DoserMoveDown(0x00484848); }, "DoserMoveDown 00484848", 0},
    {"DoserStop", [] { HlProvider.DoserStop(); }, "DoserStop", 0},
    {"SetDoserSpeed", [] { HlProvider.SetDoserSpeed(0x00004A4A); }, "DoserSpeed= 00004A4A", 0},
    {"SetRotBarrierSpeed", [] { HlProvider.SetRotBarrierSpeed(0x000000E2); }, "RotBarrierSpeed= 000000E2", 0},
    {"SetTapeSpeed", [] { HlProvider.SetTapeSpeed(0x00004C4C); }, "TapeSpeed= 00004C4C", 0},
    {"RotBarrierMoveLeft", [] { HlProvider.RotBarrierMoveLeft(); }, "RotBarrierMoveLeft", 0},
    {"RotBarrierMoveRight", [] { HlProvider.RotBarrierMoveRight(); }, "RotBarrierMoveRight", 0},
    {"RotBarrierStop", [] { HlProvider.RotBarrierStop(); }, "RotBarrierStop", 0},
    {"TapeMoveLeft", [] { HlProvider.TapeMoveLeft(); }, "TapeMoveLeft", 0},
    {"TapeMoveRight", [] { HlProvider.TapeMoveRight(); }, "TapeMoveRight", 0},
    {"TapeStop", [] { HlProvider.TapeStop(); }, "TapeStop", 0},
    {"SetDoserAutoPressure", [] { HlProvider.SetDoserAutoPressure(0x000000FA); }, "DoserAutoPressure= 000000FA", 0},
    {"SetDoserKeepPressure", [] { HlProvider.SetDoserKeepPressure(0x00545454); }, "DoserKeepPressure= 00545454", 0},
    // Peristaltic pump
    {"PeristalticPumpReset", [] { HlProvider.PeristalticPumpReset(); }, "PeristalticPumpReset", 0},
    {"SetPeristalticPumpSpeed", [] { HlProvider.SetPeristalticPumpSpeed(0x00005656); },
     "PeristalticPumpSpeed= 00005656", 0},
    {"PeristalticPumpMoveCW", [] { HlProvider.PeristalticPumpMoveCW(0x00000106); }, "PeristalticPumpMoveCW 00000106",
     0},
    {"PeristalticPumpMoveCCW", [] { HlProvider.PeristalticPumpMoveCCW(0x00585858); }, "PeristalticPumpMoveCCW 00585858",
     0},
    {"PeristalticPumpStop", [] { HlProvider.PeristalticPumpStop(); }, "PeristalticPumpStop", 0},
    {"DriveAllStop", [] { HlProvider.DriveAllStop(); }, "DriveAllStop", 0},
    // Roll deposition
    {"SetRdDirection", [] { HlProvider.SetRdDirection(-274); }, "RdDirection= FFFFFEEE", 0},
    {"SetRdSpeed", [] { HlProvider.SetRdSpeed(0x00005C5C); }, "RdSpeed= 00005C5C", 0},
    {"SetRdPressureDip", [] { HlProvider.SetRdPressureDip(0x005D5D5D); }, "RdPressureDip= 005D5D5D", 0},
    {"SetRdRangePressureDip", [] { HlProvider.SetRdRangePressureDip(0x005E5E5E); }, "RdRangePressureDip= 005E5E5E", 0},
    {"SetRdFeedbackSpeed", [] { HlProvider.SetRdFeedbackSpeed(0x0000011E); }, "RdFeedbackSpeed= 0000011E", 0},
    {"SetRdApproachSpeed", [] { HlProvider.SetRdApproachSpeed(0x00006060); }, "RdApproachSpeed= 00006060", 0},
    {"StartRollDeposition", [] { HlProvider.StartRollDeposition(); }, "StartRollDeposition", 0},
    // Tape deposition
    {"SetTdDoserMode", [] { HlProvider.SetTdDoserMode(0x00626262); }, "TdDoserMode= 00626262", 0},
    {"SetTdDoserSpeed", [] { HlProvider.SetTdDoserSpeed(0x0000012A); }, "TdDoserSpeed= 0000012A", 0},
    {"SetTdDoserPresStart", [] { HlProvider.SetTdDoserPresStart(0x00646464); }, "TdDoserPresStart= 00646464", 0},
    {"SetTdDoserPresStop", [] { HlProvider.SetTdDoserPresStop(0x00656565); }, "TdDoserPresStop= 00656565", 0},
    {"SetTdRotbarMode", [] { HlProvider.SetTdRotbarMode(0x00666666); }, "TdRotbarMode= 00666666", 0},
    {"SetTdRotbarDir", [] { HlProvider.SetTdRotbarDir(-310); }, "TdRotbarDir= FFFFFECA", 0},
    {"SetTdRotbarSpeed", [] { HlProvider.SetTdRotbarSpeed(0x00006868); }, "TdRotbarSpeed= 00006868", 0},
    {"SetTdRotbarPresStart", [] { HlProvider.SetTdRotbarPresStart(0x00696969); }, "TdRotbarPresStart= 00696969", 0},
    {"SetTdRotbarPresStop", [] { HlProvider.SetTdRotbarPresStop(0x006A6A6A); }, "TdRotbarPresStop= 006A6A6A", 0},
    {"SetTdTapeMode", [] { HlProvider.SetTdTapeMode(-322); }, "TdTapeMode= FFFFFEBE", 0},
    {"SetTdTapeDir", [] { HlProvider.SetTdTapeDir(0x006C6C6C); }, "TdTapeDir= 006C6C6C", 0},
    {"SetTdTapeSpeed", [] { HlProvider.SetTdTapeSpeed(0x00006D6D); }, "TdTapeSpeed= 00006D6D", 0},
    {"SetTdTapePresStart", [] { HlProvider.SetTdTapePresStart(0x006E6E6E); }, "TdTapePresStart= 006E6E6E", 0},
    {"SetTdTapePresStop", [] { HlProvider.SetTdTapePresStop(0x0000014E); }, "TdTapePresStop= 0000014E", 0},
    {"StartTapeDeposition", [] { HlProvider.StartTapeDeposition(); }, "StartTapeDeposition", 0},
    // Disk deposition
    {"SetDdDirection", [] { HlProvider.SetDdDirection(0x00717171); }, "DdDirection= 00717171", 0},
    {"SetDdSpeed", [] { HlProvider.SetDdSpeed(0x00007272); }, "DdSpeed= 00007272", 0},
    {"SetDdPressure", [] { HlProvider.SetDdPressure(0x0000015A); }, "DdPressure= 0000015A", 0},
    {"SetDdRangePressure", [] { HlProvider.SetDdRangePressure(0x00747474); }, "DdRangePressure= 00747474", 0},
    {"SetDdFeedbackSpeed", [] { HlProvider.SetDdFeedbackSpeed(0x00007575); }, "DdFeedbackSpeed= 00007575", 0},
    {"SetDdApproachSpeed", [] { HlProvider.SetDdApproachSpeed(0x00007676); }, "DdApproachSpeed= 00007676", 0},
    {"SetDdDoserMode", [] { HlProvider.SetDdDoserMode(-358); }, "DdDoserMode= FFFFFE9A", 0},
    {"SetDdDoserSpeed", [] { HlProvider.SetDdDoserSpeed(0x00007878); }, "DdDoserSpeed= 00007878", 0},
    {"SetDdDoserPresStart", [] { HlProvider.SetDdDoserPresStart(0x00797979); }, "DdDoserPresStart= 00797979", 0},
    {"SetDdDoserPresStop", [] { HlProvider.SetDdDoserPresStop(0x007A7A7A); }, "DdDoserPresStop= 007A7A7A", 0},
    {"StartDiskDeposition", [] { HlProvider.StartDiskDeposition(); }, "StartDiskDeposition", 0},
    // Cylinder membrane deposition
    {"SetCdDirection", [] { HlProvider.SetCdDirection(0x007C7C7C); }, "CdDirection= 007C7C7C", 0},
    {"SetCdSpeed", [] { HlProvider.SetCdSpeed(0x00007D7D); }, "CdSpeed= 00007D7D", 0},
    {"SetCdPressure", [] { HlProvider.SetCdPressure(0x007E7E7E); }, "CdPressure= 007E7E7E", 0},
    {"SetCdRangePressure", [] { HlProvider.SetCdRangePressure(0x0000017E); }, "CdRangePressure= 0000017E", 0},
    {"SetCdFeedbackSpeed", [] { HlProvider.SetCdFeedbackSpeed(0x00008080); }, "CdFeedbackSpeed= 00008080", 0},
    {"SetCdApproachSpeed", [] { HlProvider.SetCdApproachSpeed(0x00008181); }, "CdApproachSpeed= 00008181", 0},
    {"SetCdDoserMode", [] { HlProvider.SetCdDoserMode(0x00828282); }, "CdDoserMode= 00828282", 0},
    {"SetCdDoserSpeed", [] { HlProvider.SetCdDoserSpeed(0x0000018A); }, "CdDoserSpeed= 0000018A", 0},
    {"SetCdDoserPresStart", [] { HlProvider.SetCdDoserPresStart(0x00848484); }, "CdDoserPresStart= 00848484", 0},
    {"SetCdDoserPresStop", [] { HlProvider.SetCdDoserPresStop(0x00858585); }, "CdDoserPresStop= 00858585", 0},
    {"StartCylDeposition", [] { HlProvider.StartCylDeposition(); }, "StartCylDeposition", 0},
    // Tape deposition and rinse
    {"SetTdarBarrierActive", [] { HlProvider.SetTdarBarrierActive(-406); }, "TdarBarrierActive= FFFFFE6A", 0},
    {"SetTdarBarrierSpeed", [] { HlProvider.SetTdarBarrierSpeed(0x00008888); }, "TdarBarrierSpeed= 00008888", 0},
    {"SetTdarBarrierStep", [] { HlProvider.SetTdarBarrierStep(0x00898989); }, "TdarBarrierStep= 00898989", 0},
    {"SetTdarBarrierPressure", [] { HlProvider.SetTdarBarrierPressure(0x008A8A8A); }, "TdarBarrierPressure= 008A8A8A",
     0},
    {"SetTdarBarrierDelay", [] { HlProvider.SetTdarBarrierDelay(-418); }, "TdarBarrierDelay= FFFFFE5E", 0},
    {"SetTdarDoser1Active", [] { HlProvider.SetTdarDoser1Active(0x008C8C8C); }, "TdarDoser1Active= 008C8C8C", 0},
    {"SetTdarDoser1Mode", [] { HlProvider.SetTdarDoser1Mode(0x008D8D8D); }, "TdarDoser1Mode= 008D8D8D", 0},
    {"SetTdarDoser1Speed", [] { HlProvider.SetTdarDoser1Speed(0x00008E8E); }, "TdarDoser1Speed= 00008E8E", 0},
    {"SetTdarDoser2Active", [] { HlProvider.SetTdarDoser2Active(-430); }, "TdarDoser2Active= FFFFFE52", 0},
    {"SetTdarDoser2Mode", [] { HlProvider.SetTdarDoser2Mode(0x00909090); }, "TdarDoser2Mode= 00909090", 0},
    {"SetTdarDoser2Speed", [] { HlProvider.SetTdarDoser2Speed(0x00009191); }, "TdarDoser2Speed= 00009191", 0},
    {"SetTdarDoser2PresStart", [] { HlProvider.SetTdarDoser2PresStart(0x00929292); }, "TdarDoser2PresStart= 00929292",
     0},
    {"SetTdarDoser2PresStop", [] { HlProvider.SetTdarDoser2PresStop(0x000001BA); }, "TdarDoser2PresStop= 000001BA", 0},
    {"SetTdarRotbarMode", [] { HlProvider.SetTdarRotbarMode(0x00949494); }, "TdarRotbarMode= 00949494", 0},
    {"SetTdarRotbarDir", [] { HlProvider.SetTdarRotbarDir(0x00959595); }, "TdarRotbarDir= 00959595", 0},
    {"SetTdarRotbarSpeed", [] { HlProvider.SetTdarRotbarSpeed(0x00969696); }, "TdarRotbarSpeed= 00969696", 0},
    {"SetTdarRotbarPresStart", [] { HlProvider.SetTdarRotbarPresStart(0x000001C6); }, "TdarRotbarPresStart= 000001C6",
     0},
    {"SetTdarRotbarPresStop", [] { HlProvider.SetTdarRotbarPresStop(0x00989898); }, "TdarRotbarPresStop= 00989898", 0},
    {"SetTdarTapeMode", [] { HlProvider.SetTdarTapeMode(0x00999999); }, "TdarTapeMode= 00999999", 0},
    {"SetTdarTapeDir", [] { HlProvider.SetTdarTapeDir(0x009A9A9A); }, "TdarTapeDir= 009A9A9A", 0},
    {"SetTdarTapeSpeed", [] { HlProvider.SetTdarTapeSpeed(-466); }, "TdarTapeSpeed= FFFFFE2E", 0},
    {"SetTdarTapePresStart", [] { HlProvider.SetTdarTapePresStart(0x009C9C9C); }, "TdarTapePresStart= 009C9C9C", 0},
    {"SetTdarTapePresStop", [] { HlProvider.SetTdarTapePresStop(0x009D9D9D); }, "TdarTapePresStop= 009D9D9D", 0},
    {"StartTDAR", [] { HlProvider.StartTDAR(); }, "StartTDAR", 0},
    // EUD
    {"SetEudPrePressure", [] { HlProvider.SetEudPrePressure(0x000001DE); }, "EudPrePressure= 000001DE", 0},
    {"SetEudOperatingPressure", [] { HlProvider.SetEudOperatingPressure(0x00A0A0A0); },
     "EudOperatingPressure= 00A0A0A0", 0},
    {"SetEudUseDoser", [] { HlProvider.SetEudUseDoser(0x00A1A1A1); }, "EudUseDoser= 00A1A1A1", 0},
    {"SetEudDoserSpeed", [] { HlProvider.SetEudDoserSpeed(0x0000A2A2); }, "EudDoserSpeed= 0000A2A2", 0},
    {"SetEudDoserLimit", [] { HlProvider.SetEudDoserLimit(-490); }, "EudDoserLimit= FFFFFE16", 0},
    {"SetEudBarrierStartPosition", [] { HlProvider.SetEudBarrierStartPosition(0x00A4A4A4); },
     "EudBarrierStartPosition= 00A4A4A4", 0},
    {"SetEudBarrierSpeed", [] { HlProvider.SetEudBarrierSpeed(0x0000A5A5); }, "EudBarrierSpeed= 0000A5A5", 0},
    {"SetEudBarrierLimit", [] { HlProvider.SetEudBarrierLimit(0x00A6A6A6); }, "EudBarrierLimit= 00A6A6A6", 0},
    {"SetEudTapeDir", [] { HlProvider.SetEudTapeDir(-502); }, "EudTapeDir= FFFFFE0A", 0},
    {"SetEudTapeSpeed", [] { HlProvider.SetEudTapeSpeed(0x0000A8A8); }, "EudTapeSpeed= 0000A8A8", 0},
    {"SetEudTapeLimit", [] { HlProvider.SetEudTapeLimit(0x00A9A9A9); }, "EudTapeLimit= 00A9A9A9", 0},
    {"SetEudCycles", [] { HlProvider.SetEudCycles(0x000003E8); }, "EudCycles= 000003E8", 0},
    {"StartEUD", [] { HlProvider.StartEUD(); }, "StartEUD", 0},
    // Film preparation
    {"SetFpArea", [] { HlProvider.SetFpArea(0x00000202); }, "FpArea= 00000202", 0},
    {"SetFpPressure", [] { HlProvider.SetFpPressure(0x00ACACAC); }, "FpPressure= 00ACACAC", 0},
    {"SetFpOpenningBarrierSpeed", [] { HlProvider.SetFpOpenningBarrierSpeed(0x0000ADAD); },
     "FpOpenningBarrierSpeed= 0000ADAD", 0},
    {"SetFpClosingBarrierSpeed", [] { HlProvider.SetFpClosingBarrierSpeed(0x0000AEAE); },
     "FpClosingBarrierSpeed= 0000AEAE", 0},
    {"SetFpPumpType", [] { HlProvider.SetFpPumpType(-526); }, "FpPumpType= FFFFFDF2", 0},
    {"SetFpDelay", [] { HlProvider.SetFpDelay(0x00B0B0B0); }, "FpDelay= 00B0B0B0", 0},
    {"SetFpInjectionVolume", [] { HlProvider.SetFpInjectionVolume(0x00B1B1B1); }, "FpInjectionVolume= 00B1B1B1", 0},
    {"SetFpInjectionVolumeStep", [] { HlProvider.SetFpInjectionVolumeStep(0x00B2B2B2); },
     "FpInjectionVolumeStep= 00B2B2B2", 0},
    {"SetFpPumpSpeed", [] { HlProvider.SetFpPumpSpeed(0x0000021A); }, "FpPumpSpeed= 0000021A", 0},
    {"StartFilmPreparation", [] { HlProvider.StartFilmPreparation(); }, "StartFilmPreparation", 0},
};

// Wires the global provider to a recording link loaded like the real link library. It widens both
// balances and installs demonstration rings, then restores every global it touched. Tests run one
// after another on the same HlProvider and CalibrateParam, so anything left changed would leak
// into later tests.
class HlProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed load stops the test before any call. The message carries the loader's error
        // text.
        ASSERT_NE(Library.Link, nullptr) << Library.Library.LoadError();
        // The provider sends only through this pointer. While it is null, the provider neither
        // formats nor sends anything (see WithoutLinkNothingIsSentOrWritten).
        HlProvider.Link = Library.Link;
        // The provider asks IsConnected before each line, and on a disconnected link no line goes
        // out. The tests below rely on the link starting connected.
        Library.Link->SetConnected(true);
        // Balances that read every count, so that the lines show the values as given;
        // what the units refuse is the boundary's test.
        for (TClbBallance* balance : {&CalibrateParam.ballance, &CalibrateParam.doserBallance}) {
            // The pointer is paired with a full copy, so TearDown can restore this exact balance
            // with Assign.
            Saved.emplace_back(balance, *balance);
            // With range 0 to 2147483647, every non-negative count the table uses passes the range
            // guard. The negative table values go to words the guard does not judge.
            balance->SetHwMin(0);
            // 2147483647 is the largest 32-bit int, so no positive int argument can exceed it.
            balance->SetHwMax(2147483647);
        }
        // Copies taken before the rings are replaced, so TearDown can put the calibration's own
        // rings back.
        SavedRevolver = CalibrateParam.revolver;
        SavedRotator = CalibrateParam.dipperRotator;
        // Gives the rotator and revolver rings in which cell 12 and the trough, cell 0, are valid
        // targets for MoveDipperToCell.
        LoadDemoRings(CalibrateParam.revolver, CalibrateParam.dipperRotator);
    }
    // Undoes SetUp in reverse. Tests that change other units (dipper, barrier1, doser, pump)
    // restore those themselves.
    void TearDown() override
    {
        // The link belongs to Library, a member destroyed after TearDown. Clearing the pointer
        // keeps the global provider from holding it afterwards.
        HlProvider.Link = nullptr;
        // Assign copies the saved values back into the live balance objects, which others reach
        // through CalibrateParam. This also undoes the ballance range set by
        // ValuesOutsideTheirUnitsRangeAreNotSent.
        for (auto& [balance, saved] : Saved) balance->Assign(&saved);
        CalibrateParam.revolver = SavedRevolver;
        CalibrateParam.dipperRotator = SavedRotator;
    }

    // Owns the loaded library and its recording link. Link is null if loading failed.
    TRecordingLinkLibrary Library;
    // Each balance SetUp changed, paired with its state before the change.
    std::vector<std::pair<TClbBallance*, TClbBallance>> Saved;
    // The rings as they were before LoadDemoRings.
    TRevolver SavedRevolver;
    TDipperRotator SavedRotator;
};

// Runs every table row on a fresh record. After each call, exactly one SendCommand must remain
// once the IsConnected checks are removed, with the expected text and result buffer.
TEST_F(HlProviderTest, EveryMethodSendsItsExactLine)
{
    // Rows run in table order on one provider. Because each call is checked alone, no row may
    // depend on an earlier one, except through the fixture's fixed calibration.
    for (const TProviderCase& Case : ProviderCases) {
        // The trace names both the method and the expected text, so a failing row is identifiable
        // even where a method has two rows.
        SCOPED_TRACE(std::string(Case.Method) + " -> " + Case.Line);
        // Clearing before each call makes the record hold only this row's traffic.
        Library.Link->ClearCalls();
        Case.Call();
        // The provider asks the link whether it is connected before a line goes out.
        std::vector<TLinkCall> Calls = Library.Link->Calls();
        // Removes the connection checks so the count below sees only commands. How many checks a
        // call makes is therefore not part of the test.
        std::erase_if(Calls, [](const TLinkCall& Call) { return Call.Operation == TLinkOperation::IsConnected; });
        // Zero lines means the call was refused or dropped; two means the provider split or
        // repeated a command.
        EXPECT_EQ(Calls.size(), 1u);
        // Skips the indexing below when the count is wrong, so one bad row reports once and the
        // loop goes on.
        if (Calls.size() != 1u) continue;
        EXPECT_EQ(Calls[0].Operation, TLinkOperation::SendCommand);
        EXPECT_EQ(Calls[0].Text, Case.Line);
        // Commands send no result buffer; the five queries each send one.
        EXPECT_EQ(Calls[0].HasResult, Case.ResultSize != 0);
        // 16 for the balance record and 100 for each text, as given in the table.
        EXPECT_EQ(Calls[0].ResultSize, Case.ResultSize);
        // The provider formats into its fixed Command array. The text plus its terminating zero
        // must fit, so the longest line in the table must stay shorter than the array.
        EXPECT_LT(std::strlen(Case.Line), sizeof HlProvider.Command);
    }
}

// Every provider method is called with no link set. None may reach the recording link or write
// into the provider's command buffer.
TEST_F(HlProviderTest, WithoutLinkNothingIsSentOrWritten)
{
    // SetUp set the link; clearing it here is what all the calls below are tested against.
    HlProvider.Link = nullptr;
    // Filling the buffer with a marker lets the loop at the end prove nothing was formatted into
    // it.
    std::memset(HlProvider.Command, '#', sizeof HlProvider.Command);
    for (const TProviderCase& Case : ProviderCases) {
        SCOPED_TRACE(Case.Method);
        // Queries are included, so even a query without a link must return without touching the
        // buffer.
        Case.Call();
    }
    // The recording link still exists; it is only unreachable from the provider, so any call would
    // have been recorded.
    EXPECT_TRUE(Library.Link->Calls().empty());
    // ASSERT stops at the first changed byte rather than reporting up to the whole buffer.
    for (char Character : HlProvider.Command) ASSERT_EQ(Character, '#');
}

// Replies are set before the link is cleared. Empty results therefore show that the queries did
// not go out, not that a reply was missing.
TEST_F(HlProviderTest, WithoutLinkQueriesGiveEmptyResults)
{
    Library.Link->SetReply("=DeviceName", "Trough");
    Library.Link->SetReplyRecord("=CLBCoeff", TClbCoeff{1, 2, 3, 4});
    HlProvider.Link = nullptr;
    // Pointers to the four text queries, which share the signature void(std::string&), so one loop
    // covers them all.
    void (THlProvider::*const TextQueries[])(std::string&) = {
        &THlProvider::GetDeviceName, &THlProvider::GetDeviceVersion, &THlProvider::GetManufacturer,
        &THlProvider::GetDeviceDate};
    for (auto Query : TextQueries) {
        // A non-empty start shows the query clears the caller's text rather than leaving it alone.
        std::string Text = "from an earlier call";
        (HlProvider.*Query)(Text);
        EXPECT_EQ(Text, "");
    }
    // The balance query's result, with the link absent, is expected to be all zero in every field,
    // not the 1, 2, 3, 4 set above.
    const TClbCoeff Coeff = HlProvider.GetCLBCoeff();
    EXPECT_EQ(Coeff.hwMin, 0u);
    EXPECT_EQ(Coeff.shMin, 0u);
    EXPECT_EQ(Coeff.hwMax, 0u);
    EXPECT_EQ(Coeff.shMax, 0u);
}

// Each text query returns the exact reply set for its command word. Texts with spaces and dots
// must come back unchanged.
TEST_F(HlProviderTest, TextQueriesReturnTheDevicesTexts)
{
    Library.Link->SetReply("=DeviceName", "Film trough 2");
    Library.Link->SetReply("=DeviceVersion", "4.07");
    Library.Link->SetReply("=Manufacturer", "Laboratory works");
    Library.Link->SetReply("=DeviceDate", "2026-03-14");
    // Every string starts non-empty, so each expected value proves the reply replaced the old
    // text.
    std::string Name = "old", Version = "old", Manufacturer = "old", Date = "old";
    HlProvider.GetDeviceName(Name);
    HlProvider.GetDeviceVersion(Version);
    HlProvider.GetManufacturer(Manufacturer);
    HlProvider.GetDeviceDate(Date);
    EXPECT_EQ(Name, "Film trough 2");
    EXPECT_EQ(Version, "4.07");
    EXPECT_EQ(Manufacturer, "Laboratory works");
    EXPECT_EQ(Date, "2026-03-14");
}

// A query to a link that has no reply for the word still sends its line once and gives an empty
// text.
TEST_F(HlProviderTest, TextQueryWithoutReplyGivesEmptyText)
{
    std::string Name = "from an earlier call";
    HlProvider.GetDeviceName(Name);
    EXPECT_EQ(Name, "");
    // Lines() lists only the sent command texts, without the connection checks. One entry shows
    // the query went out exactly once.
    EXPECT_EQ(Library.Link->Lines(), std::vector<std::string>{"=DeviceName"});
}

// The reply lands in a 100-byte buffer, and the text is taken up to the first zero byte or,
// failing that, the whole buffer.
TEST_F(HlProviderTest, TextReplyEndsAtTheFirstZeroOrAtTheBufferEnd)
{
    struct TCase {
        std::string Reply;
        std::string Text;
    };
    // Cases in order: an embedded zero, 99 characters (room for a terminator), exactly 100 (none),
    // and 150 (more than the buffer).
    const TCase Cases[] = {
        {std::string("Name\0rest of buffer", 19), "Name"},
        {std::string(99, 'N'), std::string(99, 'N')},
        // A reply that fills the buffer has no terminator: the text stops at the buffer.
        {std::string(100, 'F'), std::string(100, 'F')},
        {std::string(150, 'L'), std::string(100, 'L')},
    };
    for (const TCase& Case : Cases) {
        // The reply length is enough to tell the four cases apart in a failure.
        SCOPED_TRACE(Case.Reply.size());
        // The same word is reused; each SetReply replaces the previous reply.
        Library.Link->SetReply("=DeviceVersion", Case.Reply);
        std::string Text;
        HlProvider.GetDeviceVersion(Text);
        EXPECT_EQ(Text, Case.Text);
    }
}

// The four-field reply record is copied back field by field. The value 0xFFFFFFF0 shows an
// unsigned field comes back at full width.
TEST_F(HlProviderTest, BalanceQueryReturnsTheReplyRecord)
{
    Library.Link->SetReplyRecord("=CLBCoeff", TClbCoeff{0x00000100, 0x000002D8, 0xFFFFFFF0, 0x00000000});
    const TClbCoeff Coeff = HlProvider.GetCLBCoeff();
    EXPECT_EQ(Coeff.hwMin, 0x00000100u);
    EXPECT_EQ(Coeff.shMin, 0x000002D8u);
    EXPECT_EQ(Coeff.hwMax, 0xFFFFFFF0u);
    EXPECT_EQ(Coeff.shMax, 0x00000000u);
}

// With no reply configured, every field comes back zero, and exactly one query line is sent.
TEST_F(HlProviderTest, BalanceQueryWithoutReplyIsAllZero)
{
    const TClbCoeff Coeff = HlProvider.GetCLBCoeff();
    EXPECT_EQ(Coeff.hwMin, 0u);
    EXPECT_EQ(Coeff.shMin, 0u);
    EXPECT_EQ(Coeff.hwMax, 0u);
    EXPECT_EQ(Coeff.shMax, 0u);
    EXPECT_EQ(Library.Link->Lines(), std::vector<std::string>{"=CLBCoeff"});
}

// These four setters take std::uint16_t. Values wider than that are cut at the call, and the line
// shows the 16-bit result padded to eight hex digits.
TEST_F(HlProviderTest, SixteenBitSettersKeepTheLowSixteenBits)
{
    struct TCase {
        void (THlProvider::*Method)(std::uint16_t);
        const char* Word;
    };
    // The word strings include the equals sign, so the expected line is the word, a space and the
    // hex value.
    const TCase Cases[] = {
        {&THlProvider::SetDepBarriersSpeed, "DepBarriersSpeed="},
        {&THlProvider::SetDepKeepDipperAfterSubstanceEnd, "DepKeepDipperAfterSubstanceEnd="},
        {&THlProvider::SetDepKeepPressureBetweenDeposition, "DepKeepPressureBetweenDeposition="},
        {&THlProvider::SetDepOpenPressure, "DepOpenPressure="},
    };
    // Values as the windows hold them, wider than the instrument takes.
    const int Wide[] = {70000, -65504};
    // Each setter gets both wide values on a cleared record, giving two lines per setter.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Word);
        Library.Link->ClearCalls();
        // The cast does the cutting. 70000 - 65536 = 4464 = 0x1170, and -65504 + 65536 = 32 =
        // 0x20, so the lines end in 00001170 and 00000020.
        for (int Value : Wide) (HlProvider.*Case.Method)(static_cast<std::uint16_t>(Value));
        EXPECT_EQ(Library.Link->Lines(), (std::vector<std::string>{std::string(Case.Word) + " 00001170",
                                                                   std::string(Case.Word) + " 00000020"}));
    }
}

// The last guard before the instrument: a window's device value outside the range of the
// unit its window makes it in is not sent; the same word inside it is. On a trough like
// the demonstration one: a dipper of 40000 steps, barriers of 58000, a balance reading
// 4096 to 11296 counts, barrier speeds up to 800 steps per second.
TEST_F(HlProviderTest, ValuesOutsideTheirUnitsRangeAreNotSent)
{
    // CalibrateParam is global. The dipper and barrier1 are copied here and restored at the end,
    // while the ballance is restored by TearDown.
    TCalibrateParam& c = CalibrateParam;
    // Copies taken before SetHwMax, so the last two lines can undo the changes.
    const TLinearMotion dipper = c.dipper, barrier1 = c.barrier1;
    c.dipper.SetHwMax(40000);
    c.barrier1.SetHwMax(58000);
    c.ballance.SetHwMin(4096);
    c.ballance.SetHwMax(11296);
    // The highest barrier speed, converted to the code the instrument receives. Barrier1Speed
    // values above it are refused.
    const double speedTop = c.barrier1.SpeedToCode(c.barrier1.GetMaxSpeed());
    // One row per guarded word: a value the unit takes and one it refuses.
    struct Case {
        void (*Call)(int);
        const char* Word;
        int Inside, Outside;
    };
    // Outside values cover: one past a hard maximum (40001, 58001), negatives, the int extremes,
    // one below the balance minimum (4095), and 300 above its maximum (11596). RdRangePressureDip
    // takes 7200, which is 11296 - 4096, the balance's whole span. A span is judged as a width,
    // not a position.
    const Case cases[] = {
        {[](int v) { HlProvider.DipperMoveDown(v); }, "DipperMoveDown", 40000, 40001},
        {[](int v) { HlProvider.DipperMoveUp(v); }, "DipperMoveUp", 2000, -1},
        {[](int v) { HlProvider.SetDipTopLevel(v); }, "DipTopLevel=", 4000, 2147483647},
        {[](int v) { HlProvider.SetLblDipBottomLevel(v); }, "LblDipBottomLevel=", 1, -5},
        {[](int v) { HlProvider.Barrier1MoveLeft(v); }, "Barrier1MoveLeft", 58000, 58001},
        {[](int v) { HlProvider.SetIstEndPos(v); }, "IstEndPos=", 1, INT32_MIN},
        {[](int v) { HlProvider.SetTdTapePresStop(v); }, "TdTapePresStop=", 11296, 11596},
        {[](int v) { HlProvider.SetDepPressure(v); }, "DepPressure=", 4096, 4095},
        {[](int v) { HlProvider.SetRdRangePressureDip(v); }, "RdRangePressureDip=", 7200, -300},
        {[](int v) { HlProvider.SetBarrier1Speed(v); }, "Barrier1Speed=", 1, 65535},
    };
    // Makes sure 65535 really lies above the barrier's top speed code, so the Barrier1Speed row
    // tests a refusal.
    EXPECT_LT(speedTop, 65535);
    // Each word is tried outside, then at 0, then inside. Only the last two may produce lines.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Word);
        Library.Link->ClearCalls();
        // The refused call must leave the record empty, not send a clamped or altered value.
        k.Call(k.Outside);
        EXPECT_TRUE(Library.Link->Lines().empty());
        // Takes gives the same verdict from the word and value alone, without sending anything.
        EXPECT_FALSE(THlProvider::Takes(k.Word, k.Outside));
        // 0 is a value the process does not use, or a move until stopped.
        k.Call(0);
        // The inside value must go out unchanged, for example DipTopLevel 4000 as "DipTopLevel=
        // 00000FA0".
        k.Call(k.Inside);
        char inside[16];
        // Builds the expected hex exactly as the provider prints it. Sixteen bytes hold the eight
        // digits and the terminator.
        std::snprintf(inside, sizeof inside, "%08X", static_cast<unsigned>(k.Inside));
        // Two lines: the zero, then the inside value. Order matters, since the record keeps call
        // order.
        EXPECT_EQ(Library.Link->Lines(),
                  (std::vector<std::string>{std::string(k.Word) + " 00000000", std::string(k.Word) + " " + inside}));
    }
    // A word whose window sends no calibrated quantity is not judged.
    Library.Link->ClearCalls();
    // 123456 is sent unchanged as 0001E240 (0x1E240 = 65536 + 57920). No range is applied to this
    // word.
    HlProvider.SetFBSensetivity(123456);
    EXPECT_EQ(Library.Link->Lines(), std::vector<std::string>{"FBSensetivity= 0001E240"});
    // A stored value read for a word: kept inside, the default outside.
    EXPECT_EQ(THlProvider::StoredValue("DipTopLevel=", 40000, 7), 40000);
    // One step past the maximum returns the given default, 7.
    EXPECT_EQ(THlProvider::StoredValue("DipTopLevel=", 40001, 7), 7);
    // 4294967296 is 2^32, beyond any 32-bit count. It also returns the default.
    EXPECT_EQ(THlProvider::StoredValue("DipTopLevel=", 4294967296LL, 7), 7);
    // Puts back the units changed above. The balance is left to TearDown.
    c.dipper = dipper;
    c.barrier1 = barrier1;
}

// A 16-bit count of 0xFFFE reaches the line as 0000FFFE. Sign extension would have given FFFFFFFE.
TEST_F(HlProviderTest, CountsWidenedWithoutSign)
{
    const std::uint16_t Count = 0xFFFE;
    HlProvider.SetIstNumCycles(Count);
    HlProvider.SetDepNumLayers(Count);
    EXPECT_EQ(Library.Link->Lines(), (std::vector<std::string>{"IstNumCycles= 0000FFFE", "DepNumLayers= 0000FFFE"}));
}

// Four calls on the same link come out as four lines in call order, each formatted on its own.
TEST_F(HlProviderTest, LinesKeepTheOrderOfTheCalls)
{
    HlProvider.SetExecuteCommand(false);
    HlProvider.SetBarrier1Speed(0x40);
    HlProvider.Barrier1MoveLeft(0x1000);
    HlProvider.Barrier1Stop();
    EXPECT_EQ(Library.Link->Lines(), (std::vector<std::string>{"ExecuteCommand= 0", "Barrier1Speed= 00000040",
                                                               "Barrier1MoveLeft 00001000", "Barrier1Stop"}));
}

// A run's start holds every line until its end: all of them go out, in their order, when
// nothing was refused; none when any value was; a start begun inside another leaves the
// sending to the outer one. A query needs its answer and goes at once.
TEST_F(HlProviderTest, AStartHoldsItsLinesUntilItsEndAndSendsNoneAfterARefusal)
{
    // Uses the global calibration. Only the dipper is changed, and it is restored on the last
    // line.
    TCalibrateParam& c = CalibrateParam;
    const TLinearMotion dipper = c.dipper;
    // Sets the dipper limit that the second run's DipTopLevel= 40001 exceeds by one step.
    c.dipper.SetHwMax(40000);

    // Opens a run: from here, command lines are held instead of sent.
    HlProvider.BeginStart();
    HlProvider.SetBarrier1Speed(0x40);
    HlProvider.StartIsotherm();
    // Both the setter and the start command are held, so nothing has reached the link yet.
    EXPECT_TRUE(Library.Link->Lines().empty());
    std::string name;
    // A query needs its reply now, so it goes out at once, even while the run holds other lines.
    HlProvider.GetDeviceName(name);
    EXPECT_EQ(Library.Link->Lines(), std::vector<std::string>{"=DeviceName"});
    // Ending with sending on and no refusals sends the held lines in order and returns true.
    EXPECT_TRUE(HlProvider.EndStart(true));
    // The query appears first because it went out before the held lines were released.
    EXPECT_EQ(Library.Link->Lines(),
              (std::vector<std::string>{"=DeviceName", "Barrier1Speed= 00000040", "StartIsotherm"}));

    Library.Link->ClearCalls();
    HlProvider.BeginStart();
    HlProvider.SetBarrier1Speed(0x40);
    // One step over the dipper's 40000 maximum: this line is refused and recorded rather than
    // sent.
    HlProvider.SetDipTopLevel(40001);
    HlProvider.SetDipBottomLevel(100);
    HlProvider.StartDeposition();
    // Only one refusal: the other three lines of the run were accepted but held.
    ASSERT_EQ(HlProvider.StartRefusals().size(), 1u);
    // The refusal text names the word and the value in decimal.
    EXPECT_NE(HlProvider.StartRefusals()[0].find("DipTopLevel= 40001"), std::string::npos)
        << HlProvider.StartRefusals()[0];
    // One refusal drops the whole run, so the accepted lines are not sent either, and EndStart
    // returns false.
    EXPECT_FALSE(HlProvider.EndStart(true));
    EXPECT_TRUE(Library.Link->Lines().empty());
    // The refused run is closed; no run stays open after it.
    EXPECT_FALSE(HlProvider.Starting());
    // After the refused start, lines go out as they come again.
    HlProvider.SetBarrier1Speed(0x41);
    EXPECT_EQ(Library.Link->Lines(), std::vector<std::string>{"Barrier1Speed= 00000041"});

    Library.Link->ClearCalls();
    // Two nested opens. Only the outer end may send.
    HlProvider.BeginStart();
    HlProvider.BeginStart();
    HlProvider.SetBarrier1Speed(0x42);
    // The inner end returns true, since nothing was refused, but leaves the sending to the outer
    // end.
    EXPECT_TRUE(HlProvider.EndStart(true));
    EXPECT_TRUE(Library.Link->Lines().empty());
    // The outer end sends the one held line.
    EXPECT_TRUE(HlProvider.EndStart(true));
    EXPECT_EQ(Library.Link->Lines(), std::vector<std::string>{"Barrier1Speed= 00000042"});

    // A start ended without sending sends nothing.
    Library.Link->ClearCalls();
    HlProvider.BeginStart();
    HlProvider.SetBarrier1Speed(0x43);
    // Ending with sending off discards the held line and returns false even though nothing was
    // refused.
    EXPECT_FALSE(HlProvider.EndStart(false));
    EXPECT_TRUE(Library.Link->Lines().empty());

    // A link that is not connected (asked as the start ends) gets none of the start's
    // lines, which it would drop; the next start on a connected link sends only its own.
    Library.Link->ClearCalls();
    HlProvider.BeginStart();
    HlProvider.SetBarrier1Speed(0x44);
    HlProvider.StartIsotherm();
    // Disconnecting after the lines were held shows that the connection is checked at the end of
    // the run, not when each line is made.
    Library.Link->SetConnected(false);
    // The run's lines are dropped, not kept for later, and EndStart reports false.
    EXPECT_FALSE(HlProvider.EndStart(true));
    EXPECT_TRUE(Library.Link->Lines().empty());
    EXPECT_FALSE(HlProvider.Starting());
    Library.Link->SetConnected(true);
    // A new run on the reconnected link; only its own StartIsotherm may go out, not the earlier
    // run's lines.
    HlProvider.BeginStart();
    HlProvider.StartIsotherm();
    EXPECT_TRUE(HlProvider.EndStart(true));
    EXPECT_EQ(Library.Link->Lines(), std::vector<std::string>{"StartIsotherm"});
    // Restores the dipper. The balances are left to TearDown.
    c.dipper = dipper;
}

// Film preparation's volumes (and its rate) are judged by the dispenser the last
// FpPumpType= named: 5000 steps lie inside the pump's travel of 100000 and beyond the doser's
// of 1000. A start that was dropped never named its dispenser.
TEST_F(HlProviderTest, FilmPreparationsVolumesAreJudgedByTheDispenserNamedBeforeThem)
{
    // The doser and the peristaltic pump are set to different ranges, so the same volume is taken
    // by one and refused by the other.
    TCalibrateParam& c = CalibrateParam;
    // Copies of both dispensers, restored at the end.
    const TDoser doser = c.doser;
    const TPeristalticPump pump = c.perilstaticPump;
    c.doser.SetHwMin(0);
    c.doser.SetHwMax(1000);
    c.perilstaticPump.SetHwMin(0);
    c.perilstaticPump.SetHwMax(100000);

    // Names the pump (sent as 1); the 5000-step volume after it fits the pump's 100000.
    HlProvider.SetFpPumpType(THlProvider::fpPeristalticPump);
    HlProvider.SetFpInjectionVolume(5000);
    // Names the doser (sent as 0). The two 5000-step values after it are refused because they
    // exceed the doser's 1000, while 1000 fits.
    HlProvider.SetFpPumpType(THlProvider::fpDoser);
    HlProvider.SetFpInjectionVolume(5000);
    HlProvider.SetFpInjectionVolumeStep(5000);
    HlProvider.SetFpInjectionVolumeStep(1000);
    // Refused lines leave no trace in the record: 5000 appears once as 00001388, and 1000 appears
    // as 000003E8.
    EXPECT_EQ(Library.Link->Lines(),
              (std::vector<std::string>{"FpPumpType= 00000001", "FpInjectionVolume= 00001388", "FpPumpType= 00000000",
                                        "FpInjectionVolumeStep= 000003E8"}));

    // A dropped start leaves the doser named: 5000 steps stay refused.
    Library.Link->ClearCalls();
    // The pump is named inside a run that is then dropped.
    HlProvider.BeginStart();
    HlProvider.SetFpPumpType(THlProvider::fpPeristalticPump);
    HlProvider.EndStart(false);
    // This value is judged by the doser, which is still the named dispenser, so it is refused and
    // nothing is sent.
    HlProvider.SetFpInjectionVolume(5000);
    EXPECT_TRUE(Library.Link->Lines().empty());
    // Names the pump again after the checks. The provider keeps the last named dispenser, and its
    // line is not checked here.
    HlProvider.SetFpPumpType(THlProvider::fpPeristalticPump);
    // Restores both dispensers' ranges.
    c.doser = doser;
    c.perilstaticPump = pump;
}

}  // namespace
