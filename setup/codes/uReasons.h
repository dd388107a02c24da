#pragma once
#include "core/db/uLoadedRows.h"
#include "platform/exception.h"

#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// An empty description: told as information, before anything is written.
class EReasonInput : public Exception
{
public:
    using Exception::Exception;
};

// The writing work of the reasons screen: reasons, their categories and the links
// between them. Each action is one transaction on the query given.
class TCReasons
{
public:
    TCReasons(TCore &core, TPgQuery &query);

    static QString ReasonsSQL();
    static QString CategoriesSQL();

    // Adds a reason (reasonID 0) or changes the description of one; gives its id. An empty
    // description is refused before anything starts.
    int SaveReason(int reasonID, const QString &description, const TLoadedRows &loaded = {});
    // Refuses a reason that a stock adjustment carries.
    void DeleteReason(int reasonID);
    int AdjustmentsOfReason(int reasonID);

    // Adds a category (categoryID 0) or renames one; gives its id.
    int SaveCategory(int categoryID, const QString &description, const TLoadedRows &loaded = {});
    // The database refuses a category that reasons still link to.
    void DeleteCategory(int categoryID);

    // Each reason ends with exactly the one category.
    void AssignCategory(const QList<int> &reasonIDs, int categoryID);
    void RemoveCategories(const QList<int> &reasonIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
