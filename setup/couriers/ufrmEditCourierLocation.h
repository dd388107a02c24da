/*
 * Keeps the IDs that place a member under its courier and region next to the edits, so that one
 * dialog serves both adding and editing.
 */
#pragma once
#include "core/db/uLoadedRows.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class TPgQuery;
struct TCourierMemberInput;

// "Courier Location": adds a member of a courier's region or edits one; OK after a
// successful save.
class TfrmEditCourierLocation : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditCourierLocation(QWidget *owner = nullptr);

    void SetAddMode(int courierID, int regionID);
    void SetEditMode(int courierID, int regionID, const TCourierMemberInput &member);
    // Holds the ID returned by the save once the dialog has closed with OK; before that, 0 when
    // adding or the edited member's ID.
    int MemberID() const { return FMemberID; }

    QLabel *lblInfo() const { return FInfo; }
    QLineEdit *edtName() const { return FName; }
    QLineEdit *edtGroup() const { return FGroup; }
    QLineEdit *edtPostalCode() const { return FPostalCode; }
    QLineEdit *edtRateArea() const { return FRateArea; }

    void btnOKClick();

private:
    TPgQuery *FQuery = nullptr;
    int FCourierID = 0;
    int FRegionID = 0;
    int FMemberID = 0;
    TLoadedRows FLoaded;
    QLabel *FInfo = nullptr;
    QLineEdit *FName = nullptr;
    QLineEdit *FGroup = nullptr;
    QLineEdit *FPostalCode = nullptr;
    QLineEdit *FRateArea = nullptr;
};
