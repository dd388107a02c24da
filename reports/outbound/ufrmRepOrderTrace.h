/*
 * Declares a common base holding the order box and two dialogs on top of it, which differ in their
 * options and in the report they run. Callers preset a dialog through the public accessors, and
 * RunReport reads the same controls back later.
 */
#pragma once
#include "reports/workbook/ufrmReportBase.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;

// The order box both order reports start from; the order screens fill it before showing.
class TfrmRepOrderBase : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepOrderBase(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    QLineEdit *edtOrderNo() const { return FOrderNo; }

protected:
    QString OrderNo() const;
    // The dialog opens wide enough for its whole title.
    void KeepRoomForTitle();

private:
    // Child of the dialog, so Qt deletes it; the accessor lends the pointer and callers must not
    // delete it.
    QLineEdit *FOrderNo = nullptr;
};

class TfrmRepOrderTrace : public TfrmRepOrderBase
{
    Q_OBJECT
public:
    explicit TfrmRepOrderTrace(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    QCheckBox *chkExcludeHUMove() const { return FExcludeHUMove; }
    QCheckBox *chkShowSUNTracking() const { return FShowTracking; }
    QGroupBox *SortGroup() const { return FSortGroup; }
    int SortIndex() const;
    void SetSortIndex(int index);

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    QCheckBox *FExcludeHUMove = nullptr;
    QCheckBox *FShowTracking = nullptr;
    QGroupBox *FSortGroup = nullptr;
    // Child of FSortGroup. Its button ids are the values that SortIndex and SetSortIndex exchange
    // with callers.
    QButtonGroup *FSort = nullptr;
};

class TfrmRepOrderVAS : public TfrmRepOrderBase
{
    Q_OBJECT
public:
    explicit TfrmRepOrderVAS(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;
};
