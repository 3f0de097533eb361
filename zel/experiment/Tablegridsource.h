// A table of a data set as the cells of a grid: a title row of column headings, a column
// of row numbers, and each value made into text only when the grid asks for it.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/GridSource.h"

class ISXDataField;
class TPTableData;
struct TSXColumnInfo;

// The column's short name, and its unit after Between when it has one.
std::string TableColumnHeading(const TSXColumnInfo& Info, const char* Between);
// A value as the table view shows it: fixed notation, 3 decimals, 12 digits of precision.
std::string TableValueText(float Value);

// Every cell of a set's table is a 32-bit float. Text typed for a cell becomes its value
// only when it is a number (with "." or ",") the cell holds: finite and within the float
// range (a value beyond the last float by less than its rounding is that float). None
// otherwise: no infinity or NaN ever reaches a set from typed text.
std::optional<float> TableCellValue(const std::string& Text);
// The values a cell takes, as the operator is told them: "a number from ... to ...".
std::string TableCellRange();

// The cells of a table that hold no finite value (a set written before such values were
// refused may hold some): how many, and where the first one is.
struct TNonFiniteCells {
    int Count = 0;
    int FirstColumn = -1;
    int FirstRow = -1;
};
TNonFiniteCells FindNonFiniteCells(ISXDataField* Table);
// What the operator is told of such cells before a graph draws the table without them;
// empty when the table has none.
std::string NonFiniteCellsNotice(ISXDataField* Table);

class TTableGridSource : public TGridSource {
public:
    TTableGridSource();
    ~TTableGridSource() override;

    // The table shown (null for none); held while shown, so a table whose set is gone
    // still answers.
    void SetTable(ISXDataField* Table);
    ISXDataField* Table() const;
    int TableRows() const;
    int TableColumns() const;

    // A table without rows still has one blank row under its titles.
    int ColCount() const override;
    int RowCount() const override;
    std::string CellText(int Col, int Row) const override;

private:
    std::unique_ptr<TPTableData> FData;
};
