#pragma once
#include "core/db/uLoadedRows.h"
#include "core/db/uDatabasePG.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// The header fields of a hand-made purchase order as the editor holds them.
struct TPOHeaderInput
{
    int ClientID = 0;
    QString PONo, PODesc, Ref1, Ref2, Ref3;
    bool HasDeliveryDate = false;
    QDateTime DeliveryDate;
    int SupplierLocationID = 0; // 0: none
    int BlanketPO = 0;
    bool AllowMixedItemPallet = false;
    bool AllowOverReceive = false;
    bool CombinePallet = false;
};

// Purchase orders made and changed by hand: the capture of a new PO in TMP_INTAKELINE
// and its save, and changes to the header and lines of an existing one. Each writing
// operation is one transaction (joining the caller's when one is open).
class TCEditPO
{
public:
    TCEditPO(TCore &core, TPgQuery &query);

    // Saves the captured lines of the session as a new PO; gives its POID.
    int SaveCapture(int sessionID, const TPOHeaderInput &header);
    void DeleteCapture(int sessionID);
    void SetCaptureQuantity(int sessionID, const QList<int> &itemIDs, int quantity);
    void RemoveCaptureLines(int sessionID, const QList<int> &itemIDs);
    int CaptureTotal(int sessionID);

    // Over the header as the editor read it (loaded): refused when another station
    // changed or deleted it since.
    void SaveHeader(int poID, const TPOHeaderInput &header, const TLoadedRows &loaded = {});
    // Both lock the PO and the lines and make the line checks again inside the write; a
    // refusal is raised with the checks' texts and nothing is changed.
    void SetLineQuantity(const QList<int> &intakeLineIDs, int quantity);
    void RemoveLines(const QList<int> &intakeLineIDs);
    // The refusals that stop a change to lines of the PO: with no lines, the PO's own
    // checks; otherwise each line's. Empty when the change may go ahead.
    QStringList LineEditRefusals(int poID, const QList<int> &intakeLineIDs);

    static QString CaptureLinesSQL();
    static QString POLinesSQL();
    static QString HeaderSQL();
    // The hand-made POs of the clients, with the PO filter ("*" or "%": a pattern).
    static QString SelectPOSQL(const QString &filter, const QStringList &clientIDs, TSqlParams &params);

private:
    void LockAndRecheckLines(const QList<int> &intakeLineIDs);

    TCore &FCore;
    TPgQuery &FQuery;
};
