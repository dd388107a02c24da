#pragma once
#include "core/db/uDatabasePG.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

// The where-clause of the stock enquiries: conditions joined by "and", every value bound.
class TEnquiryConditions
{
public:
    void Add(const QString &condition) { FWhere.append(condition); }
    void Add(const QString &condition, const QString &param, const QVariant &value);
    // An exact match of the trimmed text; an empty text adds nothing.
    void Text(const QString &column, const QString &param, const QString &text);
    // "*" or "%" makes a pattern ("*" meaning "%"), anything else an exact match.
    void Pattern(const QString &column, const QString &param, const QString &text);
    // An integer key; empty stands for "[all]".
    void Key(const QString &column, const QString &param, const QString &key);

    // " where …", or nothing without conditions.
    QString Where() const;
    const QStringList &Conditions() const { return FWhere; }
    const TSqlParams &Params() const { return FParams; }

private:
    QStringList FWhere;
    TSqlParams FParams;
};

enum class TEnquiryMatch { Exact, Pattern };

// The chosen client, or else all the user's clients (on cu.CLIENTID).
void AddClientCriteria(TEnquiryConditions &c, const QString &clientID, const QStringList &userClientIDs);
// The three item attributes (i.ITEMATTn) and their numeric values; raises
// "Invalid ItemAttValuen - must be numeric" for a value that is no number.
void AddItemAttCriteria(TEnquiryConditions &c, const std::array<QString, 3> &itemAtt,
                        const std::array<QString, 3> &itemAttValue, TEnquiryMatch match);
// Style, colour, size and SKU of the product master (pm).
void AddProductCriteria(TEnquiryConditions &c, const QString &styleNo, const QString &colour, const QString &size,
                        const QString &sku, TEnquiryMatch match);
