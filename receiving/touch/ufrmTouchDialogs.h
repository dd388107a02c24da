#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/uModalForm.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Keypad": the touch stations' on-screen number entry.
class TfrmNumericKeypad : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNumericKeypad(QWidget *parent = nullptr);

    QString Message;  // shown above the value; hidden when empty
    int MaxValue = 0; // the highest value the keys can build; 0 for no limit
    int Value = 0;    // set by "DONE"

    QLineEdit *edtValue() const { return FValue; }
    // What the digit buttons and the keys do.
    void PressDigit(int digit);
    void Clear();
    void Done();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool HandleKey(int key);

    QLabel *FMessage;
    QLineEdit *FValue;
};

// "Selection": rows of comma-separated values in columns; OK gives one column's value
// of the chosen row.
class TfrmTouchSelection : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmTouchSelection(QWidget *owner = nullptr);

    QString Message;
    QStringList Columns;
    QStringList Rows;
    int ResultColumn = 0;
    QString Result;

    QLabel *lblSelectMessage() const { return FPrompt; }
    QTreeWidget *lstItems() const { return FList; }
    QPushButton *btnOK() const { return FOK; }
    void btnOKClick();

protected:
    void FormShow() override;

private:
    QLabel *FPrompt = nullptr;
    QTreeWidget *FList = nullptr;
    QPushButton *FOK = nullptr;
};

// "Select Delivery": the started deliveries of the user's clients.
class TfrmSelectDelivery : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmSelectDelivery(QWidget *owner = nullptr);

    int DeliveryID = 0;

    TPgQuery *qryDeliveries() const { return FQuery; }
    TDBGrid *grdDeliveryHeaders() const { return FGrid; }
    void ShowDeliveries();
    void btnSelectClick();

    // The query of the chooser: started deliveries of these clients with their sums.
    static QString DeliveriesSQL();

protected:
    void FormShow() override;

private:
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
};
