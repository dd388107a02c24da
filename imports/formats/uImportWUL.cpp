/*
 * Loads parent and child component pairs into PRODUCTBOMS and then removes the pairs a listed
 * parent no longer has. ProcessFileWUL_BOM hands the log file's lines one at a time to
 * wul::BomLine, which checks the fields, looks up both products by style and writes the pair. The
 * two share a map of children per parent and a list of parents: BomLine fills them, the closing
 * deletes read them. Those deletes must come after the last line, or components named further down
 * would be missing from the map and lose their rows.
 */
#include "imports/formats/uImportWUL.h"

#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatValues.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

using formatvalues::RequireText;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace wul {

QString Field(const QString &line, int n)
{
    return GetDelimitedField(line, n, u',').trimmed();
}

int ProductByStyle(TPgQuery &q, const QString &style)
{
    // Where several products share a style the lowest PRODUCTID is taken, so the choice does not
    // hang on row order. No match gives -1, which BomLine turns into a refusal.
    return SelectInt(
        q, QStringLiteral("select PRODUCTID from PRODUCTMASTER where STYLENO = :S order by PRODUCTID limit 1"),
        {{QStringLiteral("S"), style}}, -1);
}

// One component line: its pair written with the run time; the parent's children so far
// gain the child.
void BomLine(TPgQuery &q, const QString &line, const QDateTime &runTime, QHash<int, QList<int>> &children,
             QList<int> &parents)
{
    const QString parent = Field(line, 2), child = Field(line, 8), qtyText = Field(line, 10);
    RequireText(parent, QStringLiteral("Parent material number"));
    RequireText(child, QStringLiteral("Child material number"), QStringLiteral("|PARENTSTYLE=") + parent);
    const QString keys = QStringLiteral("|PARENTSTYLE=") + parent + QStringLiteral(" CHILDSTYLE=") + child;
    if (parent == child)
        throw EImportError(QStringLiteral("Parent and child material numbers cannot be the same") + keys);
    RequireText(qtyText, QStringLiteral("Quantity"), keys);
    int qty = 0;
    // Whole numbers of at least one: "2.5", "12abc" and 0 are none.
    if (!formatvalues::ReadInt(qtyText, qty) || qty < 1)
        throw EImportError(QStringLiteral("Invalid quantity") + keys);
    const int parentID = ProductByStyle(q, parent);
    if (parentID == -1)
        throw EImportError(QStringLiteral("Could not find product entry for parent style|PARENTSTYLE=") + parent);
    const int childID = ProductByStyle(q, child);
    if (childID == -1)
        throw EImportError(QStringLiteral("Could not find product entry for child style|CHILDSTYLE=") + child);
    const TSqlParams params{{QStringLiteral("P"), parentID},
                            {QStringLiteral("C"), childID},
                            {QStringLiteral("Q"), qty},
                            {QStringLiteral("T"), runTime}};
    RunSQL(
        q,
        QStringLiteral("update PRODUCTBOMS set UPLOADDATE = :T, UNITQTY = :Q where PARENTPID = :P and CHILDPID = :C"),
        params);
    // The insert runs only when the update matched no row. A pair named twice in one file
    // therefore stays one row, with the quantity of its later line.
    if (q.RowsAffected() == 0)
        RunSQL(q,
               QStringLiteral(
                   "insert into PRODUCTBOMS (PARENTPID, CHILDPID, UNITQTY, UPLOADDATE) values (:P, :C, :Q, :T)"),
               params);
    // Has to stand before the append below: children[parentID] creates the entry, after which this
    // test could not hold. It keeps each parent once in the list, so each gets one delete.
    if (!children.contains(parentID))
        parents.append(parentID);
    children[parentID].append(childID);
}

} // namespace wul

bool ProcessFileWUL_BOM(TImport &import, int logFileID, bool &)
{
    // Taken once, so the pairs written in this run share one UPLOADDATE.
    const QDateTime runTime = QDateTime::currentDateTime();
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        TPgQuery &q = import.WriteQuery();
        QHash<int, QList<int>> children;
        QList<int> parents;
        for (int i = 0; i < run.Lines().size(); ++i) {
            run.SetCurrent(i);
            wul::BomLine(q, run.Lines().at(i).InputLine, runTime, children, parents);
            run.LineCorrect(i);
            if (import.Progress())
                import.Progress()->Step();
        }
        // -1 is no line index: the deletes below belong to a parent, not to the line read last.
        run.SetCurrent(-1);
        // A listed parent keeps exactly the children the file names, whatever the clocks say.
        for (const int parentID : parents)
            RunSQL(q,
                   QStringLiteral("delete from PRODUCTBOMS where PARENTPID = :P and not (CHILDPID = any(:C::int[]))"),
                   {{QStringLiteral("P"), parentID}, {QStringLiteral("C"), IdArrayText(children.value(parentID))}});
    });
}
