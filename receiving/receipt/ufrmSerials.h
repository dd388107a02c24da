#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TPgQuery;

// The item-serial capture dialog: adds serial numbers to a handling unit, or edits one.
// The process keeps one instance, made at start-up; the caller sets the fields below
// and shows it modally again for each use.
class TfrmSerials : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSerials(QWidget *parent = nullptr);
    ~TfrmSerials() override;

    // The process's instance; nullptr before the main program made it.
    static TfrmSerials *Instance();

    bool AddMode = true;
    // Edit mode: the row being edited.
    int ItemID = 0;
    QString HUNo;
    QString SerialNo;
    QString Comments;

    // What showing does: the mode's caption and lists, then the item look-up.
    void Prepare();
    // Looks up the first item of the chosen SKU and customer and its template.
    void LookupItem();
    void SetMultiple(bool multiple);
    bool Multiple() const;
    // The template check, then the write in one transaction; closes on success and
    // otherwise shows the refusal and keeps the input. False when it stayed open.
    bool OkClick();

    QLabel *lblItemID() const { return FItemID; }
    QLabel *lblTemplate() const { return FTemplate; }
    QComboBox *cmbSKU() const { return FSKU; }
    QComboBox *cmbCustomer() const { return FCustomer; }
    QLineEdit *edtHU() const { return FHU; }
    QLineEdit *edtSerialNo() const { return FSerial; }
    QLineEdit *edtComments() const { return FComment; }
    QPlainTextEdit *memSerialNumbers() const { return FList; }
    QRadioButton *rbSingle() const { return FSingle; }
    QRadioButton *rbMultiple() const { return FMultipleChoice; }
    QPushButton *btnOK() const { return FOK; }

    static const QString NotFoundText;     // "<NOT FOUND>"
    static const QString SelectItemText;   // "<PLEASE SELECT A VALID ITEM FIRST>"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateOK();
    void Recentre();
    QStringList ListLines() const;

    TPgQuery *FQuery = nullptr;
    QRadioButton *FSingle = nullptr;
    QRadioButton *FMultipleChoice = nullptr;
    QWidget *FModePanel = nullptr;
    QComboBox *FSKU = nullptr;
    QComboBox *FCustomer = nullptr;
    QLabel *FItemID = nullptr;
    QLabel *FTemplate = nullptr;
    QLineEdit *FHU = nullptr;
    QLineEdit *FSerial = nullptr;
    QLineEdit *FComment = nullptr;
    QWidget *FListPanel = nullptr;
    QPlainTextEdit *FList = nullptr;
    QPushButton *FOK = nullptr;
    QString FPattern;
    bool FFound = false;
    bool FPreparing = false;
};
