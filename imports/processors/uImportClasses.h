#pragma once
#include <QDateTime>
#include <QString>

// The plain records the import processors write: one row of their table each, filled
// field by field by the caller. Integers start at 0 and texts empty.

// One PRODUCTMASTER row.
struct TCProductMaster
{
    int ProductID = 0;
    QString GroupNo;
    QString DepartmentNo;
    QString TypeNo;
    QString StyleNo;
    QString StyleDesc;
    QString ColourCode;
    QString ColourDesc;
    QString SizeCode;
    QString SizeDesc;
    int SizeSort = 0;
    QString SKUNo;
    int PackQty = 0;
    double CostPrice = 0;
    double SellPrice = 0;
    double ProductWeight = 0;
    double ProductCube = 0;
    int StorageTypeID = 0;
    QString CountryCode;
    QString TechIndex;
    int CreateUID = 0;
    QString SeasonCode;
    QString TimePeriod;
    QString ControllerCode;
    QString ControllerName;
    QString Grade;
    QString SupplierType;
    QString SupplierName;
    QString SupplierCity;
    int SerialControlled = 0;
};

// One LOCATIONS row.
struct TCLocation
{
    int LocationID = 0;
    int LocationTypeID = 0;
    QString LocationNo;
    QString LocationName1;
    QString LocationName2;
    QString Address1;
    QString Address2;
    QString Address3;
    QString Address4;
    QString PostalCode;
    QString CountryCode;
    QString Telephone;
    QString Fax;
    QString Ref1;
};

// One ORDERHEADER row plus the customer of its lines.
struct TCOrder
{
    int OrderID = 0;
    int ClientID = 0;
    int CustomerID = 0;
    QString OrderNo;
    int Priority = 0;
    QDateTime DueDate;
    QDateTime ShipFromDate;
    int OrderTypeID = 0;
    QString OrderSource;
    int CreateUID = 0;
    int VAS = 0;
    QString VASText;
    int SubPack = 0;
    int SubPackVersion = 0;
    int CheckMethodID = 0;
    int ServiceLevelID = 0;
    int CourierID = 0;
    QString DestNo;
    QString DestName1;
    QString DestName2;
    QString DestAddress1;
    QString DestAddress2;
    QString DestCity;
    QString DestPostalCode;
    QString DestCountryCode;
    QString DestHub;
    QString DestContact;
    QString DestTelephone;
    QString DestRef;
    QString Note1;
    QString ExportTrigger;
    QString SalesOrg;
    QString InputLine;
    int SalesOrderID = 0;
    int LogFileID = 0;
    int WorkPackNo = 0;
    int RequireWeightAndDims = 0;
};

// One ORDERLINE row plus the values of an update.
struct TCOrderLine
{
    int OrderLineID = 0;
    int OrderID = 0;
    int LineNo = 0;
    int NewLineNo = 0;
    int CustomerID = 0;
    int ProductID = 0;
    int ItemAtt1Enabled = 0;
    QString ItemAtt1;
    int ItemAtt2Enabled = 0;
    QString ItemAtt2;
    int Quantity = 0;
    int NewQuantity = 0;
    QString InputLine;
    int CreateUID = 0;
};

// One SALESORDERS row.
struct TCSalesOrder
{
    int SalesOrderID = 0;
    QString SalesOrderNo;
    int ClientID = 0;
    QString DestNo;
    QString DestName1;
    QString DestName2;
    QString DestAddress1;
    QString DestAddress2;
    QString DestCity;
    QString DestPostalCode;
    QString DestCountryCode;
    QString DestContact;
    QString DestTelephone;
};

// One POHEADER row plus the customer of its items.
struct TCPOHeader
{
    int POID = 0;
    int ClientID = 0;
    int CustomerID = 0;
    QString PONo;
    QString POSource;
    int VendorID = 0;
    QString PODesc;
    QString Ref1;
    QString Ref2;
    QString Ref3;
    QDateTime DeliveryDate;
    int DeliveryID = 0;
    int AllowPOUpdate = 0;
    int AllowASNUpdate = 0;
    int AllowManUpdate = 0;
    QDateTime CreateDate;
    int CreateUID = 0;
    int StatusID = 0;
    int BlanketPO = 0;
    int LocationID = 0;
    QString POType;
    QDateTime CloseDate;
    int CloseUID = 0;
    int LogFileID = 0;
    int BlindReceive = 0;
    int AllowMixedItemPallet = 0;
    int AllowOverReceive = 0;
    int CombinePallet = 0;
    QString InvoiceNo;
};

// One ordered item of a purchase order as a caller hands it to TIP_PO, with the values
// the write works out.
struct TCIntakeLine
{
    int IntakeLineID = 0;  // the matching line, set by WriteIntakeLine
    int POID = 0;
    int ItemID = 0;
    int Quantity = 0;      // the quantity of the caller's record
    int NewOrderedQty = 0; // what an update writes, worked out by WriteIntakeLine
    QString InputLine;
    QString IntakeLineNo;
    int CreateUID = 0;     // creating user of detail rows
};
