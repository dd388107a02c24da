#pragma once
#include <QList>
#include <QString>

#include <functional>

class QWidget;
class TCore;
class TPgQuery;

// Where the allocated units of a cross-dock delivery are routed.
struct TCrossDockTarget
{
    int AreaID = 0;
    int BinID = 0; // 0: route to the area
};

// The progress display of a cross-dock allocation; screens put the progress splash.
struct TCrossDockProgress
{
    std::function<void(const QString &caption, int steps)> Start;
    std::function<void(const QString &text)> Message;
    std::function<void()> Step;
    std::function<void()> Close;
};

// Ties the received units of an accepted cross-dock notice delivery to the lines of
// their XDOCK orders as packed stock and turns them into despatch units, optionally
// routing them to an outbound bin or area; all of it in one transaction that any
// mismatch undoes. Reports to the user itself.
class TCCrossDock
{
public:
    TCCrossDock(TCore &core, TPgQuery &query);

    QWidget *Owner = nullptr;
    // The bin picker "Route Allocated Stock to..." limited to the area type, a bin
    // required; false on Cancel. Screens put the dialog, tests their own choice; none:
    // no routing.
    std::function<bool(int areaTypeId, TCrossDockTarget &target)> OnSelectTarget;
    TCrossDockProgress Progress;

    void CrossDockAllocate(int asnId, int deliveryId);

    // The units allocated by the last run, each once.
    const QList<int> &AllocatedHUs() const { return FAllocated; }

private:
    void Allocate(int deliveryId, int clientId, int orderTypeId, const TCrossDockTarget *target);

    TCore &FCore;
    TPgQuery &FQuery;
    QList<int> FAllocated;
};
