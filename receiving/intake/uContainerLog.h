#pragma once
#include "core/db/uLoadedRows.h"
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class TCore;
class TPgQuery;

// The container list's filters; DateField is a position in DateFieldChoices.
struct TContainerFilter
{
    int DateField = 0;
    QDate StartDate;
    QDate EndDate;
    QString User;
    QString ContainerNo;
    QString PONo;
};

// What the capture panel saves. A milestone not reached is an invalid date-time.
struct TContainerValues
{
    static constexpr int MilestoneCount = 5; // on site, at door, start scan, end scan, collected
    QString ContainerNo;
    std::array<QDateTime, MilestoneCount> Milestones;
    QString Comment;
    QString AutoLinkPOs; // one PO number a line
};

// The container log: containers with their milestones and the purchase orders they
// carry. Each writing action is one transaction on the query, joining the caller's.
class TCContainerLog
{
public:
    TCContainerLog(TCore &core, TPgQuery &query);

    // "Created", "On Site", ... and the columns they stand for.
    static const QStringList &DateFieldChoices();
    static const QStringList &DateFieldColumns();
    // ONSITEDATE ... COLLECTEDDATE, in milestone order.
    static const QStringList &MilestoneColumns();

    static QString ContainersSQL(const TContainerFilter &filter, TSqlParams &params);
    static QString ContainerPOsSQL(); // :CONTAINERID

    // Gives the new container's key.
    int AddContainer(const TContainerValues &values);
    // Number only with setNumber (one container), comment only with setComment; loaded
    // holds each container's list row as the editor was filled from it.
    void EditContainers(const QList<int> &containerIDs, const TContainerValues &values, bool setNumber,
                        bool setComment, const QList<TLoadedRows> &loaded = {});
    // Links the user's PO of that number to every container not already carrying it;
    // gives the number of links added.
    int LinkPO(const QList<int> &containerIDs, const QString &poNo);
    void UnlinkPOs(const QList<int> &containerPOIDs);

    static inline const QString MultipleText = QStringLiteral("[Multiple]");

private:
    void CheckValues(const TContainerValues &values, bool checkNumber) const;
    TSqlParams MilestoneParams(const TContainerValues &values) const;
    // Locks the active container; raises when it is gone.
    void LockContainer(int containerID);
    void AutoLink(int containerID, const QString &lines);
    bool LinkOne(int containerID, int poID);

    TCore &FCore;
    TPgQuery &FQuery;
};
