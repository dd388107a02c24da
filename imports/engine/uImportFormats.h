#pragma once
#include "imports/engine/uImportMethods.h"

#include <QList>
#include <QString>

#include <utility>

// The import methods of the formats built into this library, by published name.
QList<std::pair<QString, TImportMethod>> ImportFormatMethods();
