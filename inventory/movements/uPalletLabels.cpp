/*
 * Checks the size of a label request and prints labels for pallets that carry orders. Print reads
 * each pallet's orders, refuses a pallet whose orders differ in type or address, and gathers the
 * labels of all pallets in one job. LimitError only returns a sentence and Print does not call it,
 * so the caller has to ask it beforehand.
 */
#include "inventory/movements/uPalletLabels.h"

#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "labels/uDataStringList.h"
#include "labels/uLabelPrinting.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QSet>

#include <memory>

TCPalletLabels::TCPalletLabels(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCPalletLabels::LimitError(int pallets, int copies)
{
    // Widened before multiplying: 100,000 pallets with 50,000 copies make 5,000,000,000, which an
    // int cannot hold. A total equal to MaxLabels still passes.
    const qint64 total = qint64(pallets) * copies;
    if (total <= MaxLabels)
        return {};
    return QStringLiteral("You can not print more than 1,000 labels at a time.  You requested ") +
           FormatThousands(total) + u'.';
}

int TCPalletLabels::Print(const QStringList &palletNos, int copies)
{
    TCLabelPrinting job(FCore, FQuery);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    for (const QString &pallet : palletNos) {
        // The inner joins leave no row for a pallet without order lines, while the left join keeps
        // orders that have no type. Grouping folds the many lines of an order into one row.
        RunSQL(FQuery,
               QStringLiteral("select oh.DESTADDRESS1, ot.ORDERTYPEDESC, oh.ORDERNO from HUHEADER hh"
                              " join HULINE hl on hl.HUID = hh.HUID and hl.ORDERLINEID is not null"
                              " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                              " join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                              " left join ORDERTYPES ot on ot.ORDERTYPEID = oh.ORDERTYPEID"
                              " where hh.PALLETNO = :PALLETNO"
                              " group by oh.DESTADDRESS1, ot.ORDERTYPEDESC, oh.ORDERNO"),
               {{QStringLiteral("PALLETNO"), pallet}});
        if (FQuery.Eof())
            throw Exception(QStringLiteral("Pallet ") + pallet + QStringLiteral(" does not contain any orders."));
        // The first row sets the type and address that the other rows must match.
        const QString orderType = FQuery.FieldByName("ORDERTYPEDESC").AsString();
        const QString address = FQuery.FieldByName("DESTADDRESS1").AsString();
        // Holds distinct order numbers, so a pallet with orders A and B prints (2).
        QSet<QString> orders;
        for (; !FQuery.Eof(); FQuery.Next()) {
            if (FQuery.FieldByName("ORDERTYPEDESC").AsString() != orderType)
                throw Exception(QStringLiteral("Multiple kit names found on pallet ") + pallet + u'.');
            if (FQuery.FieldByName("DESTADDRESS1").AsString() != address)
                throw Exception(QStringLiteral("Multiple foldy crates found on pallet ") + pallet + u'.');
            orders.insert(FQuery.FieldByName("ORDERNO").AsString());
        }
        // Each copy needs a list of its own, because AddLabel is given ownership of it. With zero
        // copies the pallet is still checked but adds no label.
        for (int c = 0; c < copies; ++c) {
            auto label = std::make_unique<TCDataStringList>();
            label->Add(QStringLiteral("[palletno]"), pallet);
            label->Add(QStringLiteral("[ordertypedesc]"), orderType);
            label->Add(QStringLiteral("[destaddress1]"), address);
            label->Add(QStringLiteral("[count]"), u'(' + QString::number(orders.size()) + u')');
            job.AddLabel(std::move(label));
        }
    }
    // Reached only when every pallet has passed its checks, so a refused pallet stops the printing
    // for the whole list.
    job.PrintWithDefaultTemplate(QStringLiteral("PALLET"));
    transaction.Commit();
    return job.SpoolCount();
}
