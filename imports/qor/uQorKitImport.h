#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class TCore;
class TIP_Order;
class TIP_SalesOrder;
class TPgQuery;

// The Qor kit-order import: the lines of one kit file imported once per kit, each kit under
// a work pack number of its own, as orders, order lines and sales orders. Runs inside the
// caller's transaction; the caller commits only after Imported.
class TCQorKitImport
{
public:
    enum class TOutcome { Imported, Stopped, KitNumberUsed };

    TCQorKitImport(TCore &core, TPgQuery &query);

    // Called before each line with the kit (1-based) and the row within the kit; false
    // stops the import before that line.
    std::function<bool(int kit, int row)> BeforeLine;

    // Writes every line for every kit. KitNumberUsed: another import took work pack numbers
    // meanwhile, nothing may be committed. Imported: the sequence now stands at the last
    // work pack used. A failure is raised; Row() names its line.
    TOutcome Import(const QStringList &lines, int kits, const QDate &dueDate);

    // The failing line within its kit (0 before the first line).
    int Row() const { return FRow; }
    // The work pack number of the last kit written.
    int LastWorkPack() const { return FLastWorkPack; }

private:
    void ImportLine(TIP_Order &order, TIP_SalesOrder &sales, const QString &line, int workPack, const QDate &dueDate);
    int OrderTypeID(const QString &orderTypeNo);

    TCore &FCore;
    TPgQuery &FQuery;
    int FRow = 0;
    int FLastWorkPack = 0;
};

// The row-error text the operator sees for a failure of the import.
QString QorRowErrorText(int row, const QString &failure);
