// Whether the readings of the instrument are the present ones, for the buttons that take a
// reading as a calibration value or a zero (a balance's levels, a drive's zero, a ring
// position, a dipper level) and the windows that show a reading at such a click. The main
// window keeps whether the readings are live: they stop being live when the link goes down
// or the instrument falls silent, and are live again with the first report after that.
#pragma once
#include <string>

class IReadingsWindow;

// True while the last reading is a present one: the main window's own account of it, or,
// without a main window, whether the link is connected.
bool ReadingsLive();
// The box of a reading button clicked while the readings are not live.
std::string NoLiveReadingText();
// A button that takes a reading asks first: true when the readings are live; otherwise
// false after one box (NoLiveReadingText), and the caller takes, stores and shows nothing.
bool CheckLiveReading();
// A window shows its readings again after a click only while they are live: a last
// known reading never passes for a present one.
void RefreshLiveReadings(IReadingsWindow& Window);
