#include "imports/uIP_PO.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TIP_PO::TIP_PO(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TIP_PO::WriteIntakeLine(int mode, bool allowZero, bool withDetail)
{
    TCIntakeLine &line = FIntakeLine;
    RunSQL(FQuery,
           QStringLiteral("select INTAKELINEID, ORDEREDQTY, RECEIVEDQTY, INPUTLINE from INTAKELINE "
                          "where POID = :POID and ITEMID = :ITEMID order by INTAKELINEID limit 1"),
           {{QStringLiteral("POID"), line.POID}, {QStringLiteral("ITEMID"), line.ItemID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        InsertIntakeLine();
        return;
    }
    line.IntakeLineID = FQuery.FieldByName("INTAKELINEID").AsInteger();
    const int stored = FQuery.FieldByName("ORDEREDQTY").AsInteger();
    const int received = FQuery.FieldByName("RECEIVEDQTY").AsInteger();
    FStoredInputLineNull = FQuery.FieldByName("INPUTLINE").IsNull();
    FQuery.Close();

    switch (mode) {
    case 0: throw Exception(QStringLiteral("Intakeline already exists|PO=") + QString::number(line.POID));
    case 1: return;
    case 2: line.NewOrderedQty = line.Quantity; break;
    case 3: line.NewOrderedQty = stored + line.Quantity; break;
    case 4: line.NewOrderedQty = stored - line.Quantity; break;
    default:
        // No caller writes other modes; an unknown one must not pass as "keep".
        throw Exception(QStringLiteral("Invalid intake line write mode|MODE=") + QString::number(mode));
    }
    if (line.NewOrderedQty < received)
        throw Exception(QStringLiteral("Cannot decrease ordered qty, already received more|POID=")
                        + QString::number(line.POID) + QStringLiteral(" NEWORD=")
                        + QString::number(line.NewOrderedQty));
    if (line.NewOrderedQty == 0 && !allowZero)
        throw Exception(QStringLiteral("New order quantity cannot be zero|POID=") + QString::number(line.POID));
    if (withDetail)
        UpdateIntakeLineWithDetail();
    else
        UpdateIntakeLine();
}

void TIP_PO::InsertIntakeLine()
{
    const TCIntakeLine &line = FIntakeLine;
    RunSQL(FQuery,
           QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, "
                          "REJECTEDQTY, CREATEUID, INPUTLINE, STATUSID, INTAKELINENO) values (:POID, :ITEMID, :QTY, 0, "
                          "0, 0, 0, 0, :INPUTLINE, 1030, :LINENO)"),
           {{QStringLiteral("POID"), line.POID},
            {QStringLiteral("ITEMID"), line.ItemID},
            {QStringLiteral("QTY"), line.Quantity},
            {QStringLiteral("INPUTLINE"), line.InputLine.isNull() ? QVariant() : QVariant(line.InputLine)},
            {QStringLiteral("LINENO"), TextOrNull(line.IntakeLineNo)}});
}

void TIP_PO::UpdateIntakeLine()
{
    const TCIntakeLine &line = FIntakeLine;
    RunSQL(FQuery,
           QStringLiteral("update INTAKELINE set ORDEREDQTY = :QTY, INPUTLINE = :INPUTLINE, INTAKELINENO = :LINENO "
                          "where INTAKELINEID = :ID"),
           {{QStringLiteral("QTY"), line.NewOrderedQty},
            {QStringLiteral("INPUTLINE"), TextOrNull(line.InputLine)},
            {QStringLiteral("LINENO"), TextOrNull(line.IntakeLineNo)},
            {QStringLiteral("ID"), line.IntakeLineID}});
}

void TIP_PO::UpdateIntakeLineWithDetail()
{
    TCIntakeLine &line = FIntakeLine;
    const TSqlParams id{{QStringLiteral("ID"), line.IntakeLineID}};
    if (!FStoredInputLineNull)
        RunSQL(FQuery,
               QStringLiteral("insert into INTAKELINEDETAIL (INTAKELINEID, QTYORDERED, INPUTLINE, LINENO, CREATEDATE, "
                              "CREATEUID) select INTAKELINEID, ORDEREDQTY, INPUTLINE, coalesce(INTAKELINENO, ''), "
                              "coalesce(CREATEDATE, now()), coalesce(CREATEUID, 0) from INTAKELINE "
                              "where INTAKELINEID = :ID"),
               id);
    RunSQL(FQuery,
           QStringLiteral("insert into INTAKELINEDETAIL (INTAKELINEID, QTYORDERED, INPUTLINE, LINENO, CREATEUID) "
                          "values (:ID, :QTY, :INPUTLINE, :LINENO, :UID)"),
           {{QStringLiteral("ID"), line.IntakeLineID},
            {QStringLiteral("QTY"), line.Quantity},
            {QStringLiteral("INPUTLINE"), line.InputLine.isNull() ? QVariant() : QVariant(line.InputLine)},
            {QStringLiteral("LINENO"), line.IntakeLineNo.trimmed()},
            {QStringLiteral("UID"), line.CreateUID}});
    line.InputLine.clear();
    UpdateIntakeLine();
}

void TIP_PO::DeleteIntakeLine(int intakeLineID)
{
    RunSQL(FQuery, QStringLiteral("delete from INTAKELINE where INTAKELINEID = :ID"), {{QStringLiteral("ID"), intakeLineID}});
}

bool TIP_PO::FindIntakeLine(int poID, int itemID, int &intakeLineID)
{
    intakeLineID = SelectInt(FQuery,
                             QStringLiteral("select INTAKELINEID from INTAKELINE where POID = :POID and ITEMID = :ITEMID "
                                            "order by INTAKELINEID limit 1"),
                             {{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), itemID}}, -1);
    return intakeLineID != -1;
}

bool TIP_PO::ProductHasOtherItemOnPO(int poID, int itemID, int productID)
{
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("ALLOWMULTI_ITEMS_PER_SKU")))
        return false;
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from INTAKELINE il join ITEMS i on i.ITEMID = il.ITEMID "
                                    "where il.POID = :POID and i.PRODUCTID = :PRODUCTID and il.ITEMID <> :ITEMID"),
                     {{QStringLiteral("POID"), poID},
                      {QStringLiteral("PRODUCTID"), productID},
                      {QStringLiteral("ITEMID"), itemID}})
           > 0;
}
