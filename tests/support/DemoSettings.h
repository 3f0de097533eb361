// The settings the start script writes into a fresh program folder to describe the
// demonstration trough, read back as sections of keys.
#pragma once
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "TestSupport.h"

using TIniSections = std::map<std::string, std::map<std::string, std::string>>;

// The sections of a settings file's text.
inline TIniSections ReadIniSections(const std::string& Text)
{
    TIniSections sections;
    std::istringstream in(Text);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[')
            current = line.substr(1, line.find(']') - 1);
        else if (line.find('=') != std::string::npos)
            sections[current][line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return sections;
}

// What tools/demo-settings.sh writes into a fresh zel.ini (empty when the script fails).
inline TIniSections DemoSettings()
{
    TTempDir dir;
    const std::string ini = dir.File("zel.ini");
    const std::string command =
        "bash -c 'source \"" + SourceDir() + "tools/demo-settings.sh\" && zel_demo_settings \"" + ini + "\" /dev/null'";
    if (std::system(command.c_str()) != 0) return {};
    return ReadIniSections(ReadFileText(ini));
}

// The start script's settings as a settings file's text, without the sections that name the
// libraries and the port, which a test gives itself.
inline std::string DemoSettingsText()
{
    std::string text;
    for (const auto& [section, keys] : DemoSettings()) {
        if (section == "Common" || section == "PortSettings") continue;
        text += "[" + section + "]\n";
        for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    }
    return text;
}
