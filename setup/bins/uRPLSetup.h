#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class TCore;
class TPgQuery;

// The pick-face set-up file of the bin maintenance screen: one line per bin with its
// description, reference, dimension, replenishment item and settings (21 fields).
class TCRPLSetup
{
public:
    static const QString Header;
    static constexpr int FieldCount = 21;

    TCRPLSetup(TCore &core, TPgQuery &query);

    // The line of the bin list's current row; fields quoted where they need it, the
    // source areas' commas written as "|".
    static QString ExportLine(TPgQuery &bins);

    // Every line under a savepoint of its own, numbered from 0 (the header). A refused
    // line is reported as "Row: " + number + ": " + reason and the next ones are still
    // checked; with any refusal the whole file is rolled back, else committed. Gives the
    // refusals. step runs after every line but a header.
    QStringList Import(const QStringList &lines, const std::function<void()> &step = {});

    // The file's lines; raises when it cannot be read.
    static QStringList ReadLines(const QString &fileName);
    static void WriteLines(const QString &fileName, const QStringList &lines);

private:
    // Checks and writes one line's bin; raises the line's refusal.
    void ImportLine(const QStringList &fields);

    TCore &FCore;
    TPgQuery &FQuery;
};
