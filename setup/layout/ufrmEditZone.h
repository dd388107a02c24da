#pragma once
#include "core/db/uLoadedRows.h"
#include <QDialog>

class QLineEdit;
class QSpinBox;
class TPgQuery;

// "Edit Zone": a zone's name, process time per HU and user count.
class TfrmEditZone : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditZone(QWidget *owner = nullptr);

    // Mode "ADD" for zone id -1, else "EDIT"; true when the dialog closed with OK.
    bool Execute(int zoneID, const QString &name, int userCount, int processTime, const TLoadedRows &loaded = {});
    // The filling step of Execute.
    void Prepare(int zoneID, const QString &name, int userCount, int processTime, const TLoadedRows &loaded = {});

    QLineEdit *edtName() const { return FName; }
    QLineEdit *edtProcessTime() const { return FProcessTime; }
    QSpinBox *seUserCount() const { return FUserCount; }

    void btnOKClick();

private:
    TPgQuery *FQuery = nullptr;
    int FZoneID = -1;
    TLoadedRows FLoaded;
    QLineEdit *FName = nullptr;
    QLineEdit *FProcessTime = nullptr;
    QSpinBox *FUserCount = nullptr;
};
