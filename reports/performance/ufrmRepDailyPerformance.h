/*
 * Declares the screens of three daily reports on top of a shared base. The base holds the common
 * criteria widgets and lets its subclasses read them as plain values through protected getters. A
 * subclass adds its own widgets where it needs more and supplies ActivityText and RunReport. The
 * public accessors hand out the live widgets, so a caller that changes one changes the criteria of
 * the next run.
 */
#pragma once
#include "reports/workbook/ufrmReportBase.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class TCheckListBox;
class TJHComboBox;

// The criteria the three daily reports share: department, style and product types.
class TfrmRepDailyBase : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepDailyBase(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    TJHComboBox *cmbDepartments() const { return FDepartments; }
    QLineEdit *ebStyle() const { return FStyle; }
    TCheckListBox *clbProductTypes() const { return FProductTypes; }

protected:
    // Only subclasses can reach the grid itself; callers from outside get the single widgets.
    QGridLayout *Criteria() const { return FCriteria; }
    QString DepartmentNo() const;
    QString StyleNo() const;
    QStringList ProductTypes() const;
    void FormShow() override;

private:
    QGridLayout *FCriteria = nullptr;
    TJHComboBox *FDepartments = nullptr;
    QLineEdit *FStyle = nullptr;
    TCheckListBox *FProductTypes = nullptr;
};

class TfrmRepDailyOrderPerformance : public TfrmRepDailyBase
{
    Q_OBJECT
public:
    explicit TfrmRepDailyOrderPerformance(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    TJHComboBox *cmbPriority() const { return FPriority; }
    QCheckBox *chkVAS() const { return FVAS; }
    QCheckBox *chkSubpack() const { return FSubpack; }

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;
    void FormShow() override;

private:
    TJHComboBox *FPriority = nullptr;
    QCheckBox *FVAS = nullptr, *FSubpack = nullptr;
};

class TfrmRepMovePerformance : public TfrmRepDailyBase
{
    Q_OBJECT
public:
    explicit TfrmRepMovePerformance(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    TJHComboBox *cmbBuildingsFrom() const { return FBuildingsFrom; }
    TJHComboBox *cmbAreasFrom() const { return FAreasFrom; }
    TJHComboBox *cmbBuildingsTo() const { return FBuildingsTo; }
    TJHComboBox *cmbAreasTo() const { return FAreasTo; }
    // Refills the area list of the building list that changed.
    void LoadArea(TJHComboBox *buildings);

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;
    void FormShow() override;

private:
    // Two building and area pairs, one for each end of a move. LoadArea receives the building
    // combo that changed, and that pointer is what tells the two pairs apart.
    TJHComboBox *FBuildingsFrom = nullptr, *FAreasFrom = nullptr, *FBuildingsTo = nullptr, *FAreasTo = nullptr;
};

// Has no criteria beyond the shared ones, so unlike its two siblings it keeps the FormShow of the
// base.
class TfrmRepDailyThroughput : public TfrmRepDailyBase
{
    Q_OBJECT
public:
    explicit TfrmRepDailyThroughput(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;
};
