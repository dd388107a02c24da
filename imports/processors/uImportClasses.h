#pragma once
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

