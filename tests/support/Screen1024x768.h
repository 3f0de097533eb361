// Included once by a test program whose windows are looked at on a screen of 1024 x 768,
// the smallest the program is used on: Qt's offscreen platform is told that screen before
// the application object is made.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline const bool Screen1024x768 = [] {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zel-screen-1024x768-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({ "screens": [ { "name": "main", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                           R"( "logicalDpi": 96, "logicalWidth": 1024, "logicalHeight": 768 } ] })";
    static const std::string platform = "offscreen:configfile=" + file.string();
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    static const std::filesystem::path remove = file;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(remove, ignored);
    });
    return true;
}();
