#pragma once
#include <QtPlugin>

class TPgQuery;

// What the main window needs of the SKU-label dialog, which a library above core builds
// and registers as "TfrmPrintSKULabels". The screen registry makes the dialog; the main
// window reaches it through this interface.
class ISKULabelsDialog
{
public:
    virtual ~ISKULabelsDialog() = default;
    // With a grid's dataset, labels of its records; without one, of an HU's or DU's lines.
    // Shows the dialog modally, or returns at once when it refuses.
    virtual void ShowSKULabels(TPgQuery *dataSet) = 0;
};

#define ISKULabelsDialog_iid "Zarn5.ISKULabelsDialog"
Q_DECLARE_INTERFACE(ISKULabelsDialog, ISKULabelsDialog_iid)
