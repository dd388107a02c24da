#pragma once
#include "inventory/adjustments/uStockStatusChange.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TJHComboBox;

// "Stock status change": one available HU line into a custom status, between custom
// statuses, or back to available. The caller sets HULineID before showing it.
class TfrmStockStatusChange : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmStockStatusChange(QWidget *owner = nullptr);

    int HULineID = 0;

    TJHComboBox *cmbStatus() const { return FStatus; }
    QPushButton *btnOK() const { return FOK; }
    QLabel *Label(const QString &caption) const;

    // Reads the line and prepares the status list; run when the dialog is shown.
    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TStockLine FLine;
    bool FShown = false;
    bool FCanChoose = false;
    TJHComboBox *FStatus = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
    QList<QPair<QString, QLabel *>> FLabels;
};

// "Edit HU Notes": the three free notes of an HU.
class TfrmEditHUNotes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditHUNotes(QWidget *owner = nullptr);

    // Fills the boxes, shows the dialog modally; true when the notes were saved.
    bool EditHUNotes(int huID, const QString &note1, const QString &note2, const QString &note3);
    // Fills the boxes without showing the dialog.
    void Prepare(int huID, const QString &note1, const QString &note2, const QString &note3);
    void btnOKClick();

    QLineEdit *Note(int n) const;
    QPushButton *btnOK() const { return FOK; }

private:
    int FHUID = 0;
    QLineEdit *FNotes[3] = {};
    QPushButton *FOK = nullptr;
};
