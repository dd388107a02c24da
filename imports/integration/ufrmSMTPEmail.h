/*
 * Declares a form whose handlers are public, so other code can set the filter, run the search or
 * resend without a click, and whose accessors lend out widgets and queries that stay the form's
 * own.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

#include <QColor>

class QAction;
class QDateTimeEdit;
class QMenu;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "SMTP Email Messages": the outgoing e-mails the outside sender takes from the queue,
// with their status and error; failed ones can be queued again.
class TfrmSMTPEmail : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSMTPEmail(QWidget *owner = nullptr);
    ~TfrmSMTPEmail() override;

    void cmbQuickDateChange();
    void btnShowClick();
    void ppEmailsPopup();
    void mnuResendEmailClick();

    static QColor StatusColour(int statusID);

    TPgQuery *dtEmails() const { return FEmails; }
    TDBGrid *grdEmails() const { return FGrid; }
    TJHComboBox *cmbQuickDate() const { return FQuickDate; }
    TJHComboBox *cmbStatus() const { return FStatus; }
    QDateTimeEdit *dtFrom() const { return FFrom; }
    QDateTimeEdit *dtTo() const { return FTo; }
    QAction *MenuItem(const char *name) const;

protected:
    void FormShow() override;

private:
    QList<int> SelectedIDs() const;

    TJHComboBox *FStatus = nullptr;
    TJHComboBox *FQuickDate = nullptr;
    QDateTimeEdit *FFrom = nullptr;
    QDateTimeEdit *FTo = nullptr;
    TPgQuery *FEmails = nullptr;
    // Used for the resend, so that the write leaves the grid's query FEmails alone.
    TPgQuery *FWrite = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    // Set by the first FormShow, which alone loads the grid by itself.
    bool FShownOnce = false;
};
