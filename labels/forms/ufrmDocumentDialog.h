#pragma once
#include "core/widgets/uEditHooks.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The dialog of a document the user prints: key edits (upper case), "Preview" (the
// default button), "Print" and "Cancel". Preview and Print run the document's entry
// operation; its success closes the dialog with OK, its failure leaves it open.
class TfrmDocumentDialog : public QDialog
{
    Q_OBJECT
public:
    TfrmDocumentDialog(const QString &title, const QStringList &keyCaptions, QWidget *parent = nullptr);

    // The entry operation: preview true for "Preview". Returns its success.
    std::function<bool(bool preview)> OnRun;
    // A rule of the document for enabling Preview and Print; by default every key edit
    // must be filled.
    std::function<bool()> CanRun;

    // The first key edit takes it when the dialog is shown.
    void SetInitialKey(const QString &key) { FInitialKey = key; }
    QLineEdit *KeyEdit(int index = 0) const { return FKeys.value(index); }
    QString Key(int index = 0) const;
    // Extra controls above the buttons (a date range, a building).
    void AddPanel(QWidget *panel);

    QPushButton *btnPreview() const { return FPreview; }
    QPushButton *btnPrint() const { return FPrint; }
    QPushButton *btnCancel() const { return FCancel; }

public slots:
    void UpdateButtons();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Run(bool preview);

    QList<QLineEdit *> FKeys;
    QVBoxLayout *FPanels = nullptr;
    QPushButton *FPreview = nullptr;
    QPushButton *FPrint = nullptr;
    QPushButton *FCancel = nullptr;
    QString FInitialKey;
    bool FShown = false;
};

// The date range of the period reports: "Date range" with its items, "From", "to" and
// the "Duration" in days.
class TDateRangePanel : public QWidget
{
    Q_OBJECT
public:
    // withAll puts "All" in front of the items (it changes only "to").
    explicit TDateRangePanel(bool withAll, QWidget *parent = nullptr);

    QComboBox *cmbDateRange() const { return FRange; }
    QDateEdit *dtpFrom() const { return FFrom; }
    QDateEdit *dtpTo() const { return FTo; }
    QLabel *lblDuration() const { return FDuration; }

    QDate FromDate() const;
    QDate ToDate() const;
    // False, after an information box with the document's text, when "to" is before
    // "From".
    bool CheckRange(const QString &endBeforeStartText) const;

    // The chosen item's dates; today is asked of the clock unless a test sets it.
    void SetDateTime();
    void ShowDuration();
    void SetToday(const QDate &today) { FToday = today; }

private:
    QDate Today() const { return FToday.isValid() ? FToday : QDate::currentDate(); }

    QComboBox *FRange;
    QDateEdit *FFrom;
    QDateEdit *FTo;
    QLabel *FDuration;
    bool FWithAll;
    QDate FToday;
};
