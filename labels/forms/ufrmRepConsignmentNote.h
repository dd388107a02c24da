#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"

#include <QString>

class TPgConnection;

// The consignment note's one layout: an A4 page with the consignee copy above and the
// proof-of-delivery copy below; its text fields are filled by the form.
void RegisterConsignmentNoteLayouts(TReportLayoutRegistry &registry);

// "Report -> Consignment Note": the dialog (key "Order") and the form of the carrier's
// note of a despatched, closed order.
class TfrmRepConsignmentNote : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
    Q_PROPERTY(QString InitialOrderNo READ InitialOrderNo WRITE SetInitialOrderNo)
    Q_PROPERTY(bool ShowErrors READ ShowErrors WRITE SetShowErrors)
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepConsignmentNote(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepConsignmentNote() override;

    // The entry operation: prints on the default printer without a dialog or previews.
    bool PrintConsignmentNote(const QString &orderNo, bool preview);

    QString InitialOrderNo() const { return TDocumentForm::InitialKey(); }
    void SetInitialOrderNo(const QString &orderNo)
    {
        TDocumentForm::SetInitialKey(orderNo);
        TfrmDocumentDialog::SetInitialKey(orderNo);
    }
};
