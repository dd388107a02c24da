#pragma once
#include <QString>
#include <QStringList>

class TPgQuery;

// The POID of the purchase order with this number (trimmed) among the given clients, 0
// when none of them has one. Several of those clients having the number raises "PO
// number X belongs to more than one client.", as either could be the one meant.
int FindPOOfClients(TPgQuery &query, const QString &poNo, const QStringList &clientIDs);
