#include "zel/core/Linkstate.h"

#include <cstring>

#include "hwzel/ZelCommandTable.h"
#include "zel/core/Common.h"
#include "zel/core/Hlprovider.h"

TLinkStatus LinkStatus;

TLinkState TLinkStatus::State() const
{
    if (FSimulate) return TLinkState::Simulated;
    if (!HlProvider.LinkConnected()) return TLinkState::Disconnected;
    if (FReconnecting) return TLinkState::Reconnecting;
    if (FSilent) return TLinkState::Silent;
    return TLinkState::Connected;
}

bool TLinkStatus::LetsThrough(TLinkState State, TLineRole Role)
{
    switch (State) {
    case TLinkState::Connected:
        return true;
    case TLinkState::Silent:
        // What the program already stopped stays stopped once the instrument answers;
        // a link switch makes no packet. Anything else would act by itself later.
        return Role == TLineRole::Stop || Role == TLineRole::LinkSwitch;
    case TLinkState::Reconnecting:
        // The set-up lines wait for the instrument's answer behind the link's own wait.
        return Role == TLineRole::Stop || Role == TLineRole::SetUp || Role == TLineRole::LinkSwitch;
    case TLinkState::Disconnected:
    case TLinkState::Simulated:
        return false;
    }
    return false;
}

namespace {

// The words that halt a drive or a process.
constexpr const char* StopWords[] = {
    "ProcessStop",    "DriveAllStop", "Barrier1Stop",        "Barrier2Stop",      "DipperStop",   "DoserStop",
    "RotBarrierStop", "TapeStop",     "PeristalticPumpStop", "StopDipperRotator", "StopRevolver",
};
// The lines the program sends the instrument after a connect.
constexpr const char* SetUpWords[] = {"InputFlowInterval=", "CLBCoeff="};

bool IsOneOf(const std::string& Word, const auto& Words)
{
    for (const char* word : Words)
        if (Word == word) return true;
    return false;
}

}  // namespace

TLineRole RoleOfLine(const std::string& Line)
{
    const std::string word = Line.substr(0, Line.find(' '));
    if (IsOneOf(word, StopWords)) return TLineRole::Stop;
    if (IsOneOf(word, SetUpWords)) return TLineRole::SetUp;
    const TZelWord* entry = FindZelWord(word);
    if (!word.empty() && word.front() == '=') return TLineRole::Query;
    if (entry && entry->Group == 0) return TLineRole::LinkSwitch;
    return TLineRole::Command;
}

std::string LinkStateText(TLinkState State)
{
    switch (State) {
    case TLinkState::Connected:
        return GetResString("Connected", "Connected");
    case TLinkState::Silent:
        return GetResString("Not responding", "Not responding");
    case TLinkState::Reconnecting:
        return GetResString("Reconnecting", "Reconnecting");
    case TLinkState::Simulated:
        return GetResString("Simulated", "Simulated");
    case TLinkState::Disconnected:
        break;
    }
    return GetResString("Disconnected", "Disconnected");
}
