/*
 * Drives the connection settings dialog against a settings store held in memory. The fixture saves
 * two datasets, the second one active, and then creates the dialog, which shows them in a table
 * with two edit fields for the selected row. Changes stay in that table until OK checks them,
 * writes them to the store and updates gSettings, while Cancel leaves both untouched. The selected
 * row has a second role: on OK it becomes the active dataset.
 */
#include <gtest/gtest.h>

#include "core/shell/ufrmConnectionSettings.h"
#include "platform/exception.h"
#include "platform/os/settingsstore.h"
#include "scriptedmessages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using platform::MemorySettingsStore;

namespace {

class ConnectionSettingsDialog : public ::testing::Test
{
protected:
    // The store has to be installed and filled before the dialog is created, as the dialog shows
    // the datasets that exist at that moment.
    void SetUp() override
    {
        platform::setCurrentUserStore(&store);
        gSettings = TSettings();
        gSettings.Datasets = {{"Live", "auth.example.com"}, {"Test", "test.example.com"}};
        gSettings.DatasetCount = 2;
        gSettings.ActiveDataset = gSettings.Datasets[1];
        SaveConnectionSettings(store);
        // Written after SaveConnectionSettings, because a save replaces the whole key and would
        // remove it. Later tests use this value as a marker: as long as "North" is there, nothing
        // has been saved.
        store.writeString(kAuthConnectionsKey, kLastActiveSiteName, "North");
        dialog = std::make_unique<TfrmConnectionSettings>();
    }
    // The current store is a global pointer to an object that ends with the test, so it must be
    // cleared here.
    void TearDown() override { platform::setCurrentUserStore(nullptr); }

    // Widgets are found by object name. findChild returns null for an unknown name, so renaming a
    // widget in the dialog crashes these tests instead of failing them.
    QTableWidget *list() { return dialog->findChild<QTableWidget *>("lstDatasets"); }
    QLineEdit *edit(const char *name) { return dialog->findChild<QLineEdit *>(name); }
    void click(const char *name) { dialog->findChild<QPushButton *>(name)->click(); }
    QStringList column(int c)
    {
        QStringList texts;
        for (int r = 0; r < list()->rowCount(); ++r)
            texts << list()->item(r, c)->text();
        return texts;
    }

    // Declared before the dialog, so it is destroyed after it.
    MemorySettingsStore store;
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmConnectionSettings> dialog;
};

} // namespace

TEST_F(ConnectionSettingsDialog, ShowsTheDatasetsAndEditsTheSelectedRow)
{
    EXPECT_EQ(dialog->windowTitle(), "Zarn5 Connection Settings");
    EXPECT_EQ(column(0), QStringList({"Live", "Test"}));
    EXPECT_EQ(column(1), QStringList({"auth.example.com", "test.example.com"}));
    EXPECT_EQ(dialog->SelectedRow(), -1);

    // Without a selection an edit changes no row.
    edit("edtDescription")->setText("Nowhere");
    EXPECT_EQ(column(0), QStringList({"Live", "Test"}));

    list()->selectRow(1);
    EXPECT_EQ(edit("edtDescription")->text(), "Test");
    EXPECT_EQ(edit("edtServerIP")->text(), "test.example.com");
    // The table receives the trimmed text while the user is still typing in the field.
    edit("edtServerIP")->setText("  test2.example.com ");
    EXPECT_EQ(column(1), QStringList({"auth.example.com", "test2.example.com"}));

    list()->clearSelection();
    EXPECT_EQ(edit("edtDescription")->text(), "");
    EXPECT_EQ(edit("edtServerIP")->text(), "");
}

TEST_F(ConnectionSettingsDialog, AddedRowIsTheOneEdited)
{
    list()->selectRow(0);
    click("btnAdd");
    // Add moves the selection from row 0 to the new row. The next edit therefore changes "New" and
    // leaves "Live" as it was.
    EXPECT_EQ(dialog->SelectedRow(), 2);
    EXPECT_EQ(edit("edtDescription")->text(), "New");
    EXPECT_EQ(edit("edtServerIP")->text(), "127.0.0.1");
    edit("edtDescription")->setText("Training");
    EXPECT_EQ(column(0), QStringList({"Live", "Test", "Training"}));
    EXPECT_EQ(column(1), QStringList({"auth.example.com", "test.example.com", "127.0.0.1"}));
}

TEST_F(ConnectionSettingsDialog, RemovingAsksAndTheOnlyDatasetStays)
{
    list()->selectRow(0);
    // This answer serves one question only. The second removal below has no scripted No and goes
    // through.
    messages->answer(mrNo);
    click("btnRemove");
    EXPECT_EQ(messages->last(), "Are you sure you want to remove dataset \"Live\"?");
    EXPECT_EQ(list()->rowCount(), 2);

    // Removing the active dataset selects the first row.
    list()->selectRow(1);
    click("btnRemove");
    EXPECT_EQ(column(0), QStringList({"Live"}));
    EXPECT_EQ(dialog->SelectedRow(), 0);
    EXPECT_EQ(edit("edtDescription")->text(), "Live");

    // Cleared so that the count covers the next click alone: one error and no question before it.
    messages->clear();
    click("btnRemove");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "You can not delete the only dataset");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(list()->rowCount(), 1);
}

TEST_F(ConnectionSettingsDialog, OKRefusesARowWithoutDescriptionOrServer)
{
    struct Case
    {
        const char *field, *message;
    } cases[] = {
        {"edtDescription", "Dataset 2 does not have a description"},
        {"edtServerIP", "Dataset 2 does not have a server IP or host name"},
    };
    for (const Case &c : cases) {
        // A new dialog for each case, because the blanks typed in the case before would still be
        // in its table and could trigger the wrong message.
        dialog = std::make_unique<TfrmConnectionSettings>();
        messages->clear();
        list()->selectRow(1);
        edit(c.field)->setText("   ");
        click("btnOK");
        // Messages count datasets from one, so table row 1 is reported as Dataset 2. A text of
        // blanks counts as missing.
        EXPECT_EQ(messages->last(), c.message);
        // Rejected is also the result of a QDialog that has not been closed yet, so this shows
        // only that OK did not accept. The store checks below show that nothing was written.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(store.readString(kDatasetsKey, "Dataset2ServerIP"), "test.example.com");
        EXPECT_EQ(store.readString(kAuthConnectionsKey, kLastActiveSiteName), "North");
    }
    EXPECT_EQ(ValidateDatasets({}), "You must have at least one dataset");
}

TEST_F(ConnectionSettingsDialog, OKSavesTheListAndTheSelectedRowBecomesActive)
{
    click("btnAdd");
    edit("edtDescription")->setText("Training");
    edit("edtServerIP")->setText("https://training.example.com");
    // Add had selected the new row, which would have made Training the active dataset. Selecting
    // row 0 before OK makes it Live.
    list()->selectRow(0);
    click("btnOK");

    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(gSettings.DatasetCount, 3);
    EXPECT_EQ(gSettings.ActiveDataset.Description, "Live");
    EXPECT_EQ(store.readInteger(kAuthConnectionsKey, "DatasetCount"), 3);
    EXPECT_EQ(store.readString(kAuthConnectionsKey, kActiveDatasetDesc), "Live");
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset3Description"), "Training");
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset3ServerIP"), "https://training.example.com");
    // The whole key was written anew: the remembered site is gone.
    EXPECT_FALSE(store.valueExists(kAuthConnectionsKey, kLastActiveSiteName));

    // What the login reads next.
    gSettings = TSettings();
    // gSettings was reset just before, so the values compared below can only come from the store.
    ASSERT_TRUE(LoadConnectionSettings(store, [](const QString &) {}));
    EXPECT_EQ(gSettings.Datasets.size(), 3);
    EXPECT_EQ(gSettings.ActiveDataset.ServerIP, "auth.example.com");
}

TEST_F(ConnectionSettingsDialog, WithoutASelectionTheActiveDatasetStays)
{
    // With no row selected, OK keeps the active dataset that SetUp chose, the second one.
    click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(store.readString(kAuthConnectionsKey, kActiveDatasetDesc), "Test");
}

TEST_F(ConnectionSettingsDialog, CancelChangesNothing)
{
    list()->selectRow(0);
    edit("edtDescription")->setText("Changed");
    click("btnCancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(gSettings.Datasets[0].Description, "Live");
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset1Description"), "Live");
    EXPECT_EQ(store.readString(kAuthConnectionsKey, kLastActiveSiteName), "North");
}

namespace {

// Makes each write fail through the store's put hook. The message names the last part of the path,
// so a path ending in /DatasetCount is reported as 'DatasetCount'.
class RefusingStore : public MemorySettingsStore
{
protected:
    void put(const QString &path, const QVariant &) override
    {
        throw Exception("Failed to set data for '" + path.section('/', -1) + "'");
    }
};

} // namespace

TEST_F(ConnectionSettingsDialog, AFailedWriteIsShownAndTheDialogStaysOpen)
{
    // The store is swapped after the dialog was created, so the dialog has its datasets and just
    // the save fails. The message names DatasetCount, the first value that the save tries to
    // write.
    RefusingStore refusing;
    platform::setCurrentUserStore(&refusing);
    click("btnOK");
    EXPECT_EQ(messages->last(), "Failed to set data for 'DatasetCount'");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}
