/*
 * Says whether the instrument's readings are live, and acts on it: a reading taken while they are
 * not is refused with an error box, and a window's indicators refresh only while they are. The
 * main window's answer comes first; without it, the provider's link decides.
 */
#include "zel/core/Livereading.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "zel/core/Common.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Mainservices.h"
#include "zel/core/Windowroles.h"

bool ReadingsLive()
{
    if (const std::optional<bool> live = MainReadingsLive()) return *live;
    // Without a main window nothing follows the reports: the link's own state is all
    // there is to go by.
    return HlProvider.LinkConnected();
}

std::string NoLiveReadingText()
{
    static const char* const NoReading =
        "The device sends no readings now (it is not connected or does not respond): nothing was taken.";
    static const char* const Again = "Try again once the readings show.";
    // Each sentence is looked up on its own, so the box shows them on two lines.
    return GetResString(NoReading, NoReading) + "\n" + GetResString(Again, Again);
}

bool CheckLiveReading()
{
    if (ReadingsLive()) return true;
    Application->MessageBox(NoLiveReadingText(), Application->Title, MB_OK | MB_ICONERROR);
    return false;
}

void RefreshLiveReadings(IReadingsWindow& Window)
{
    // While readings are not live, the indicators keep their last values.
    if (ReadingsLive()) Window.RefreshIndicators();
}
