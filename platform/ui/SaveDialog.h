// TOpenDialog and TSaveDialog: the file dialogs as components that keep their file name,
// filter list, chosen filter and default extension from one use to the next. The open
// dialog offers existing files only; the save dialog asks before it overwrites one.
#pragma once
#include <string>
#include "platform/base/Types.h"

class TFileDialog : public TObject {
public:
    std::string Title;
    // "Text (*.txt)|*.txt|Bitmap (*.bmp)|*.bmp": pairs of description and pattern.
    std::string Filter;
    int FilterIndex = 1;     // 1-based
    std::string DefaultExt;  // without the dot
    std::string FileName;
    std::string InitialDir;

    // Runs the dialog; true when the operator chose a file. FilterIndex becomes the type
    // the operator chose: the offered type the typed name's extension names, else the
    // filter he left chosen in the dialog. A saved name that does not end in an offered
    // type's extension gets the chosen type's extension (none for "*.*"; DefaultExt when
    // no filters are offered), and is asked about before it replaces a file.
    bool Execute();

    // Raised when the chosen filter changes.
    TNotifyEvent OnTypeChange;

    // The 1-based filter whose pattern matches the extension of Name, or 0.
    int FilterOfName(const std::string& Name) const;
    // The extension filter Index (1-based) stands for, without the dot: "" for a pattern
    // such as "*.*"; DefaultExt when the dialog offers no filters.
    std::string ExtensionOfFilter(int Index) const;

protected:
    explicit TFileDialog(bool Save) : FSave(Save) {}

private:
    bool FSave;
};

class TOpenDialog : public TFileDialog {
public:
    TOpenDialog() : TFileDialog(false) {}
};

class TSaveDialog : public TFileDialog {
public:
    TSaveDialog() : TFileDialog(true) {}
};
