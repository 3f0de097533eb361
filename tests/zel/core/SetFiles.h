// Set files of every kind a process window writes, for the windows' tests that open sets
// as the operator does (File > Open).
#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "zel/accessories/Uaccessorywindow.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Common.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Uisothermcontrol.h"

// A kind of set as a run of its window writes it: the window's own table factory.
struct TSetKind {
    const char* Name;
    const char* TableName;
    std::function<std::unique_ptr<TPTableData>(ISXDataSet*, const std::string&)> MakeTable;
};

inline void PrintTo(const TSetKind& Kind, std::ostream* Out) { *Out << Kind.Name; }

inline const TSetKind SetKinds[] = {
    {"Isotherm", "Isotherm", CreateIsothermTable},
    {"Deposition", "Deposition", CreateDepositionTable},
    {"Roll", "Roll deposition", CreateRollDepositionTable},
    {"Tape", "Tape deposition", CreateTapeDepositionTable},
    {"Disk", "Disk deposition", CreateDiskDepositionTable},
    {"CylinderMembrane", "Cylinder membrane deposition", CreateCylinderMembraneDepositionTable},
    {"TapeDepositionAndRinse", "Tape deposition and rinse", CreateTDARTable},
    {"FilmPreparation", "Film preparation",
     [](ISXDataSet* Set, const std::string& Name) { return CreateAccessoryTable(Set, Name, true, true); }},
};

// A set of the kind with a few rows in every column, written to File.
inline bool WriteSetFile(const TSetKind& Kind, const std::string& File)
{
    ISXDataSet* set = UseDataSetManager.Create();
    if (!set) return false;
    bool written = false;
    if (std::unique_ptr<TPTableData> table = Kind.MakeTable(set, Kind.TableName)) {
        for (int row = 0; row < 5; ++row) {
            table->AddRows(1);
            for (int column = 0; column < table->GetNumColumns(); ++column)
                table->SetData(column, row, static_cast<float>(10 * row + column) + 0.25f);
        }
        TSXPropertyRef<TZelExperimentInfo> info(set, PropExperimentInfo, true);
        WriteFixedText(info.Get()->UserName, "Operator");
        WriteFixedText(info.Get()->CompoundName, "Stearic acid");
        table.reset();
        written = SaveDataSet(File, set);
    }
    UseDataSetManager.Release(set);
    return written;
}
