#pragma once
#include <QList>
#include <QSet>
#include <functional>
#include <QString>

class QProgressBar;
class TCore;
class TPgQuery;

// One HU of a shipment as read before any of them is changed.
struct TShipmentHU
{
    int HUID = 0;
    QString HUNo;
    QString PalletNo;
    QString Note1, Note2, Note3;
    int BinID = 0;
    int AreaID = 0;
    int BuildingID = 0;
};

// The answers to the cross-dock question: the DUs it was asked of and those let through.
struct TCrossDockAnswers
{
    QSet<int> Asked, Allowed;
};

// Linking despatch units to shipments and the checks a completion runs. Everything here
// joins the caller's open transaction and does not commit; a refusal is raised with its
// text.
class TCShipments
{
public:
    TCShipments(TCore &core, TPgQuery &query);

    // Asks, with nothing locked and before the link's transaction, the cross-dock question
    // of each DU whose order's location lies under another parent than the shipment's
    // cross-dock location.
    TCrossDockAnswers AskCrossDock(const QList<int> &huIDs, int xdockLocationID);
    // The same for a saved shipment; nothing is asked unless it is a cross-dock shipment.
    TCrossDockAnswers AskCrossDockOfShipment(const QList<int> &huIDs, int shipmentID);
    // Links the DU to the open shipment after the shipment's and the site's rules, with the
    // cross-dock answers given before; a DU the question now concerns but was not asked
    // of is refused as changed.
    void AddDUToShipment(int huID, int shipmentID, const TCrossDockAnswers &answers = {});
    // Deletes the shipment while it is open and holds no DU; refused otherwise.
    void DeleteShipment(int shipmentID);
    // Every order on the shipment is complete and lies wholly in this shipment.
    void CheckFullOrderShipment(int shipmentID);
    // No order on the shipment holds units before the confirmed stage.
    void CheckShipmentDUsConfirmed(int shipmentID);
    // "Order ... has not yet been closed ..." for an order on the shipment not in 1450.
    void CheckOrdersClosed(int shipmentID);

private:
    void CheckOrderStages(int shipmentID, int stageCount);
    int CrossDockParent(const QString &destNo);

    TCore &FCore;
    TPgQuery &FQuery;
};

// Completing a shipment: marks it 1525, validates, then waits for the server's completion
// or books the stock out here (1550), and queues the shipment label. Runs its own
// transactions; the caller must not hold one.
class TCShipmentCompletion
{
public:
    TCShipmentCompletion(TCore &core, TPgQuery &query);

    // Progress texts, for the caller's progress window when it shows one.
    std::function<void(const QString &)> OnProgress;
    QProgressBar *Bar = nullptr;
    // The server hand-over's polls; the wait runs the event loop between them.
    int PollCount = 1200;
    int PollIntervalMs = 100;

    // True when the shipment was completed; a failure is shown as "CompleteShipment: " + text.
    bool CompleteShipment(int shipmentID);
    // The last progress text.
    QString Progress() const { return FProgress; }

    // The order-line column a shipped HU line is booked from; empty for any other status.
    static QString ShippedStageColumn(int huLineStatus);
    // Books out a shipment at 1525 and closes it (1550), in the caller's transaction: what
    // the client does itself and the server-side completion does in its place.
    void CompleteHere(int shipmentID);

private:
    void SetProgress(const QString &text);
    void Validate(int shipmentID);
    void WaitForServer(int shipmentID);
    QList<TShipmentHU> ReadShipmentHUs(int shipmentID);
    void PrintLabel(int shipmentID);

    TCore &FCore;
    TPgQuery &FQuery;
    QString FProgress;
};

// A shipment left closing (1525) by a completion that never came back (a closed program,
// a lost connection) goes back to open once it has been closing longer than the
// completion waits for the server. Joins the caller's transaction.
class TCStuckShipment
{
public:
    TCStuckShipment(TCore &core, TPgQuery &query);

    // The completion's wait for the server: 1200 polls of 100 ms.
    int WaitSeconds = 120;

    // Closing for longer than the wait.
    bool IsStuck(int shipmentID);
    // Back to 1500 with no shipped-by user, only while still stuck: false when it was
    // completed or reopened meanwhile. Refused without the right "CompleteShipment".
    bool Reset(int shipmentID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
