#pragma once
#include <QString>
#include <QStringList>

class TPgQuery;

// The one key of an order number, taken by every path that creates an order (capture,
// the imports, sales-order splits, kit requests, and the wave orders of the server
// function SP_CREATEWAVEORDER, which takes the same key). Held until the transaction
// ends: two workstations creating an order of one number at once meet here, and the
// second looks for an existing order only once the first has committed or rolled back.
// The key is the number alone, whatever the client: one check (by number, or by client
// and number) then sees every order of that number.
void LockOrderNumber(TPgQuery &query, const QString &orderNo);
// The keys of many numbers, taken in one fixed order so two imports of many orders
// never wait on each other in a circle.
void LockOrderNumbers(TPgQuery &query, const QStringList &orderNos);
