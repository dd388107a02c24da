#pragma once
#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QRadioButton;
class TSavedFilters;

// Saves a filter expression by name, as the user's own filter or, with the right
// EditSystemFilters, as a system filter. An existing name of the chosen kind is
// overwritten only when the user agrees; another user's filters are never looked at.
class TfrmSaveFilter : public QDialog
{
    Q_OBJECT
public:
    // proposedName: the name of the saved filter the expression came from, if any.
    TfrmSaveFilter(const QString &expression, const QString &proposedName, QWidget *parent = nullptr);
    ~TfrmSaveFilter() override;

    // The Save button. The dialog stays open for a blank name and when the user declines
    // to overwrite; otherwise it closes, also after a failure (which is shown).
    void Save();

    QComboBox *cmbDescription() const { return FName; }
    QRadioButton *rbUser() const { return FUser; }
    QRadioButton *rbSystem() const { return FSystem; }

private:
    int FilterType() const;
    void FillNames();

    QString FExpression;
    std::unique_ptr<TSavedFilters> FFilters;
    QComboBox *FName;
    QRadioButton *FUser;
    QRadioButton *FSystem;
};
