// The protocol half of the device link: the serial port with its packet splitter, the
// sender thread, the routing of received packets to handlers by kind, the settings of
// the port and the received-data log. The instrument's link derives from it.
#pragma once
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include "hwzel/CustomComPacketSenderThread.h"
#include "hwzel/LinkNotifier.h"
#include "hwzel/WireProtocol.h"
#include "hwzel/hwzel.h"
#include "platform/base/IniFiles.h"
#include "platform/kvcls/kvcls.h"

class TComPort;
class TComDataPacket;

// Receives the monitor's lines (prefix and text) on the thread that produced them.
using TMonitorSink = std::function<void(const std::string& Prefix, const std::string& Text)>;

class TCustomComLink : public IHardwareLink {
public:
    TCustomComLink();
    virtual ~TCustomComLink();
    TCustomComLink(const TCustomComLink&) = delete;
    TCustomComLink& operator=(const TCustomComLink&) = delete;

    bool Connect() override;
    void Disconnect() override;
    bool IsConnected() override;
    void SetNotifyTarget(HWND Wnd, UINT Msg) override;
    void SetSettingsFile(int Reserved, const char* FileName) override;
    void LoadSettings() override;
    // Writes the port keys this program changed since it loaded or last wrote them (and
    // those the file lacks): a port another program on the folder chose meanwhile stays
    // unless this one chose another. A link that never loaded its settings writes none.
    void SaveSettings() override;
    int SendCommand(std::string Line, void* Result, int ResultSize) override;
    bool RunScript(const TScriptStrings* Script) override;
    void AbortScript() override;

    void RegisterInfoHandler(const std::string& Kind, TRCmdHandler Handler);
    void RegisterMessageHandler(const std::string& Code, TRCmdHandler Handler);

    // The splitter's packet event (receive thread): checksum, logs, dispatch.
    void PacketReceived(TObject* Sender, const std::string& Text);
    void DispatchPacket(const char* Body, std::size_t Length);

    void LogToMonitor(const char* Prefix, const std::string& Text);
    void LogToFile(const std::string& Text);
    // The traffic monitor attaches here; an empty sink detaches it.
    void SetMonitorSink(TMonitorSink Sink);

    TComPort* Port() const { return FPort.get(); }
    // The port's set-up dialog. A confirmed change is written to the settings file at
    // once, and an open port is opened again with it; a port that cannot open is told
    // and leaves the link disconnected. Settings, link and line thus always agree.
    void ShowPortSetup();
    TCustomComPacketSenderThread* SenderThread() const { return FSenderThread.get(); }
    // How often the port was closed so far (a Disconnect, a set-up that opened it again):
    // an exchange that began before a close knows its port was closed meanwhile.
    unsigned PortCloses() const { return FPortCloses.load(); }

    // How long a caller of SendCommand waits for its reply.
    static constexpr unsigned ReplyTimeoutMs = 10000;

    // The way the receive side's notices reach the program: measured records go by copy,
    // bounded (see TLinkNotifier).
    TLinkNotifier& Notifier() { return FNotifier; }

protected:
    void PostNotify(std::uint32_t Code, LPARAM Payload);
    // Stops the sender thread and the receive thread; a derived link calls it first in
    // its destructor, since both threads use what the derived link owns.
    void Shutdown();
    void SetSenderThread(std::unique_ptr<TCustomComPacketSenderThread> Thread);
    const std::string& SettingsFile() const { return FSettingsFile; }

private:
    // The port keys as they reach the settings file, and their write by the one rule.
    void WritePortKeys(TIniFile& Ini);
    void WritePortSettings();
    void ClosePort();
    std::string FSettingsFile;
    TStoredKeys FStoredKeys;
    std::unique_ptr<TComPort> FPort;
    std::unique_ptr<TComDataPacket> FPacket;
    std::unique_ptr<TCustomComPacketSenderThread> FSenderThread;
    TResGuard FMonitorLock;
    TMonitorSink FMonitorSink;
    // Checked before the locks, so the receive path pays nothing while no one listens.
    std::atomic<bool> FMonitorAttached{false};
    std::atomic<bool> FLogOpen{false};
    TRCmdVector FInfoHandlers;
    TRCmdVector FMessageHandlers;
    TLinkNotifier FNotifier;
    std::mutex FLogLock;
    std::ofstream FLog;
    bool FShutDown = false;
    std::atomic<unsigned> FPortCloses{0};
};
