#pragma once
#include "core/db/uLoadedRows.h"
#include <QDialog>

class QLineEdit;
class TPgQuery;

// Adds a department or edits one, its code included; returns OK after a successful save.
class TfrmEditDepartment : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditDepartment(QWidget *owner = nullptr);

    void SetAddMode();
    void SetEditMode(const QString &code, const QString &description, const TLoadedRows &loaded = {});

    QLineEdit *edtCode() const { return FCode; }
    QLineEdit *edtDescription() const { return FDescription; }

    void btnOKClick();

private:
    TPgQuery *FQuery = nullptr;
    QString FOldCode; // empty when adding
    TLoadedRows FLoaded;
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
};
