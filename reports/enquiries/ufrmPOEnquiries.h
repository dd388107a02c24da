#pragma once
#include "core/widgets/ufrmBase.h"

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "PO Enquiries": the intake lines' sums grouped by the toggles that are down and
// filtered by PO, delivery and style; only reads.
class TfrmPOEnquiries : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmPOEnquiries(QWidget *owner = nullptr);
    ~TfrmPOEnquiries() override;

    QLineEdit *edtPONo() const { return FPONo; }
    QLineEdit *edtDeliveryID() const { return FDeliveryID; }
    QLineEdit *edtStyleNo() const { return FStyleNo; }
    QPushButton *btnShow() const { return FShow; }
    // A grouping toggle by its object name ("btnPONo"), null for an unknown one.
    QToolButton *GroupButton(const QString &name) const;
    TDBGrid *grdResults() const { return FGrid; }
    TPgQuery *dtResults() const { return FQuery; }
    QLabel *lblMessage() const { return FMessage; }
    QLabel *lblTotal() const { return FTotal; }
    // The statement of the last Show, empty before the first.
    const QString &LastSQL() const { return FLastSQL; }

    void ShowData();
    void lblTotalClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<bool> DownButtons() const;
    void CollectGroupFields();

    QLineEdit *FPONo = nullptr, *FDeliveryID = nullptr, *FStyleNo = nullptr;
    QPushButton *FShow = nullptr;
    QList<QToolButton *> FButtons;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QLabel *FMessage = nullptr, *FTotal = nullptr;
    QString FLastSQL;
};
