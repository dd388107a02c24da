#pragma once
#include "core/db/uDatabasePG.h"
#include "receiving/deliveries/uEditDelivery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QRandomGenerator;
class TCore;
class TPgQuery;

// The PO tab's filters; the indexes are positions in the choice lists.
struct TIntakePOFilter
{
    int Status = 1;  // [all], Open, Closed
    int Created = 1; // [all], Today, This week, Last month, Last 2 months
    QString Source;  // empty or "[all]": every source
    QString PONo, Ref1, Ref2, ASNNo;
    int ClientID = 0; // 0: all the user's clients
    bool ActiveDeliveriesOnly = false;
    int Sort = 0; // Create date, Delivery date, Delivery number
};

// The ASN tab's filters.
struct TIntakeASNFilter
{
    int Status = 1;  // [all], Open, Closed
    int Created = 1; // [all], Today, This week, This month, Last 2 months
    QString Source;
    QString ASNNo, Ref1, Ref2;
    int ClientID = 0;
};

// What the delivery editor is opened with for a PO.
struct TScheduleRequest
{
    int CustomerID = 0;
    PODetails PO;
    bool BlanketPO = false;
    bool BlindReceive = false;
    bool MixedItemPallet = false;
    bool OverReceive = false;
    bool CombinePallet = false;
};

// One line of the PO line list as the sample notice file takes it.
struct TSampleASNLine
{
    QString StyleNo, ItemAtt2, SKUNo;
    int OrderedQty = 0;
};

// The intake enquiry's lists and its actions on purchase orders and notices. Each
// writing action is one transaction that re-reads what it depends on.
class TCIntake
{
public:
    TCIntake(TCore &core, TPgQuery &query);

    static const QStringList &StatusChoices();
    static const QStringList &POCreatedChoices();
    static const QStringList &ASNCreatedChoices();
    static const QStringList &SortChoices();
    // The first day an ASN "Created" choice keeps; null for "[all]".
    static QDate ASNChoiceStart(const QString &choice, const QDate &today);

    // The lists with their bound values. An empty client list refuses the PO list.
    static QString POHeadersSQL(const TIntakePOFilter &filter, const QStringList &clientIDs, const QDate &today,
                                TSqlParams &params);
    static QString POLinesSQL();  // :POID
    static QString ASNHeadersSQL(const TIntakeASNFilter &filter, const QStringList &clientIDs, const QDate &today,
                                 TSqlParams &params);
    static QString ASNHUHeadersSQL(); // :ASNID
    static QString ASNLinesSQL();     // :ASNID, :ASNHUID
    static QString POSourcesSQL();
    static QString ASNSourcesSQL();

    // Why the PO cannot be scheduled (empty when it can), and what the editor gets.
    QString ScheduleRefusal(int poID);
    TScheduleRequest ScheduleRequest(int poID);

    void ClosePO(int poID);
    void ReOpenPO(int poID);
    void CloseASN(int asnID);
    void ReOpenASN(int asnID);
    // Replaces the PO's kit lines by their components; gives the number of kit lines.
    int ExplodeBOMs(int poID);
    // Sets every PO's flag to the opposite of the first one's; gives the new value.
    int ToggleAutoAllocate(const QList<int> &poIDs);

    // The records of a sample notice file for the PO and its lines.
    static QStringList SampleASNRecords(const QString &poNo, const QList<TSampleASNLine> &lines,
                                        QRandomGenerator &random);
    // The folder of the sample notice file: the workstation setting, else the user's
    // data folder; and the file in it.
    static QString SampleASNFolder();
    static QString SampleASNFile();
    static inline const QString SampleASNFolderSetting = QStringLiteral("SampleASNFolder");
    // Writes the records (made folders included); raises naming the file on failure.
    static void WriteSampleASN(const QString &fileName, const QStringList &records);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
