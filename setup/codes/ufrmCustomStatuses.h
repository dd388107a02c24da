#pragma once
#include "core/widgets/ufrmBase.h"

class QAction;
class QLineEdit;
class QMenu;
class QSpinBox;
class QWidget;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Custom Statuses": the site's own stock statuses; delete hides one.
class TfrmCustomStatuses : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCustomStatuses(QWidget *owner = nullptr);
    ~TfrmCustomStatuses() override;

    TDBGrid *grdStatuses() const { return FGrid; }
    TPgQuery *qryStatuses() const { return FQuery; }
    QWidget *pnlEdit() const { return FPanel; }
    // miAdd, miEdit or miDelete.
    QAction *PopupItem(const QString &name) const;

    void ShowStatuses();
    void ppStatusesPopup();
    void AddClick();
    void EditClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();

protected:
    void FormShow() override;

private:
    bool HasRows() const;
    void ShowPanel();
    void HidePanel();

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FDescription = nullptr;
    QSpinBox *FSortOrder = nullptr;
    QString FMode;
    int FEditID = -1;
};
