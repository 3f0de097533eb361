// The mark an entry field keeps when the program changed what the operator left in it:
// a value held to the field's range, brought to a value the instrument runs, or a table
// cell cut to its column's bounds. A tooltip is gone by the time the operator looks, so
// the mark is a small text drawn by its field, touching it or in free room of the field's
// own group (a floating window widens for it, inside the work area, and goes back to its
// width when the mark goes). It never lies over another control: where no room is free
// (a docked window keeps its dock page's width), a line of the window's own text below
// its controls tells it, naming the field, and the field's frame in the mark's colour
// shows it has something to tell. No tool tip pops up by itself, and the field's own
// tool tip stays as it was. The mark stays until the operator next enters that field or
// a run starts with the value it explains. Every typed field, spin field and table cell
// marks itself through here; windows only give their bounds.
#pragma once
#include <string>
#include "platform/ui/Controls.h"

class QWidget;

// Value as a field of Decimals decimals writes it (whole numbers rounded).
std::string EntryText(double Value, int Decimals);
// Value held as a 32-bit float, as a field of at least MinDecimals decimals writes it: with
// as many more decimals as that float needs to read back as itself.
std::string FloatEntryText(double Value, int MinDecimals);
// Value as such a field shows it, moved inwards by its last decimal where that shown value
// would lie outside [Min, Max]: a field set to its minimum must not read back below it.
double InwardAtDecimals(double Value, double Min, double Max, int Decimals);
// "<Min> to <Max>" as such a field can show them, each end rounded inwards.
std::string BoundsAtDecimals(double Min, double Max, int Decimals);

// Shows Text in the field's mark until the field is next entered. Anchor, in the field's
// own coordinates, is the part the mark belongs to (a table's cell); empty for the whole
// field. A part's mark stays while the keys move within the field, until its owner
// clears it when the part is entered again. A second mark replaces the first.
void MarkChangedEntry(TControl* Field, const std::string& Text, const TRect& Anchor = TRect());
void ClearChangedEntry(TControl* Field);
// Every mark of the window's fields goes: a run started with the values they explain.
void ClearChangedEntries(TControl* Window);
// The mark's text while the operator can see it, empty when the field shows none.
std::string ShownEntryMark(const TControl* Field);
// The mark's text, shown or waiting for its field's window to show; empty when the field
// has no mark.
std::string EntryMarkText(const TControl* Field);
// The drawn mark, or null (for checking where it lies in its window); null too while the
// field's tool tip tells the mark, where the field lies in no window.
QWidget* EntryMarkWidget(const TControl* Field);
