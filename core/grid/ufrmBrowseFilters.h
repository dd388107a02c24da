#pragma once
#include <QDialog>
#include <QString>

#include <memory>

class QAction;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;
class TSavedFilters;

// Lists the saved filters, the user's own or (with the right EditSystemFilters) the
// system ones, shows the current one's text, renames and deletes them, and returns the
// chosen one's name and text on OK or a double-click.
class TfrmBrowseFilters : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBrowseFilters(QWidget *parent = nullptr);
    ~TfrmBrowseFilters() override;

    // Lists the filters of the chosen kind again, keeping the current one.
    void ShowFilters();
    // Asks for the new name of the current filter and renames it.
    void RenameFilter();
    // Asks, then deletes the current filter.
    void DeleteFilter();

    // The current filter (after OK: the chosen one); empty when there is none.
    QString FilterName() const;
    QString FilterText() const;

    QRadioButton *rbUser() const { return FUser; }
    QRadioButton *rbSystem() const { return FSystem; }
    QTableWidget *grdFilters() const { return FGrid; }
    QPlainTextEdit *mmFilter() const { return FMemo; }
    QAction *mnuRename() const { return FRename; }
    QAction *mnuDelete() const { return FDelete; }

private:
    int CurrentID() const;
    void CurrentChanged();
    void Choose();

    std::unique_ptr<TSavedFilters> FFilters;
    QRadioButton *FUser;
    QRadioButton *FSystem;
    QTableWidget *FGrid;
    QPlainTextEdit *FMemo;
    QAction *FRename;
    QAction *FDelete;
};
