// The link's fixed texts: notices to the program and lines for the traffic monitor.
// These notices travel by address, so each is one static text that lives for the whole run.
#pragma once
#include "hwzel/hwzel.h"

namespace LinkTexts {
inline constexpr const char* DeviceNotResponding = HlDeviceNotResponding;
inline constexpr const char* ComPortError = HlComPortError;
inline constexpr char CommandError[] = "Command error!";
inline constexpr char ManyCycles[] = "Error! Many the enclosed cycles.";
inline constexpr char ScriptRunning[] = "Script running!";
inline constexpr char ScriptFinished[] = "Script finished!";
inline constexpr char ProcessAborted[] = "Process aborted";
inline constexpr char DecodeError[] = "Error of decode value!";
inline constexpr char DisconnectedAfterSetup[] =
    "The device is disconnected. Choose a port that opens in Device settings, then Connect.";

inline constexpr char SentPrefix[] = "sent: ";
inline constexpr char ReceivedPrefix[] = "received: ";
inline constexpr char CheckSumPrefix[] = "Err CheckSum: ";
inline constexpr char WriteFailed[] = "Write data failed !!!";
inline constexpr char WriteTimeout[] = "Write data timeout !!!";
inline constexpr char AwaitingSilence[] = "Device silent: waiting for it to answer, not writing again";
inline constexpr char GivenUpAfterClose[] = "Port closed meanwhile: the line left unanswered is not written again";
inline constexpr char PayloadTooLong[] = "Payload too long, not sent";
inline constexpr char LateReplyPrefix[] = "late reply dropped: ";
inline constexpr char Refused[] = "refused";
}  // namespace LinkTexts
