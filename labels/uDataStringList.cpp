/*
 * Keeps a label's pairs in one list, which Add extends and GetValue scans from the front.
 */
#include "labels/uDataStringList.h"

void TCDataStringList::Add(const QString &name, const QString &value)
{
    FPairs.append({name, value});
}

QString TCDataStringList::GetValue(const QString &name) const
{
    for (const auto &pair : FPairs)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    return QString();
}
