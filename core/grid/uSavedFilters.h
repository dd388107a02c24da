#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TPgConnection;
class TPgQuery;

// FILTERTYPE of FILTERS.
constexpr int FilterTypeUser = 0;   // belongs to its creator
constexpr int FilterTypeSystem = 1; // for everybody; written with EditSystemFilters only

// The right that lets a user see and write system filters.
extern const QString EditSystemFiltersRight;

struct TSavedFilter
{
    int FilterID = 0;
    QString Name;
    QString Text; // the expression, lines separated by line breaks
    QDateTime Created;
    QString CreatedBy; // system filters: the creator's name and surname
};

// The grid filters kept by name in FILTERS. Reads take a user id for the user filters
// (only that user's); system filters are everybody's. Every write runs in a transaction
// of its own on the connection and rolls back whole on failure, which is raised (a name
// over 60 or a text over 1024 characters is refused by the database that way).
class TSavedFilters
{
public:
    explicit TSavedFilters(TPgConnection *connection);
    ~TSavedFilters();

    // Ordered by name.
    QList<TSavedFilter> List(int filterType, int userID);
    // The trimmed names, ordered.
    QStringList Names(int filterType, int userID);
    // The filter of that type (a user filter of that user) whose trimmed name equals the
    // trimmed name, ignoring case; 0 when there is none.
    int Find(int filterType, int userID, const QString &name);

    // A new filter with the trimmed name, created by userID; its id.
    int Insert(const QString &name, const QString &text, int filterType, int userID);
    void Update(int filterID, const QString &name, const QString &text);
    void Rename(int filterID, const QString &name);
    void Delete(int filterID);

private:
    std::unique_ptr<TPgQuery> m_query;
};
