#pragma once
#include "core/widgets/ufrmBase.h"

class QMenu;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Touch Screen Settings": every touch-screen workstation's settings, bins and the
// packing area shown by their numbers; add, edit and delete.
class TfrmTouchScreenSettings : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmTouchScreenSettings(QWidget *owner = nullptr);

    TDBGrid *grdTouchScreenSettings() const { return FGrid; }
    TPgQuery *dtTouchScreenSettings() const { return FQuery; }
    QMenu *ppTouchScreenSettings() const { return FPopup; }

    void ShowSettings();
    void AddClick();
    void EditClick();
    void DeleteClick();

protected:
    void FormShow() override;

private:
    void OpenEditor(bool add);

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
};
