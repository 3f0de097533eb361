#include "platform/ui/SaveDialog.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include "platform/base/FileDates.h"
#include "platform/ui/Dialogs.h"

namespace {

std::string Lower(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return std::tolower(c); });
    return Text;
}

// The extension of the file part of Name, without the dot; empty when it has none.
std::string ExtensionOf(const std::string& Name)
{
    const size_t slash = Name.find_last_of('/');
    const size_t dot = Name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Name.substr(dot + 1);
}

std::vector<std::string> Split(const std::string& Text, char Separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = Text.find(Separator, start);
        parts.push_back(Text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

int TFileDialog::FilterOfName(const std::string& Name) const
{
    const std::string extension = Lower(ExtensionOf(Name));
    if (extension.empty()) return 0;
    const std::vector<std::string> parts = Split(Filter, '|');
    for (size_t i = 1; i < parts.size(); i += 2)
        for (const std::string& pattern : Split(parts[i], ';'))
            if (Lower(pattern) == "*." + extension) return static_cast<int>(i / 2) + 1;
    return 0;
}

std::string TFileDialog::ExtensionOfFilter(int Index) const
{
    const std::vector<std::string> parts = Split(Filter, '|');
    if (parts.size() < 2) return DefaultExt;
    const size_t at = static_cast<size_t>(Index) * 2 - 1;
    if (Index < 1 || at >= parts.size()) return {};
    const std::string pattern = Split(parts[at], ';').front();
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
    const std::string extension = pattern.substr(2);
    return extension.find_first_of("*?") == std::string::npos ? extension : std::string();
}

bool TFileDialog::Execute()
{
    TDialogRequest request;
    request.Kind = FSave ? TDialogKind::SaveFile : TDialogKind::OpenFile;
    request.Caption = Title;
    request.Filter = Filter;
    request.FilterIndex = FilterIndex;
    request.InitialDir = InitialDir;
    request.FileName = FileName;
    const TDialogAnswer answer = ExecuteDialog(request);
    if (answer.Result != mrOk || answer.FileName.empty()) return false;
    std::string name = answer.FileName;
    const int filters = static_cast<int>(Split(Filter, '|').size() / 2);
    const int chosen = answer.FilterIndex >= 1 && answer.FilterIndex <= filters ? answer.FilterIndex : FilterIndex;
    // A typed extension of one of the offered types is the operator's choice, typed
    // rather than picked: the file is written as that type and nothing else.
    int filter = FilterOfName(name);
    if (filter == 0) {
        filter = chosen;
        if (FSave) {
            // The chosen type's extension goes on every name that does not already end in
            // an offered one ("run 20.5C" stays a name, not a type), so what is on disk
            // and its name say the same.
            const std::string extension = ExtensionOfFilter(filter);
            if (!extension.empty()) name += "." + extension;
        } else if (ExtensionOf(name).empty() && !DefaultExt.empty()) {
            name += "." + DefaultExt;
        }
    }
    // The dialog asked before overwriting the name it was given; a name this component
    // completed is asked about here.
    if (FSave && name != answer.FileName && IsExistingFile(name) &&
        MessageDlg(name + " already exists.\nDo you want to replace it?", mtConfirmation, mbYesNo) != mrYes)
        return false;
    FileName = name;
    if (filter >= 1 && filter != FilterIndex) {
        FilterIndex = filter;
        if (filters > 0) DefaultExt = ExtensionOfFilter(filter);
        if (OnTypeChange) OnTypeChange(this);
    }
    return true;
}
