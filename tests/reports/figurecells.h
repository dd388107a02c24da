#pragma once
// Checks that a report cell read back with openpyxl is a number a spreadsheet can add
// up, with its value and number format.
#include "openpyxlread.h"

#include <gtest/gtest.h>

#include <QMetaType>

inline bool IsNumberCell(const PyxlCell &c)
{
    const int type = c.value.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int ||
           type == QMetaType::ULongLong;
}

// A number cell of the value, in the format; the caption names the column in a failure.
inline ::testing::AssertionResult NumberCell(const PyxlSheet &s, int row, int col, double value, const QString &format,
                                             const char *caption)
{
    const PyxlCell c = s.cell(row, col);
    if (!IsNumberCell(c))
        return ::testing::AssertionFailure() << caption << " (" << PyxlBook::CellRef(row, col).toStdString()
                                             << ") holds no number: \"" << c.value.toString().toStdString() << "\"";
    if (std::abs(c.value.toDouble() - value) > 1e-9)
        return ::testing::AssertionFailure() << caption << " is " << c.value.toDouble() << ", not " << value;
    if (c.numberFormat != format)
        return ::testing::AssertionFailure() << caption << " has the format \"" << c.numberFormat.toStdString()
                                             << "\", not \"" << format.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}
