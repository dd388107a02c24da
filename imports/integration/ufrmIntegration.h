#pragma once
#include "core/widgets/ufrmBase.h"

#include <QColor>
#include <functional>

class QAction;
class QDateTimeEdit;
class QLineEdit;
class QMenu;
class TDBGrid;
class TfrmEditFileContents;
class TJHComboBox;
class TPgQuery;

// "Integration": the interface files the outside processor keeps, in and out, with their
// three status tracks; accepts, rejects and requeues files per track, edits a file's
// contents (which requeues it) and shows the processor's error lines.
class TfrmIntegration : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmIntegration(QWidget *owner = nullptr);
    ~TfrmIntegration() override;

    // Shows the viewer modally; tests put their own.
    std::function<int(TfrmEditFileContents &viewer)> OnShowViewer;

    void SetDateRange();
    void FromToDateChange();
    void ShowFiles();
    void ppFilesPopup();
    // A track's action on the selected rows after its question.
    void RunStatusAction(const char *itemName);
    void SetIntFileStatus(int newStatus, const QString &statusColumn);
    void mnuEditFileContentsClick();
    void mnuViewErrorMessagesClick();

    // Track colours of the status cells; invalid for the grid's own.
    static QColor TrackColour(int statusID);

    TPgQuery *dtFiles() const { return FFiles; }
    TDBGrid *grdFiles() const { return FGrid; }
    QAction *MenuItem(const char *name) const;

private:
    bool HasFiles() const;
    QList<int> SelectedIDs() const;

    QLineEdit *FFilename = nullptr;
    QLineEdit *FContents = nullptr;
    TJHComboBox *FStatus = nullptr;
    TJHComboBox *FQuickDate = nullptr;
    QDateTimeEdit *FFrom = nullptr;
    QDateTimeEdit *FTo = nullptr;
    TJHComboBox *FDateField = nullptr;
    TJHComboBox *FDirection = nullptr;
    TPgQuery *FFiles = nullptr;
    TPgQuery *FWrite = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    bool FSettingDates = false;
};
