/*
 * Keeps the controls, two queries and a mode string of a dialog that edits colour bands, and hands
 * its controls out through const accessors so that other code can read and drive them. The actions
 * are public methods without arguments, so they can be called directly as well as from a click.
 * The mode starts as BROWSE, and the one method declared for setting it is private.
 */
#pragma once
#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Zarn Sovrel Configuration": the order-age colour bands of the couriers.
class TfrmSovrelSetup : public QDialog
{
    Q_OBJECT
public:
    // courierID -1 opens it on the first courier with every courier's bands.
    explicit TfrmSovrelSetup(QWidget *owner = nullptr, int courierID = -1);

    QString Mode() const { return FMode; }
    QComboBox *cmbCourier() const { return FCourier; }
    QCheckBox *chkShowOnlyCourier() const { return FOnlyCourier; }
    TDBGrid *grdLevels() const { return FGrid; }
    TPgQuery *dtLevels() const { return FQuery; }
    QLineEdit *edtPriority() const { return FPriority; }
    QCheckBox *chkMinAge() const { return FMinAgeOn; }
    QCheckBox *chkMaxAge() const { return FMaxAgeOn; }
    QLineEdit *edtMinAge() const { return FMinAge; }
    QLineEdit *edtMaxAge() const { return FMaxAge; }
    QLineEdit *edtColour() const { return FColour; }
    QFrame *pnlPreview() const { return FPreview; }
    QPushButton *button(const QString &name) const; // btnNew, btnAdd, btnEdit, btnSave, btnCancel, btnDel
    // The swatch of a palette value ("FF9F00") or "HIDE".
    QPushButton *swatch(const QString &value) const;

    void LoadBands();
    void NewClick();
    void EditClick();
    void CancelClick();
    void AddClick();
    void SaveClick();
    void DelClick();

protected:
    // Qt sends this on every show, also when a hidden dialog is shown again, so it can run more
    // than once for one object.
    void showEvent(QShowEvent *event) override;

private:
    void SetMode(const QString &mode);
    void CopyRowToFields();
    void ColourChanged();

    // Same value as the constructor's default argument, meaning no particular courier was asked
    // for.
    int FCourierID = -1;
    bool FShown = false;
    QString FMode = QStringLiteral("BROWSE");
    // The pointers start as null, so an accessor called before its member is set returns null.
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QComboBox *FCourier = nullptr;
    QCheckBox *FOnlyCourier = nullptr;
    QLineEdit *FPriority = nullptr;
    QCheckBox *FMinAgeOn = nullptr;
    QCheckBox *FMaxAgeOn = nullptr;
    QLineEdit *FMinAge = nullptr;
    QLineEdit *FMaxAge = nullptr;
    QLineEdit *FColour = nullptr;
    QFrame *FPreview = nullptr;
    QList<QPushButton *> FSwatches;
};
