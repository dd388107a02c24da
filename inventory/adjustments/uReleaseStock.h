#pragma once
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// Releases the held (ON HOLD) and QC-checked stock of deliveries to available, one
// reason-100 adjustment per line, stamping each delivery that had something released.
// Joins the caller's transaction; any refusal leaves the whole release to roll back.
class TCReleaseStock
{
public:
    static constexpr int IdleHU = 1053;
    static constexpr int OnHold = 1063;
    static constexpr int QCChecked = 1064;
    static constexpr int Available = 1070;
    static constexpr int ReleaseReason = 100;

    TCReleaseStock(TCore &core, TPgQuery &query);

    // Raises, before any query runs, for an entry that is not a whole number. Returns the
    // number of lines released.
    int Release(const QStringList &deliveryIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
