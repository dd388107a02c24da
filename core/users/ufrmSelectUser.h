#pragma once
#include "core/widgets/uModalForm.h"

#include <QString>

#include <memory>

class QCheckBox;
class QLineEdit;
class QTableWidget;
class TJHComboBox;
class TPgQuery;

// Lists the users (the system's own row left out) for viewing or picking one,
// filtered by access level and, by default, without the inactive ones. The results
// follow the current row. A base form, shown modally.
class TfrmUserSelect : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmUserSelect(QWidget *owner = nullptr);
    ~TfrmUserSelect() override;

    // -1 before any row was current, 0 for an empty list.
    int SelectedUID = -1;
    QString SelectedUserName;

    // Reads the list again under the filters, keeping the current user when still listed.
    void RefreshList();
    // Moves to the first user whose number begins with the text, ignoring case.
    void FindUserNo(const QString &text);

    int RowCount() const;
    QTableWidget *grdUsers() const { return FGrid; }
    TJHComboBox *cmbAccessLevel() const { return FAccessLevel; }
    QCheckBox *chkHideInactive() const { return FHideInactive; }
    QLineEdit *edtUserNo() const { return FUserNo; }

    static constexpr int InactiveStatusID = 1002;

private:
    void currentRowChanged();

    std::unique_ptr<TPgQuery> FQuery;
    QTableWidget *FGrid;
    TJHComboBox *FAccessLevel;
    QCheckBox *FHideInactive;
    QLineEdit *FUserNo;
};
