#pragma once
#include <QDialog>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class TDBGrid;
class TPgQuery;
struct TScanEntityForm;

// "Setup scanner entities": the accepted forms of every scan entity, kept one at a time
// in the edit group. OK and Cancel only close; Save of the group writes.
class TfrmScannerSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmScannerSetup(QWidget *owner = nullptr);

    TDBGrid *grdEntities() const { return FGrid; }
    TPgQuery *qryEntities() const { return FQuery; }
    QMenu *ppEntities() const { return FPopup; }
    QGroupBox *grpEditEntity() const { return FGroup; }
    // miEdit, miInsert or miDelete.
    QAction *PopupItem(const QString &name) const;
    // Description, Mask, Example, FunctionID, BarcodeTypes, DataMask, LookupFields,
    // DisplayField, MultiValue (the edit's name without "edt").
    QLineEdit *Edit(const QString &name) const;
    QSpinBox *seOrder() const { return FOrder; }
    bool Editing() const { return !FMode.isEmpty(); }

    void ShowEntities();
    void EditClick();
    void InsertClick();
    void DeleteClick();
    void SaveClick();
    void CancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool HasRows() const;
    void CopyRowToFields();
    TScanEntityForm FieldsForm() const;
    void SetEditing(bool editing);

    bool FShown = false;
    QString FMode; // "EDIT", "NEW", or empty while browsing
    int FEntityID = -1;
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QGroupBox *FGroup = nullptr;
    QSpinBox *FOrder = nullptr;
    QList<QLineEdit *> FEdits;
};
