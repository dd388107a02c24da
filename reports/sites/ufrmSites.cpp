/*
 * A modal form that edits the list of sites and tests their connections. Each tree row carries the
 * address of its site object, while the shared list from GetSites() owns the objects. FEditMode is
 * 0 while a site is being added, 1 while a clicked row is edited and 2 at rest; ChangeDataset
 * reads it on each text change to decide which buttons are enabled, and AddOrUpdateSite reads it
 * to choose between adding and changing. Edits are noted in the objects' EditState (1 added, 2
 * changed, 3 removed) and handed to SaveSites when btnOKClick accepts the rows.
 */
#include "reports/sites/ufrmSites.h"

#include "core/db/uDatabasePG.h"
#include "core/widgets/uScreenParts.h"
#include "platform/exception.h"
#include "reports/sites/uSites.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Creates a button with an object name, by which it can be looked up or styled. The owner widget
// deletes it, so callers keep a plain pointer.
QPushButton *SitesButton(QWidget *owner, const char *name, const QString &caption, const QString &hint = {})
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

// The counterpart of SitesButton for edit fields, with the same ownership by the parent widget.
QLineEdit *SitesEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TfrmSiteManagement::TfrmSiteManagement(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmSiteManagement"));
    setWindowTitle(QStringLiteral("Zarn5 Site Management"));
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    // Closing the window must not delete the object; its creator or its owner widget does that.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // When Opened() is false the constructor ends here, before any widget or connection exists, so
    // the rest of the form must not be used in that case.
    if (!Opened())
        return;

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Site Management"),
                   QStringLiteral("Manage multiple sites and database connections."));

    FSites = new QTreeWidget(this);
    FSites->setObjectName(QStringLiteral("lstSites"));
    FSites->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Server"), QStringLiteral("Database"),
                             QStringLiteral("Result")});
    // The rows are a flat list without children, so no space is kept for expand marks.
    FSites->setRootIsDecorated(false);
    FSites->setSelectionBehavior(QAbstractItemView::SelectRows);
    FSites->setSelectionMode(QAbstractItemView::SingleSelection);
    FSites->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSites->setAllColumnsShowFocus(true);
    FSites->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    layout->addWidget(MakeGroupBox(this, "grpSites", QStringLiteral("Sites"), FSites), 1);

    // Site properties, disabled at rest.
    auto *fields = new QWidget(this);
    auto *form = new QFormLayout(fields);
    FDescription = SitesEdit(fields, "edtDescription");
    FServer = SitesEdit(fields, "edtServerIP");
    // Typing stops at the width the site can store; AddOrUpdateSite cuts the text to the same
    // width again.
    FServer->setMaxLength(TCSiteDataSet::ServerWidth);
    FPath = SitesEdit(fields, "edtMainDBServerPath");
    // The site is reached by host and database name, so there is no file to pick.
    FBrowse = SitesButton(fields, "btnBrowse", QStringLiteral("Browse..."));
    FBrowse->setVisible(false);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(FPath, 1);
    pathRow->addWidget(FBrowse);
    form->addRow(QStringLiteral("Description"), FDescription);
    form->addRow(QStringLiteral("Server IP address or host name"), FServer);
    form->addRow(QStringLiteral("Database - The name of the site's database on that server"), pathRow);
    FUpdate = SitesButton(fields, "btnUpdate", QStringLiteral("Update"), QStringLiteral("Add or Update a site"));
    FRemoveSite = SitesButton(fields, "btnRemoveSite", QStringLiteral("Remove"), QStringLiteral("Removes the current site"));
    FOkAdd = SitesButton(fields, "btnOkAdd", QStringLiteral("OK"), QStringLiteral("Add new site"));
    FCancelAdd = SitesButton(fields, "btnCancelAdd", QStringLiteral("Cancel"), QStringLiteral("Cancel Add"));
    auto *propertyButtons = new QHBoxLayout;
    propertyButtons->addStretch();
    // The four buttons start disabled in their own right. Enabling the group box later does not
    // enable them, so each handler has to switch on the ones it wants.
    for (QPushButton *b : {FUpdate, FRemoveSite, FOkAdd, FCancelAdd}) {
        b->setEnabled(false);
        propertyButtons->addWidget(b);
    }
    form->addRow(propertyButtons);
    FProperties = MakeGroupBox(this, "grpProperties", QStringLiteral("Site properties"), fields);
    // Disabling the group box blocks the edit fields as well, until New or a click on a row opens
    // it.
    FProperties->setEnabled(false);
    layout->addWidget(FProperties);

    auto *bottom = new QHBoxLayout;
    FAddSite = SitesButton(this, "btnAddSite", QStringLiteral("New"), QStringLiteral("Add a site"));
    FTestConnections = SitesButton(this, "btnTestConnections", QStringLiteral("Test Connections"));
    FTestProg = new QLabel(this);
    FTestProg->setObjectName(QStringLiteral("lblTestProg"));
    FTestProg->setVisible(false);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("ProgressBar"));
    FProgress->setVisible(false);
    FOK = SitesButton(this, "btnOK", QStringLiteral("OK"));
    // Enter triggers OK once the button is enabled, and Escape triggers Cancel through the
    // shortcut below.
    FOK->setDefault(true);
    FOK->setEnabled(false);
    FCancel = SitesButton(this, "btnCancel", QStringLiteral("Cancel"));
    FCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    bottom->addWidget(FAddSite);
    bottom->addWidget(FTestConnections);
    bottom->addWidget(FTestProg);
    bottom->addWidget(FProgress, 1);
    bottom->addStretch();
    bottom->addWidget(FOK);
    bottom->addWidget(FCancel);
    layout->addLayout(bottom);
    // OK only once something changed.
    AddDataControl(FOK);

    connect(FAddSite, &QPushButton::clicked, this, [this] { btnAddSiteClick(); });
    // Update and the OK of the add step share one method, and FEditMode tells it which of the two
    // is meant.
    connect(FUpdate, &QPushButton::clicked, this, [this] { AddOrUpdateSite(); });
    connect(FOkAdd, &QPushButton::clicked, this, [this] { AddOrUpdateSite(); });
    connect(FRemoveSite, &QPushButton::clicked, this, [this] { btnRemoveSiteClick(); });
    connect(FCancelAdd, &QPushButton::clicked, this, [this] { btnCancelAddClick(); });
    connect(FTestConnections, &QPushButton::clicked, this, [this] { btnTestConnectionsClick(); });
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    connect(FSites, &QTreeWidget::itemClicked, this, [this] { lstSitesClick(); });
    // textChanged also fires when code sets or clears a field, not just on typing. Handlers that
    // fill the fields therefore run ChangeDataset on the way, and the order of their statements
    // matters.
    for (QLineEdit *edit : {FDescription, FServer, FPath})
        connect(edit, &QLineEdit::textChanged, this, [this] { ChangeDataset(); });
    resize(640, 480);
}

TfrmSiteManagement::~TfrmSiteManagement() = default;

// Turns the number stored by AddRow back into a pointer. Gives null for a null row, and also for a
// row without the stored value, since that reads as 0. The caller does not own the result.
TCSiteDataSet *TfrmSiteManagement::SiteOf(const QTreeWidgetItem *row)
{
    return row ? reinterpret_cast<TCSiteDataSet *>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// The tree owns the new row, but the row merely refers to the site. The site object must therefore
// stay alive as long as its row can be clicked, tested or removed.
QTreeWidgetItem *TfrmSiteManagement::AddRow(TCSiteDataSet *site)
{
    // The Result column starts empty and is filled by the connection test.
    auto *row = new QTreeWidgetItem(FSites, {site->SiteName, site->Server, site->DatabasePath, QString()});
    row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(site)));
    return row;
}

// Sets the row's state icon and keeps its number under StatePictureRole. The number indexes the
// table directly, so it must be 0 (connecting), 1 (connected) or 2 (failed).
void TfrmSiteManagement::SetStatePicture(QTreeWidgetItem *row, int picture)
{
    static const QStyle::StandardPixmap pictures[] = {QStyle::SP_BrowserReload, QStyle::SP_DialogApplyButton,
                                                      QStyle::SP_MessageBoxCritical};
    row->setData(0, StatePictureRole, picture);
    row->setIcon(0, style()->standardIcon(pictures[picture]));
}

// Emptying a filled field runs ChangeDataset, which can switch the buttons. Callers that want a
// certain button state set it after this call.
void TfrmSiteManagement::ClearEdits()
{
    FDescription->clear();
    FServer->clear();
    FPath->clear();
}

void TfrmSiteManagement::FormShow()
{
    TModalForm::FormShow();
    // The old rows go before the list is loaded, because they hold addresses of objects in that
    // list.
    FSites->clear();
    try {
        TCSites &sites = GetSites();
        sites.LoadSites();
        for (int i = 0; i < sites.Count(); ++i)
            AddRow(sites.Items(i));
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
    }
    // Reached after a failed load too, so the form does not stay in its loading state once the
    // error has been shown.
    SetFormLoading(false);
    FEditMode = 2;
}

// Opens the property fields with starting values for a new site. Nothing is added to the list
// until AddOrUpdateSite runs, so Cancel has just the fields to reset.
void TfrmSiteManagement::btnAddSiteClick()
{
    // Set before the fields are filled, so that the text changes below are already judged by the
    // rules for adding.
    FEditMode = 0;
    FDescription->setText(QStringLiteral("New"));
    FServer->setText(QStringLiteral("127.0.0.1"));
    FPath->clear();
    FProperties->setEnabled(true);
    FCancelAdd->setEnabled(true);
    // The path has just been emptied, so the entry is incomplete; ChangeDataset enables this
    // button once all three fields have text.
    FOkAdd->setEnabled(false);
    FAddSite->setEnabled(false);
    FRemoveSite->setEnabled(false);
}

void TfrmSiteManagement::lstSitesClick()
{
    if (FSites->topLevelItemCount() == 0)
        return;
    // Marks the filling of the fields as loading, so that it can be told apart from an edit by the
    // user; it is ended on the last line.
    SetFormLoading(true);
    QTreeWidgetItem *row = FSites->currentItem();
    if (!row || !row->isSelected()) {
        ClearEdits();
    } else {
        FDescription->setText(row->text(0));
        FServer->setText(row->text(1));
        FPath->setText(row->text(2));
        FProperties->setEnabled(true);
        // These two lines must follow the setText calls, which run ChangeDataset under the
        // previous mode and may have left the buttons set for adding or for rest.
        FUpdate->setEnabled(true);
        FOkAdd->setEnabled(false);
        FEditMode = 1;
        FTestProg->setVisible(false);
        // ConnectionState 1 puts the row's test result into the tooltip, which belongs to the
        // whole tree and not to the single row.
        const TCSiteDataSet *site = SiteOf(row);
        if (site && site->ConnectionState == 1)
            FSites->setToolTip(row->text(ResultColumn));
    }
    FRemoveSite->setEnabled(row && row->isSelected());
    SetFormLoading(false);
}

// Runs on each change of the three fields. While adding, the add button follows whether all fields
// have text; while editing, Update does; in the rest mode both are enabled, so a handler that
// clears the fields at rest must disable them afterwards.
void TfrmSiteManagement::ChangeDataset()
{
    CheckDataChange();
    const bool filled = !FDescription->text().isEmpty() && !FServer->text().isEmpty() && !FPath->text().isEmpty();
    switch (FEditMode) {
    case 0:
        FOkAdd->setEnabled(filled);
        FUpdate->setEnabled(false);
        break;
    case 1:
        FOkAdd->setEnabled(false);
        FUpdate->setEnabled(filled);
        break;
    default:
        FOkAdd->setEnabled(true);
        FUpdate->setEnabled(true);
        break;
    }
}

void TfrmSiteManagement::AddOrUpdateSite()
{
    // Trimming comes before cutting, so leading blanks do not use up the width of the stored name.
    const QString name = FDescription->text().trimmed().left(TCSiteDataSet::SiteNameWidth);
    const QString server = FServer->text().trimmed().left(TCSiteDataSet::ServerWidth);
    const QString path = FPath->text().trimmed().left(TCSiteDataSet::DatabasePathWidth);
    TCSites &sites = GetSites();
    // Any mode other than 0 changes the selected site. Without a current row, or when its SiteID
    // is not in the list, the method returns with the list and the fields untouched.
    if (FEditMode != 0) {
        QTreeWidgetItem *row = FSites->currentItem();
        const TCSiteDataSet *selected = SiteOf(row);
        const int index = selected ? sites.FindSiteIndex(selected->SiteID) : -1;
        if (index < 0)
            return;
        TCSiteDataSet *site = sites.Items(index);
        site->SetSiteName(name);
        site->SetServer(server);
        site->SetDatabasePath(path);
        // A site not saved yet is then deleted (no row) and inserted once under its key.
        site->EditState = 2;
        // The row is refilled from the site object and not from the edit fields, so it shows what
        // the object holds after its setters ran.
        row->setText(0, site->SiteName);
        row->setText(1, site->Server);
        row->setText(2, site->DatabasePath);
        FSites->setCurrentItem(row);
    } else {
        // The key is fetched before anything is created. If the sequence fails, the list, the tree
        // and the typed text stay as they are and the user can try again.
        int key = 0;
        try {
            key = GetNextSequenceValue(sites.MainQuery(), QStringLiteral("GEN_SITES_ID"));
        } catch (const std::exception &e) {
            ShowError(ExceptionText(e));
            return;
        }
        auto site = std::make_unique<TCSiteDataSet>();
        site->SiteID = key;
        site->SetSiteName(name);
        site->SetServer(server);
        site->SetDatabasePath(path);
        site->EditState = 1;
        // The plain pointer has to be taken before the move, because the unique_ptr is empty once
        // the list owns the site.
        TCSiteDataSet *added = site.get();
        sites.Add(std::move(site));
        QTreeWidgetItem *row = AddRow(added);
        FSites->setCurrentItem(row);
        FOkAdd->setEnabled(false);
    }
    // The mode is still 0 or 1 here, so clearing the fields makes ChangeDataset disable the
    // matching button.
    ClearEdits();
    FAddSite->setEnabled(true);
    // OK is enabled directly, since an added or changed site is now waiting to be saved.
    FOK->setEnabled(true);
    FRemoveSite->setEnabled(false);
    FProperties->setEnabled(false);
    FCancelAdd->setEnabled(false);
}

void TfrmSiteManagement::btnRemoveSiteClick()
{
    QTreeWidgetItem *row = FSites->currentItem();
    if (!row || !row->isSelected())
        return;
    // At least one site must remain. With two rows one can be removed, and the next attempt is
    // refused here.
    if (FSites->topLevelItemCount() == 1) {
        ShowError(QStringLiteral("You can not delete the only site"));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to remove site \"%1\"?").arg(row->text(0).trimmed())))
        return;
    // The site is marked, not destroyed: its object stays in the list with EditState 3, so that
    // SaveSites still finds it. This must happen before the row is deleted, as the row leads to
    // the site.
    if (TCSiteDataSet *site = SiteOf(row))
        site->EditState = 3;
    // Deleting the item also takes it out of the tree.
    delete row;
    ClearEdits();
    FRemoveSite->setEnabled(false);
    FAddSite->setEnabled(true);
    CheckDataChange();
}

void TfrmSiteManagement::btnCancelAddClick()
{
    // In mode 2 ChangeDataset enables both the add and the update button when ClearEdits empties a
    // field. The loop that disables everything must therefore come after the clearing.
    FEditMode = 2;
    ClearEdits();
    for (QWidget *w : std::initializer_list<QWidget *>{FProperties, FOkAdd, FUpdate, FRemoveSite, FCancelAdd})
        w->setEnabled(false);
    FAddSite->setEnabled(true);
}

void TfrmSiteManagement::btnOKClick()
{
    const int rows = FSites->topLevelItemCount();
    if (rows == 0) {
        ShowError(QStringLiteral("You must have at least one site"));
        return;
    }
    for (int i = 0; i < rows; ++i) {
        const QTreeWidgetItem *row = FSites->topLevelItem(i);
        // Sites are numbered from 1 for the user, so the row at index 0 is reported as "Site 1".
        const QString site = QStringLiteral("Site ") + QString::number(i + 1);
        QString refusal;
        // Texts are trimmed, so a field of blanks counts as missing. The first gap found in a row
        // is reported, and nothing is saved until every row passes.
        if (row->text(0).trimmed().isEmpty())
            refusal = site + QStringLiteral(" does not have a description");
        else if (row->text(1).trimmed().isEmpty())
            refusal = site + QStringLiteral(" does not have a server IP or host name");
        else if (row->text(2).trimmed().isEmpty())
            refusal = site + QStringLiteral(" does not have a database path");
        if (!refusal.isEmpty()) {
            ShowError(refusal);
            return;
        }
    }
    QString error;
    try {
        GetSites().SaveSites(error);
    } catch (const std::exception &e) {
        // The text SaveSites put into error is preferred, and the exception's own text is used if
        // there is none. The form stays open, so the edits are not lost.
        ShowError(error.isEmpty() ? ExceptionText(e) : error);
        return;
    }
    CloseWith(mrOk);
}

void TfrmSiteManagement::btnTestConnectionsClick()
{
    const int rows = FSites->topLevelItemCount();
    if (rows == 0)
        return;
    FTestProg->setVisible(true);
    FProgress->setRange(0, rows);
    FProgress->setValue(0);
    FProgress->setVisible(true);
    // Disabled because processEvents below delivers clicks too, and a second click would start
    // another test inside this one.
    FTestConnections->setEnabled(false);
    // Old results are cleared for all rows first, so an earlier "Successful" cannot be taken for
    // the outcome of this run.
    for (int i = 0; i < rows; ++i)
        FSites->topLevelItem(i)->setText(ResultColumn, QString());
    QApplication::processEvents();
    TCSites &sites = GetSites();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem *row = FSites->topLevelItem(i);
        TCSiteDataSet *site = SiteOf(row);
        FTestProg->setText(QStringLiteral("Connecting to ") + (site ? site->SiteName : row->text(0)) +
                           QStringLiteral("..."));
        SetStatePicture(row, 0);
        // Lets the label and the icon be painted before the connection attempt, during which this
        // loop handles no events.
        QApplication::processEvents();
        QString error;
        // A failure is written into its row and the loop goes on, so one unreachable site does not
        // keep the others from being tested.
        if (sites.ConnectToSite(site, error)) {
            SetStatePicture(row, 1);
            row->setText(ResultColumn, QStringLiteral("Successful"));
        } else {
            SetStatePicture(row, 2);
            row->setText(ResultColumn, error);
        }
        // Counts finished rows: with 3 sites the bar goes 1, 2, 3 and is full after the last one.
        FProgress->setValue(i + 1);
        QApplication::processEvents();
    }
    FTestProg->setVisible(false);
    FProgress->setVisible(false);
    FTestConnections->setEnabled(true);
}
