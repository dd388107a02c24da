#pragma once
#include <QList>
#include <QString>

// One pick-ready line as the cartonisation sees it, in bin order.
struct TCartonLine
{
    int LineID = 0;
    int Qty = 0;
    double UnitCube = 0;
    int BinID = 0;
    QString StyleNo, SizeDesc;
};

// An active DU box.
struct TCartonBox
{
    int DimensionID = 0;
    double Cube = 0;
};

// A DU the plan opens: its box (index into the boxes given) and the bin of the line that opened it.
struct TCartonDU
{
    int Box = -1;
    int BinID = 0;
};

// Units of a line placed into a DU: Split is a new line of Qty units cut off the line;
// otherwise the line itself (with what is left of it, Qty) moves into the DU.
struct TCartonPlacement
{
    int Line = -1;
    int DU = -1;
    int Qty = 0;
    bool Split = false;
};

struct TCartonPlan
{
    QList<TCartonDU> DUs;
    QList<TCartonPlacement> Placements;
    QString Error; // empty when every unit found a DU
};

// How many whole units of cube unitCube fit in free; a tolerance keeps 0.3 / 0.1 at 3.
int UnitsThatFit(double free, double unitCube);

// The box a new DU gets: the smallest holding volume, else the largest; -1 without boxes.
int ChooseBox(const QList<TCartonBox> &boxes, double volume);

// Places the lines in the order given: each new DU gets the box for everything still
// unplaced, a line is split where its DU is full.
TCartonPlan Cartonise(const QList<TCartonLine> &lines, const QList<TCartonBox> &boxes);

// "W" and the id with at least six digits.
QString DUNumber(int duID);
