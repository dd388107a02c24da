#pragma once
#include <QString>

#include <functional>

class TCEventDisplay;
class TPgQuery;

// The product master extract is written by the reports library, which builds on this
// one: it installs the writer here at its registration; until then there is none. The
// writer reads through query, reports through the display, stops when the display is
// stopped, and returns false with the failure's text in error.
using TProductMasterExtractor = std::function<bool(TPgQuery &query, TCEventDisplay &display, QString &error)>;
TProductMasterExtractor SetProductMasterExtractor(TProductMasterExtractor extractor);
bool HasProductMasterExtractor();

// Runs the installed writer; false with the failure's text in error (also when no
// writer is installed).
bool RunProductMasterExtract(TPgQuery &query, TCEventDisplay &display, QString &error);
