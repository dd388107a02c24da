#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class TCore;
class TPgQuery;

// Confirms one packed DU: checks it and its orders' despatch data, moves it and its lines
// to the target bin as CONFIRMED, books the quantities into QTYCN, writes the movements,
// stamps weight, dimension and tracking number, and despatches the order when set so.
// A refusal is false with LastError; nothing is shown.
class TCDUConfirm
{
public:
    TCDUConfirm(TCore &core, TPgQuery &query);
    ~TCDUConfirm();

    bool ConfirmDUUnit(const QString &duNo, int dimensionID, double weight, int targetBinID,
                       int requireWeightAndDims, bool ownTransaction);

    QString LastError;
    QStringList OrderIDs; // only when the DU holds stock of several orders
    int UserID = 0;
    double Weight = 0;

private:
    void Confirm(const QString &duNo, int dimensionID, double weight, int targetBinID, int requireWeightAndDims);
    void CheckOrderDespatchData(const QString &duNo);
    void DespatchOrder(int orderID, bool multiAreaAccepted);
    void ReadSettings();
    QString Setting(const char *key) const;
    bool SettingOn(const char *key) const;

    TCore &FCore;
    TPgQuery &FQuery;
    std::unique_ptr<TPgQuery> FCount, FRead, FWalk, FWrite;
    // From the despatch-data check.
    int FHUID = 0;
    QString FDUNo;
    QString FTrackingNo;
    bool FRouteToShipBin = false;
    int FShipBinID = 0;
    QHash<QString, QString> FSettings;
};
