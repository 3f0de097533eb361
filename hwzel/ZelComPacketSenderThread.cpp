/*
 * Specializes the generic sender thread for the instrument. The constructor fills the command
 * table with the cycle statements, then the instrument's words through a new command set, then the
 * script statements, and keeps that set in CommandSet. Abort adds a process-stop packet to the
 * base abort. Script judging reaches the program through synchronous notices.
 */
#include "hwzel/ZelComPacketSenderThread.h"

#include "hwzel/ScriptCheck.h"
#include "hwzel/ScriptStatements.h"
#include "hwzel/ZelCommandSet.h"

TZelComPacketSenderThread::TZelComPacketSenderThread(TCustomComLink* Owner) : TCustomComPacketSenderThread(Owner)
{
    RegisterCycleStatements();
    CommandSet = RegisterZelCommandSet(*this);
    InstallScriptStatements(*this);
}

void TZelComPacketSenderThread::Abort()
{
    TCustomComPacketSenderThread::Abort();
    // Its own buffer: the sender thread may be building a payload at this moment.
    char Payload[8];
    const int Length = FormatBarePayload(Payload, sizeof Payload, ZelPacket::GroupProcess, ZelPacket::ItemProcessStop);
    SendAbortPacket(Length, Payload);
    ClearAbortWhenIdle();
}

// Without a command set, the thread never counts as dry-running.
bool TZelComPacketSenderThread::DryRunning() const { return CommandSet && !CommandSet->ExecuteCommands; }

TScriptVerdict TZelComPacketSenderThread::JudgeScript(const TScriptStrings& Script)
{
    const TConversionRequest Ask = [this](std::uint32_t Code, double* Value) {
        return static_cast<std::int64_t>(SendNotify(Code, reinterpret_cast<LPARAM>(Value)));
    };
    TScriptCheck Check(Ask, CommandSet && CommandSet->DoserDispenses());
    return Check.Judge(Script, [this] { return MayContinue(); });
}
