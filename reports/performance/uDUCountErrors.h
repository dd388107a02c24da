#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>

class TCore;
class TPgQuery;

// The choices of the DU count error file: filters, sort and the three format options.
struct TDUCountErrorOptions
{
    enum TDates { AllDates, BeforeOrOn, AfterOrOn, Between };
    enum TSort { ByDU, ByOrder, ByUser, ByDate };

    bool FilterDU = false;
    QString DUNo;
    bool FilterOrder = false;
    QString OrderNo;
    TDates Dates = AllDates;
    QDate FirstDate;
    QDate SecondDate;
    TSort Sort = ByDU;
    bool Repeat = true;
    bool ColumnNames = true;
    bool Parameters = false;
};

// The despatch-unit count results as a CSV text: the optional filter line, the optional
// column-name line and one line per counted item. The filter line only shows the
// choices; the query takes them as bound values. Reads only.
class TCDUCountErrors
{
public:
    TCDUCountErrors(TCore &core, TPgQuery &query);

    // "Not Filtered. " or "WHERE " and the filter text, then the sort text.
    static QString ParameterLine(const TDUCountErrorOptions &options);
    // The whole file, UTF-8, every line ended by CR LF.
    QByteArray Build(const TDUCountErrorOptions &options);
    // Builds the file and then replaces path with it; nothing is written when the read fails.
    void WriteFile(const QString &path, const TDUCountErrorOptions &options);

private:
    [[maybe_unused]] TCore &FCore;
    TPgQuery &FQuery;
};
