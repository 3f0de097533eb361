#include "Calibrateparam.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/ui/ShutdownRoutines.h"

TCalibrateParam CalibrateParam;

namespace {

// The global calibration is destroyed with the program's other statics, after the
// platform is gone; it saves itself while the application object goes instead.
void SaveGlobalCalibrationAtShutdown() { CalibrateParam.SaveAtExit(); }

// A settings file of this process that holds nothing but what the units write into it,
// so that their texts can be read back exactly as they would stand in the settings file.
// Memory-backed where the system has such a folder: it is written key by key.
std::string ScratchFileName()
{
    struct stat info {};
    const std::string folder =
        ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0
            ? std::string("/dev/shm")
            : std::filesystem::temp_directory_path().string();
    return folder + "/zel-calibration-" + std::to_string(::getpid()) + ".ini";
}

std::optional<double> StoredNumber(const std::string& Text)
{
    if (const std::optional<double> value = ParseIniFloat(Text); value && std::isfinite(*value)) return value;
    if (const std::optional<int> value = ParseIniInteger(Text)) return *value;
    return std::nullopt;
}

}  // namespace

TCalibrateParam::TCalibrateParam()
{
    section = "CalibrateParam";
    const std::pair<const char*, ICalibrateUnit*> named[] = {
        {"ballance", &ballance},
        {"barrier1", &barrier1},
        {"barrier2", &barrier2},
        {"dipper", &dipper},
        {"tempAir", &tempAir},
        {"tempWater", &tempWater},
        {"revolver", &revolver},
        {"dipperRotator", &dipperRotator},
        {"rotationSpeed", &rotationSpeed},
        {"doser", &doser},
        {"doser2", &doser2},
        {"doserBallance", &doserBallance},
        {"tape", &tape},
        {"rotatingBarrier", &rotatingBarrier},
        {"ADCPlate", &ADCPlate},
        {"doserADCPlate", &doserADCPlate},
        {"surface", &surface},
        {"diskDipper", &diskDipper},
        {"cylDipper", &cylDipper},
        {"perilstaticPump", &perilstaticPump},
    };
    for (const auto& [unitName, unit] : named) {
        unit->SetName(unitName);
        RegisterUnit(unit);
    }
    surface.SetBarriers(&barrier1, &barrier2);
}

TCalibrateParam::~TCalibrateParam()
{
    // At static destruction the platform may already be gone: the global instance never
    // writes from here (its save ran at shutdown, or the program ended abnormally).
    if (this == &CalibrateParam) return;
    SaveAtExit();
}

void TCalibrateParam::LoadFromFile()
{
    TClbModule::Load(fileName);
    TClbBadKeyScope scope(badKeys);
    TIniFile ini(fileName);
    ReadClbInteger(&ini, section, "InputFlowMinInterval", InputFlowMinInterval);
    ReadClbInteger(&ini, section, "InputFlowInterval", InputFlowInterval);
    ReadClbFloat(&ini, section, "FBSensetivityK", FBSensetivityK);
    savedTexts.clear();
    for (auto& [key, text] : KeyTexts()) savedTexts[key] = std::move(text);
    exitSavePending = true;
    if (this == &CalibrateParam) AddShutdownRoutine(SaveGlobalCalibrationAtShutdown);
}

void TCalibrateParam::SaveToFile() { SaveChanges(); }

void TCalibrateParam::SaveAtExit()
{
    if (!exitSavePending) return;
    exitSavePending = false;
    if (!fileName.empty()) SaveChanges();
}

std::vector<std::pair<std::string, std::string>> TCalibrateParam::KeyTexts()
{
    const std::string scratch = ScratchFileName();
    std::remove(scratch.c_str());
    TIniFile(scratch).WriteInOneGo([&] { TClbModule::Save(scratch); });
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string& line : TIniFile(scratch).ReadSectionValues(section)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) texts.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    std::remove(scratch.c_str());
    std::remove((scratch + ".lock").c_str());
    return texts;
}

void TCalibrateParam::SaveChanges()
{
    const std::vector<std::pair<std::string, std::string>> texts = KeyTexts();
    // Nothing could be rendered (no scratch folder): every unit is written as it is.
    TIniFile ini(fileName);
    if (texts.empty()) {
        ini.WriteInOneGo([&] { TClbModule::Save(fileName); });
        return;
    }
    // Every key in one go: another program's write of the file comes before or after it.
    ini.WriteInOneGo([&] { WriteChangedKeys(ini, texts); });
    savedTexts.clear();
    for (const auto& [key, text] : texts) savedTexts[key] = text;
}

void TCalibrateParam::WriteChangedKeys(TIniFile& ini, const std::vector<std::pair<std::string, std::string>>& texts)
{
    for (const auto& [key, text] : texts) {
        const auto saved = savedTexts.find(key);
        if (saved == savedTexts.end() || saved->second != text) {
            ini.WriteString(section, key, text);
            continue;
        }
        // Not changed here. A number the file holds that differs from this program's is
        // another program's calibration and stays; a key the file lacks or cannot read, or
        // the same value written otherwise, is written as this program has it. Decided
        // under the file's lock, against the file as it then stands.
        ini.WriteStringUnless(section, key, text, [ours = text](const std::optional<std::string>& stored) {
            const std::optional<double> theirs = stored ? StoredNumber(*stored) : std::nullopt;
            return theirs && theirs != StoredNumber(ours);
        });
    }
}
