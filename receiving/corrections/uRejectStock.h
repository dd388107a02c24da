#pragma once
#include "core/db/uDatabasePG.h"

#include <QString>

class TCore;
class TPgQuery;

// How much of a delivery a rejection covers.
enum class TRejectScope { Delivery, HU, Style, SKU, SKUInHU };

// The delivery, the keys the caller offers and the chosen scope.
struct TRejectRequest {
    int DeliveryID = -1;
    QString HUNo, StyleNo, SKUNo;
    TRejectScope Scope = TRejectScope::Delivery;
};

// Rejects received stock of a delivery: the intake lines give the units back (received,
// stacked and staged down, rejected up), the journal and the adjustments record it, and
// the lines become available stock of the target customer's item where they stand.
// Works in the caller's transaction; the first refusal is raised.
class TCRejectStock
{
public:
    static constexpr int AdjustmentReason = 100;
    static constexpr int AvailableStatus = 1070;
    static constexpr int IdleHUStatus = 1053;

    static inline const QString BlockedMessage = QStringLiteral(
        "This delivery contains stock that is not in RECEIVED, STACKED, STAGED, ON HOLD or QC CHECKED status.");
    static inline const QString NotRejectableMessage =
        QStringLiteral("Inventory is not in RECEIVED/STACKED/STAGED or QC CHECKED status.");

    TCRejectStock(TCore &core, TPgQuery &query);

    // Whether the scope can be chosen with the keys of the request.
    static bool ScopeEnabled(TRejectScope scope, const TRejectRequest &request);
    // The radio button's own caption.
    static QString BaseCaption(TRejectScope scope);
    // The caption with the scope's key and its units; the own caption when it has none.
    static QString ScopeCaption(TRejectScope scope, const TRejectRequest &request, qint64 units);
    // The conditions of the request's scope on the delivery's units (h) and their
    // products (p); the values go into params.
    static QString ScopeFilter(const TRejectRequest &request, TSqlParams &params);
    // The units the scope covers: HUNO, BINNO and QTY, by unit and bin.
    static QString AffectedHUsSQL(const TRejectRequest &request, TSqlParams &params);

    // The units of stock in the scope (the request's own scope is replaced).
    qint64 ScopeUnits(const TRejectRequest &request, TRejectScope scope);
    // The delivery's lines past the receiving statuses, available ones left out.
    int BlockedLines(int deliveryID);

    // Rejects every line in the scope to the target customer with the reason.
    void Reject(const TRejectRequest &request, int targetCustomerID, int subReasonID);

private:
    int TargetItem(int productID, int customerID, const QString &att1, const QString &att2);

    TCore &FCore;
    TPgQuery &FQuery;
};
