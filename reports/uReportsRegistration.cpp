#include "reports/uReportsRegistration.h"

#include "core/grid/uGridTools.h"
#include "core/shell/uScreenRegistry.h"
#include "reports/uFlexCel.h"

void RegisterReportsScreens(TScreenRegistry &registry)
{
    (void)registry;
    // The main window's Edit > Export writes through this library's workbook writer.
    SetGridExporter(&ExportGridThroughDisplay);
}
