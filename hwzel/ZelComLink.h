// The instrument's link: the device-state and point records filled from info packets,
// the handlers of info and message packets, and the two local lines of SendCommand.
// Each record goes to the program as a copy carried by its notice (TLinkNotifier); the
// link keeps only the device's last state, for its own cell moves.
#pragma once
#include <cstdint>
#include <mutex>
#include "hwzel/CustomComLink.h"
#include "hwzel/ZelComPacketSenderThread.h"

class TZelComLink : public TCustomComLink {
public:
    TZelComLink();
    ~TZelComLink() override;

    void LoadSettings() override;
    int SendCommand(std::string Line, void* Result, int ResultSize) override;

    // Creates the traffic monitor window on first use and shows it.
    void ShowTrafficMonitor();

    TZelComPacketSenderThread* Thread() const { return FThread; }
    // The device's last state, as the receive thread left it (the sender's cell move and
    // tests read it).
    TDeviceState DeviceState() const;

private:
    void RegisterReceiveHandlers();
    bool InfoDeviceState(const TRCmdEventDetails& D);
    bool InfoDeviceStateRotator(const TRCmdEventDetails& D);
    bool InfoCylBalance(const TRCmdEventDetails& D);
    bool InfoIsotherm(const TRCmdEventDetails& D);
    bool InfoDeposition(const TRCmdEventDetails& D);
    bool InfoTape(const TRCmdEventDetails& D);
    bool InfoRoll(const TRCmdEventDetails& D);
    bool InfoDisk(const TRCmdEventDetails& D);
    bool InfoCyl(const TRCmdEventDetails& D);
    bool InfoTdar(const TRCmdEventDetails& D);
    bool InfoFilmPrep(const TRCmdEventDetails& D);

    // A report fills some fields of the state: the others keep their last values.
    template <typename TFill>
    TDeviceState UpdateDeviceState(TFill Fill);

    TZelComPacketSenderThread* FThread = nullptr;  // owned by the base
    mutable std::mutex FDeviceStateLock;
    TDeviceState FDeviceState{};
    // A point whose packet leaves out the second barrier keeps its last position; only
    // the receive thread touches these.
    TIsothermPoint FIsothermPoint{};
    TDepositionPoint FDepositionPoint{};
};
