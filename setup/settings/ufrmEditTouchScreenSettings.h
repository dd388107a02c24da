#pragma once
#include "setup/settings/uTouchScreenSettings.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;
class TPgQuery;
class TfrmSelectBinsTouchUX;

// "Touch Screen Settings": adds one touch-screen workstation's settings or edits them;
// returns OK after a successful save.
class TfrmEditTouchScreenSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditTouchScreenSettings(QWidget *owner = nullptr);

    void SetAddMode();
    // Reads the row; warns and leaves the fields empty when it is gone.
    void SetEditMode(int workstationID, const QString &workstationName);
    int WorkstationID() const { return FWorkstationID; }

    QLineEdit *Edit(TTouchField field) const { return FEdits[field]; }
    // The look-up button of a bin field, the area field or the first field of a list pair.
    QPushButton *LookupButton(TTouchField field) const { return FButtons[field]; }

    void btnOKClick();
    void BinLookupClick(TTouchField field);
    void AreaLookupClick();
    // first is the left field of a pair (sorting bins).
    void ListLookupClick(TTouchField first);
    // Sets up the pair picker for the pair as the list button does (captions, lists).
    void PreparePairPicker(TTouchField first, TfrmSelectBinsTouchUX &picker) const;

private:
    void ClearFields();

    TPgQuery *FQuery = nullptr;
    TLoadedRows FLoaded;
    int FWorkstationID = 0;
    std::array<QLineEdit *, tfCount> FEdits{};
    std::array<QPushButton *, tfCount> FButtons{};
};
