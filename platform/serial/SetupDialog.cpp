// The port's set-up: the window layer's dialog, or a test's interceptor in its place.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/serial/ComPort.h"
#include "platform/serial/SetupDialog.h"

namespace {
TComSetupInterceptor& Interceptor()
{
    static TComSetupInterceptor Hook;
    return Hook;
}

// The window layer's dialog, used by ShowSetupDialog only when no interceptor is set.
TComSetupInterceptor& SetupDialog()
{
    static TComSetupInterceptor Dialog;
    return Dialog;
}
}  // namespace

void SetComSetupDialog(TComSetupInterceptor Dialog) { SetupDialog() = std::move(Dialog); }

// Returns the hook it replaces, so a test can put the earlier one back when it is done.
TComSetupInterceptor SetComSetupInterceptor(TComSetupInterceptor Hook)
{
    TComSetupInterceptor Previous = std::move(Interceptor());
    Interceptor() = std::move(Hook);
    return Previous;
}

// Lists the entries of Folder named ttyS, ttyUSB or ttyACM followed by at least one more
// character. A folder that cannot be read gives an empty list rather than an exception.
std::vector<std::string> SerialDevices(const std::string& Folder)
{
    std::vector<std::string> Devices;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error)) {
        const std::string Name = Entry.path().filename().string();
        for (const char* Prefix : {"ttyS", "ttyUSB", "ttyACM"})
            if (Name.rfind(Prefix, 0) == 0 && Name.size() > std::string(Prefix).size())
                Devices.push_back(Entry.path().string());
    }
    // ttyS2 before ttyS10: by prefix, then by number.
    auto Key = [](const std::string& Path) {
        const std::string Name = std::filesystem::path(Path).filename().string();
        const std::size_t Digits = Name.find_first_of("0123456789");
        // The key is the name up to its first digit, then the number from there. For example,
        // "ttyUSB0" gives ("ttyUSB", 0). A name without digits gives (the whole name, 0).
        return std::make_pair(Name.substr(0, Digits),
                              Digits == std::string::npos ? 0L : std::strtol(Name.c_str() + Digits, nullptr, 10));
    };
    std::sort(Devices.begin(), Devices.end(),
              [&](const std::string& A, const std::string& B) { return Key(A) < Key(B); });
    return Devices;
}

bool TComPort::ShowSetupDialog()
{
    const TComSetupChoice Before{GetPort(), BaudRate, DataBits, StopBits};
    TComSetupChoice Choice = Before;
    bool Accepted = false;
    // The interceptor wins over the dialog. With neither set, Accepted stays false and no setting
    // changes.
    if (Interceptor())
        Accepted = Interceptor()(Choice);
    else if (SetupDialog())
        Accepted = SetupDialog()(Choice);
    if (!Accepted) return false;
    SetPort(Choice.Port);
    BaudRate = Choice.BaudRate;
    DataBits = Choice.DataBits;
    StopBits = Choice.StopBits;
    // Confirming the settings unchanged still stores them, but returns false.
    return Choice.Port != Before.Port || Choice.BaudRate != Before.BaudRate || Choice.DataBits != Before.DataBits ||
           Choice.StopBits != Before.StopBits;
}
