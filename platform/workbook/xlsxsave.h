#pragma once
#include <QString>

struct lxw_workbook;

namespace platform {

class Workbook;

// Writes the workbook as an .xlsx file through libxlsxwriter, replacing the file.
// Rows go out in row order in the library's constant-memory mode unless a merge
// spans more than one row, which that mode cannot hold. Raises Exception on failure.
void SaveXlsx(const Workbook &workbook, const QString &path);

// Whether SaveXlsx would stream the workbook in constant-memory mode.
bool SavesInConstantMemory(const Workbook &workbook);

// Closes a workbook made with the library directly, compressed as SaveXlsx compresses;
// the library's error code. For comparisons with the library alone.
int CloseAsSaved(lxw_workbook *book);

} // namespace platform
