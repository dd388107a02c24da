#pragma once
#include "inventory/replenishment/uKanbanCards.h"

#include <QString>

class QWidget;
class TReportLayout;
class TReportLayoutRegistry;
struct TRenderedReport;

// The screen's built-in pick-list layouts, by component name.
const TReportLayoutRegistry &KanbanLayouts();
void BuildKanbanCardsLandscape(TReportLayout &layout);
void BuildKanbanCardsNotUsed(TReportLayout &layout);

// The pick list of a print id's cards, in the layout the client names; raises
// "SYSERR483: Component <name> not found." for a name the screen does not hold.
TRenderedReport PrepareKanbanReport(const TKanbanReport &report);

// Prints a print id's pick list to the default printer, or shows it in the preview.
// Nothing happens for a print id without cards.
void PrintKanbanReport(TCKanbanCards &cards, int printID, bool preview, QWidget *parent);
