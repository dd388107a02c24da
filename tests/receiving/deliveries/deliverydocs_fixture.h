#pragma once
// Deliveries with their documents: a client per test whose layout columns name the
// layouts to try, its purchase orders on the correction fixture's deliveries, previews
// caught through the seam and prints sent to PDF files.
#include "stockcorrection_fixture.h"

#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace deliverydocs {

class DocumentsFixture : public stockcorrection::CorrectionFixture
{
protected:
    void SetUp() override
    {
        CorrectionFixture::SetUp();
        SendReportJobsToPdfFolder(m_dir.path());
        ResetReportPrintJobCount();
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            shown.push_back(r);
            options.push_back(o);
            if (onPreview)
                onPreview(r, o);
        });
    }

    void TearDown() override
    {
        SetReportPreviewHandler({});
        SetReportPrinterResolver({});
        testdb::exec("delete from deliveryoffloads where deliveryid in (" + stockfixture::join(m_deliveries) + ")");
        CorrectionFixture::TearDown();
        testdb::exec("delete from clients where clientid in (" + stockfixture::join(m_layoutClients) + ")");
    }

    // A client of the purchase order whose layout columns name these layouts.
    int layoutClient(const std::string &invoice, const std::string &receipt = "frxDeliveryContainerReceipt",
                     const std::string &offloads = "frxDeliveryOffloads", const std::string &offload = "frxOffload")
    {
        const int id = stockfixture::scalarInt(
            "insert into clients (clientid, clientno, clientname, clientdesc, deliveryinvoice_componentname, "
            "containerreceipt_componentname, deliveryoffloads_componentname, offloadreport_componentname) values "
            "(nextval('gen_clientid'), 'DD' || currval('gen_clientid'), 'DD', 'DD', '" +
            invoice + "', '" + receipt + "', '" + offloads + "', '" + offload + "') returning clientid");
        m_layoutClients.push_back(id);
        return id;
    }

    // A started delivery of an order of the client (a notice when asked) at the fixture's bin.
    Delivery clientDelivery(int clientId, bool notice = false)
    {
        const Delivery d = delivery(notice);
        testdb::exec("update poheader set clientid = " + num(clientId) + ", pono = 'DDPO" + num(d.po) +
                     "' where poid = " + num(d.po));
        testdb::exec("update deliveryheader set binid = " + num(binId) + " where deliveryid = " + num(d.id));
        return d;
    }

    static std::string quoted(const std::string &text)
    {
        std::string q = "'";
        for (char c : text)
            q += c == '\'' ? std::string("''") : std::string(1, c);
        return q + "'";
    }

    // A receipt in the journal.
    void receipt(const Delivery &d, int intakeLineId, int itemId, int qty, int huId = 0,
                 const std::string &palletNo = "")
    {
        testdb::exec("insert into deliveryline (deliveryid, intakelineid, trantypeid, trandate, tranuid, huid, huno, "
                     "palletno, itemid, receivedqty, stackedqty, stagedqty) values (" +
                     num(d.id) + ", " + num(intakeLineId) + ", 104, now(), 0, " + (huId ? num(huId) : "null") + ", " +
                     (huId ? "(select huno from huheader where huid = " + num(huId) + ")" : "null") + ", " +
                     (palletNo.empty() ? std::string("null") : quoted(palletNo)) + ", " + num(itemId) + ", " +
                     num(qty) + ", " + num(qty) + ", " + num(qty) + ")");
    }

    // The texts of the named elements of the last preview, in page order.
    QStringList texts(const char *element, int report = -1) const
    {
        QStringList t;
        for (const TRenderedPage &p : (report < 0 ? shown.back() : shown.at(size_t(report))).pages)
            for (const TRenderedItem &i : p.items)
                if (i.name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
                    t << i.text;
        return t;
    }

    QString folder() const { return m_dir.path(); }

    ScopedScriptedMessages messages;
    std::vector<TRenderedReport> shown;
    std::vector<TReportPreviewOptions> options;
    std::function<void(const TRenderedReport &, const TReportPreviewOptions &)> onPreview;

private:
    QTemporaryDir m_dir;
    std::vector<int> m_layoutClients;
};

} // namespace deliverydocs
