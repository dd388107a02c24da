#pragma once
#include "reports/sites/ufrmRepMultiSiteBase.h"

// Daily movement performance over sites, narrowed per site by building and area at both
// ends, department and style.
class TfrmRepSiteMovePerformance : public TfrmRepMultiSiteBase
{
    Q_OBJECT
public:
    enum { BuildingFromColumn = 4, BuildingToColumn, AreaFromColumn, AreaToColumn, DepartmentColumn, StyleColumn };
    explicit TfrmRepSiteMovePerformance(QWidget *owner = nullptr);

protected:
    QString ActivityText() const override;
    QString StartText() const override;
    void LoadRow(int row) override;
    bool WriteSheet() override;
    void LoadChoices(int row, int column, QComboBox *combo) override;
};

// User performance over sites, per site and user; periods may be hours.
class TfrmRepSiteUserPerformance : public TfrmRepMultiSiteBase
{
    Q_OBJECT
public:
    enum { UserColumn = 4 };
    explicit TfrmRepSiteUserPerformance(QWidget *owner = nullptr);

protected:
    QString ActivityText() const override;
    QString StartText() const override;
    void LoadRow(int row) override;
    bool WriteSheet() override;
};

// Daily order performance over sites, narrowed per site by department, style, priority,
// VAS and sub pack.
class TfrmRepSiteOrderPerformance : public TfrmRepMultiSiteBase
{
    Q_OBJECT
public:
    enum { DepartmentColumn = 4, StyleColumn, PriorityColumn, VASColumn, SubPackColumn };
    explicit TfrmRepSiteOrderPerformance(QWidget *owner = nullptr);

protected:
    QString ActivityText() const override;
    QString StartText() const override;
    void LoadRow(int row) override;
    bool WriteSheet() override;
    void LoadChoices(int row, int column, QComboBox *combo) override;
};
