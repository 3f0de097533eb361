#include "Calibrateparam.h"

#include <cmath>
#include <map>
#include <optional>

#include "platform/base/Strings.h"
#include "platform/ui/ShutdownRoutines.h"

TCalibrateParam CalibrateParam;

namespace {

// The global calibration is destroyed with the program's other statics, after the
// platform is gone; it saves itself while the application object goes instead.
void SaveGlobalCalibrationAtShutdown() { CalibrateParam.SaveAtExit(); }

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
    // The units' writes collected, not made: each key's text exactly as it would stand in
    // the file, the last write of a key counting, in the order the keys were first written.
    TIniFile ini(fileName);
    const std::vector<TIniWrite> writes = ini.CollectWrites([&] {
        for (ICalibrateUnit* unit : Units()) unit->Save(&ini, section);
    });
    std::vector<std::pair<std::string, std::string>> texts;
    std::map<std::string, std::size_t> at;
    for (const TIniWrite& write : writes) {
        if (!SameText(write.Section, section)) continue;
        const auto [known, added] = at.emplace(UpperCase(write.Ident), texts.size());
        if (added)
            texts.emplace_back(write.Ident, write.Value);
        else
            texts[known->second].second = write.Value;
    }
    return texts;
}

void TCalibrateParam::SaveChanges()
{
    const std::vector<std::pair<std::string, std::string>> texts = KeyTexts();
    // Every key in one go: another program's write of the file comes before or after it.
    TIniFile ini(fileName);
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
