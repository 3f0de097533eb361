/*
 * Turns a data-set table into what a grid and the operator see: column headings, value texts,
 * typed text checked into floats, and a notice about cells holding no finite value.
 * TTableGridSource keeps one TPTableData for the table it shows and answers the grid's cell
 * queries from it. Row 0 holds headings and column 0 holds row numbers, so every grid index is the
 * table index plus one. The experiment window uses the free functions too, so its cell edits,
 * graph notices and text export share the same headings and limits.
 */
#include "zel/experiment/Tablegridsource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/tabrix/SXDataSet.h"
#include "platform/base/FloatFormat.h"

std::string TableColumnHeading(const TSXColumnInfo& Info, const char* Between)
{
    // The unit is read first so that an empty unit adds neither Between nor text. Column "A" with
    // unit "mN/m" and Between ", " reads "A, mN/m"; without a unit it reads just "A".
    const std::string Unit = ReadFixedText(Info.Unit);
    return ReadFixedText(Info.ShortName) + (Unit.empty() ? std::string() : Between + Unit);
}

std::string TableValueText(float Value) { return FloatToStrF(Value, ffFixed, 12, 3); }

std::optional<float> TableCellValue(const std::string& Text)
{
    double value = 0;
    // TryStrToFloat with dsPointOrComma accepts either separator. Text that is no number gives
    // none before any range check.
    if (!TryStrToFloat(Text, value, dsPointOrComma)) return std::nullopt;
    constexpr double Largest = std::numeric_limits<float>::max();
    // Half a step of the float grid beyond the largest float still rounds to it.
    const double roundsToLargest = Largest + std::ldexp(1.0, std::numeric_limits<float>::max_exponent - 25);
    // The negated test also refuses NaN, for which every comparison is false, and both infinities.
    // Text such as "1e39" lies far past the bound and is refused.
    if (!(std::fabs(value) < roundsToLargest)) return std::nullopt;
    // A value past the largest float but within the half step is clamped instead of cast, so it
    // becomes the largest float or its negative, never infinity.
    return static_cast<float>(std::clamp(value, -Largest, Largest));
}

std::string TableCellRange()
{
    // Seven digits of the largest float, rounded towards zero: every value told is taken.
    const std::string largest = FloatToStrF(std::numeric_limits<float>::max(), ffExponent, 7, 0);
    return "a number from -" + largest + " to " + largest;
}

TNonFiniteCells FindNonFiniteCells(ISXDataField* Table)
{
    TNonFiniteCells found;
    TPTableData data(Table);
    // An invalid table gives Count 0, with both positions left at -1.
    if (!data.Valid) return found;
    for (int c = 0; c < data.GetNumColumns(); ++c)
        for (int r = 0; r < data.GetNumRows();) {
            int count = 0;
            const float* cells = std::as_const(data).GetCellRun(c, r, count);
            if (!cells) break;
            for (int i = 0; i < count; ++i) {
                if (std::isfinite(cells[i])) continue;
                // The first in the order of the rows, as the table view shows them.
                if (found.Count++ == 0 || r + i < found.FirstRow) {
                    found.FirstColumn = c;
                    found.FirstRow = r + i;
                }
            }
            r += count;
        }
    return found;
}

std::string NonFiniteCellsNotice(ISXDataField* Table)
{
    const TNonFiniteCells found = FindNonFiniteCells(Table);
    if (found.Count == 0) return {};
    // A second view of the table supplies the table's name and the heading of the first bad cell's
    // column.
    TPTableData data(Table);
    const char* name = data.GetTableName();
    const TSXColumnInfo* column = data.GetColumnInfo(found.FirstColumn);
    const std::string where =
        (column ? ReadFixedText(column->ShortName) : std::string()) + ", row " + std::to_string(found.FirstRow + 1);
    const bool one = found.Count == 1;
    return "The table " + std::string(name ? name : "") + " holds " + std::to_string(found.Count) +
           (one ? " value that is no finite number (" : " values that are no finite numbers (the first: ") + where +
           "). Graphs draw the table without " + (one ? "it." : "them.");
}

TTableGridSource::TTableGridSource() = default;
TTableGridSource::~TTableGridSource() = default;

void TTableGridSource::SetTable(ISXDataField* Table)
{
    // The old view goes first, so a null or invalid table leaves the source empty, and every query
    // then answers as for no table.
    FData.reset();
    if (!Table) return;
    FData = std::make_unique<TPTableData>(Table);
    if (!FData->Valid) FData.reset();
}

ISXDataField* TTableGridSource::Table() const { return FData ? FData->Field : nullptr; }

int TTableGridSource::TableRows() const { return FData ? FData->GetNumRows() : 0; }

int TTableGridSource::TableColumns() const { return FData ? FData->GetNumColumns() : 0; }

int TTableGridSource::ColCount() const { return TableColumns() + 1; }

// Example: a table with 0 rows gives RowCount 2, the titles and one blank row. CellText returns
// empty for that row because Row 1 exceeds TableRows 0.
int TTableGridSource::RowCount() const { return std::max(TableRows(), 1) + 1; }

std::string TTableGridSource::CellText(int Col, int Row) const
{
    if (!FData || Col < 0 || Col > TableColumns() || Row < 0 || Row > TableRows()) return {};
    if (Row == 0) {
        // Column 0 of the title row stays empty above the row numbers.
        const TSXColumnInfo* Info = Col > 0 ? FData->GetColumnInfo(Col - 1) : nullptr;
        return Info ? TableColumnHeading(*Info, ", ") : std::string();
    }
    if (Col == 0) return std::to_string(Row);
    // Grid cell (Col, Row) shows table cell (Col - 1, Row - 1).
    return TableValueText(FData->GetData(Col - 1, Row - 1));
}
