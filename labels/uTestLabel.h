#pragma once
#include "labels/uDataStringList.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

class TCore;
class TPgQuery;

// One fixed sample value of the test label: the dialog's group and caption, the token it
// fills and the invented value.
struct TTestLabelField
{
    QString Group;
    QString Caption;
    QString Token;
    QString Value;
};

// Prints one label of a template filled with invented sample data, through the normal
// label queue, in a transaction of its own.
class TCTestLabel
{
public:
    TCTestLabel(TCore &core, TPgQuery &query);

    // The values the dialog shows, in the order they go into the label.
    static const QList<TTestLabelField> &SampleFields();
    // The sample fields, then "[shipfromdate]" and "[printdate]" (DD/MM/YYYY), the fixed
    // detail lines and the remaining types' pairs, then the error lines of errorText.
    static std::unique_ptr<TCDataStringList> BuildData(const QDate &shipFromDate, const QDate &printDate,
                                                      const QString &errorText);
    // The rows queued (0 for a disabled template); failures are raised after the rollback.
    int Print(int templateID, std::unique_ptr<TCDataStringList> data);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
