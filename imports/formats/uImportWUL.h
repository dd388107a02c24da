#pragma once

class TImport;

// WUL bills of materials: each parent the file names gets exactly the file's components.
bool ProcessFileWUL_BOM(TImport &import, int logFileID, bool &acceptOnError);
