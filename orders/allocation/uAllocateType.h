#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TCore;
class TPgQuery;

// The allocation type in use: the rules the allocation run reads, copied from an
// ALLOCATETYPES row with the user's rollback choice and the type's stock order.
struct TAllocateType {
    int AllocateTypeID = 0;
    QString AllocateTypeDesc;
    bool FullHUFirst = false;
    QString FullHUSourceAreaIDList, FullHUSourceAreaNoList, SourceHUTypeIDList, SourceHUTypeNoList, SourceAreaIDList;

    QString SourceAreaNoList;
    QStringList TargetAreaIDList;
    QString TargetAreaNoList;
    bool TargetAreaOnly = false, TargetDedicatedPU = false, TargetDedicatedBin = false, TargetOpenBin = false,
         NoTargetRoute = false, ExpediteFullHUs = false;
    QString ExpediteAreaID;

    bool RollbackShortOrders = false;
    int RollbackThreshold = 0;

    QString StockOrderBy;

    bool PackFullHUs = false, UseMixedHUs = false, PartialHUFirst = false;
    QString ExpiryField;
    bool WithinExpiry = false, UseScaling = false, IsUnpack = false, AllowOverAllocate = false,
         UseAutoCreatePacking = false, PTLIntegration = false, StageBeforePacking = false;
    QString StagingAreaID;

    int PTLPigeonholeCount = 0, PTLPigeonholeDim = 0;
    bool PTLAutoSequence = false, PTLSequenceByOrder = false;
    int PTLOrdersPerSequence = 0;
    bool PTLSequenceSortByPrType = false, PTLOrderByOrderProdDept = false, PTLPostRoute = false,
         PTLPostRouteValidate = false;
    QString PostPTLTargetAreaIDList, PostPTLTargetAreaNoList;
    bool IgnoreCustomer = false;
    QString PTLPostPackedAreaID;
    bool UseItemAttValue = false, ItemAttValueOverAllocate = false;
    QString UseItemAttValueX;
};

// The one record of the process, set by the type dialog (and by order creation from
// chosen stock) and read by the allocation screens.
extern TAllocateType AllocateType;

// What a type whose stock order or attribute columns cannot be read raises.
extern const QString InvalidAllocateTypeText;

// One ALLOCATETYPES row: its columns by upper-case name.
using TAllocateTypeRow = QHash<QString, QVariant>;
// The current record of a query as such a row.
TAllocateTypeRow AllocateTypeRowOf(TPgQuery &query);

// The record of a type row (flags true exactly for 1, area texts trimmed, empty texts
// for null ids), with the rollback choice and no stock order yet. The expiry and
// attribute-value columns are read through a fixed list of item columns; any other
// raises InvalidAllocateTypeText.
TAllocateType AllocateTypeFromRow(const TAllocateTypeRow &row, bool rollbackShortOrders, int rollbackThreshold);

// One active stock-order parameter of a type.
struct TStockOrderParameter {
    QString Name;
    QString Value;
};

struct TStockOrder {
    QString OrderBy; // the ORDER BY list of the stock search, empty for none
    bool PartialHUFirst = false;
};

// The stock order of the active parameters in their order, flow-through areas first
// for an unpacking type. An unknown name raises InvalidAllocateTypeText. Only fixed
// fragments reach the text.
TStockOrder BuildStockOrder(const QList<TStockOrderParameter> &parameters, bool isUnpack);

// Reading allocation types for the type dialog.
class TCAllocateTypes
{
public:
    TCAllocateTypes(TCore &core, TPgQuery &query);

    // The active types (only the automatic ones when asked) with the expedite area's
    // number and description as EXPEDITEAREA.
    static QString ListSQL(bool automaticOnly);
    // The type's active stock-order parameters in SORTINDEX order.
    QList<TStockOrderParameter> StockOrderParameters(int allocateTypeID);
    // The full record of a type row with its stock order; raises InvalidAllocateTypeText
    // and changes nothing for a type that cannot be read.
    TAllocateType Read(const TAllocateTypeRow &row, bool rollbackShortOrders, int rollbackThreshold);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
