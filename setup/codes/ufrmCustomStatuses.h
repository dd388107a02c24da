/*
 * Declares the custom statuses screen, a list with an edit panel built on TfrmListEdit, whose
 * click and list hooks it overrides.
 */
#pragma once
#include "core/widgets/ufrmListEdit.h"

class QLineEdit;
class QSpinBox;

// "Custom Statuses": the site's own stock statuses; delete hides one.
class TfrmCustomStatuses : public TfrmListEdit
{
    Q_OBJECT
public:
    explicit TfrmCustomStatuses(QWidget *owner = nullptr);
    ~TfrmCustomStatuses() override;

    TDBGrid *grdStatuses() const { return FGrid; }
    TPgQuery *qryStatuses() const { return FQuery; }

    void ShowStatuses();
    void ppStatusesPopup();
    void AddClick() override;
    void EditClick() override;
    void SaveClick() override;
    void DeleteClick() override;

protected:
    void ShowList() override { ShowStatuses(); }

private:
    QLineEdit *FDescription = nullptr;
    QSpinBox *FSortOrder = nullptr;
    // Status being edited, or -1 for a new one; set before the panel opens and read by SaveClick.
    int FEditID = -1;
};
