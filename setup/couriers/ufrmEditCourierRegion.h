/*
 * Carries the courier ID, the region ID and the loaded row state from the mode call to the save,
 * with the widgets reachable through plain accessors.
 */
#pragma once
#include "core/db/uLoadedRows.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class TPgQuery;

// "Courier Region": adds a region of a courier or edits one; OK after a successful save.
class TfrmEditCourierRegion : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditCourierRegion(QWidget *owner = nullptr);

    void SetAddMode(int courierID);
    void SetEditMode(int courierID, int regionID, const QString &name, const QString &description,
                     const TLoadedRows &loaded = {});
    // After OK this is the ID returned by the save, which is how a caller learns the ID of a
    // region it has just added.
    int RegionID() const { return FRegionID; }

    QLabel *lblInfo() const { return FInfo; }
    QLineEdit *edtName() const { return FName; }
    QLineEdit *edtDescription() const { return FDescription; }

    void btnOKClick();

private:
    TPgQuery *FQuery = nullptr;
    int FCourierID = 0;
    int FRegionID = 0;
    TLoadedRows FLoaded;
    QLabel *FInfo = nullptr;
    QLineEdit *FName = nullptr;
    QLineEdit *FDescription = nullptr;
};
