/*
 * Declares a form built on two linked queries, where the current row of the template query
 * supplies the parameter of the route query. ShowTemplates therefore reloads both lists, while
 * ShowRoutes reloads the lower one for whichever template is current.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Label Template Maintenance": the templates above, the routes of the current one
// below (which workstation's labels go to which printer); the editor, defaults, delete,
// test labels, and adding and removing routes.
class TfrmLabelTemplates : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLabelTemplates(QWidget *owner = nullptr);
    ~TfrmLabelTemplates() override;

    // These accessors hand out the form's own objects without passing ownership; they return null
    // if the constructor stopped early.
    TDBGrid *grdTemplates() const { return FTemplatesGrid; }
    TDBGrid *grdRoutes() const { return FRoutesGrid; }
    TPgQuery *qryTemplates() const { return FTemplates; }
    TPgQuery *qryRoutes() const { return FRoutes; }
    QMenu *ppTemplates() const { return FTemplatesPopup; }
    QMenu *ppRoutes() const { return FRoutesPopup; }
    QGroupBox *grpTemplates() const { return FTemplatesGroup; }
    QGroupBox *grpRoutes() const { return FRoutesGroup; }
    QWidget *pnlRoute() const { return FRoutePanel; }
    QLineEdit *edtPrintedFrom() const { return FPrintedFrom; }
    TJHComboBox *cmbPrintTo() const { return FPrintTo; }

    void ShowTemplates();
    void ShowRoutes();
    void mnuNewClick();
    void mnuEditClick();
    void mnuDeleteClick();
    void mnuSetDefaultClick();
    void mnuPrintTestLabelClick();
    void mnuAddRouteClick();
    void btnSaveRouteClick();
    void btnCancelRouteClick();
    void mnuDeleteRouteClick();

protected:
    void FormShow() override;

private:
    // Returns 0 when the list is closed or empty.
    int CurrentTemplateID() const;
    // The mode is "NEW" with id 0, or "EDIT" with an existing id.
    void OpenEditor(const QString &mode, int templateID);

    TPgQuery *FTemplates = nullptr;
    TPgQuery *FRoutes = nullptr;
    // Used for changes, apart from the two list queries, so running a statement does not replace
    // the rows on show.
    TPgQuery *FWork = nullptr;
    TDataSource *FTemplatesSource = nullptr;
    TDataSource *FRoutesSource = nullptr;
    QGroupBox *FTemplatesGroup = nullptr;
    QGroupBox *FRoutesGroup = nullptr;
    TDBGrid *FTemplatesGrid = nullptr;
    TDBGrid *FRoutesGrid = nullptr;
    QMenu *FTemplatesPopup = nullptr;
    QMenu *FRoutesPopup = nullptr;
    QWidget *FRoutePanel = nullptr;
    QLineEdit *FPrintedFrom = nullptr;
    TJHComboBox *FPrintTo = nullptr;
};
