#pragma once
#include "core/business/uSettings.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;
class QTableWidget;

// The first reason the edited datasets cannot be saved, naming the row by its
// 1-based position; empty when every row is valid.
QString ValidateDatasets(const QList<TDatasetItem> &rows);

// Makes rows the saved datasets and the row at selected (-1: none) the active
// one, replacing everything kept under the connections key of the current
// user's store (the last site included). Store failures reach the caller.
void ApplyDatasets(const QList<TDatasetItem> &rows, int selected);

// "Zarn5 Connection Settings": edits the saved datasets of gSettings; accepted
// once the list is saved.
class TfrmConnectionSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConnectionSettings(QWidget *parent = nullptr);

    QList<TDatasetItem> Rows() const;
    int SelectedRow() const; // -1 when no row is selected

    void btnAddClick();
    void btnRemoveClick();
    void btnOKClick();

private:
    void lstDatasetsSelectItem();
    void ChangeDataset();

    QTableWidget *lstDatasets = nullptr;
    QLineEdit *edtDescription = nullptr;
    QLineEdit *edtServerIP = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    bool m_loading = false;
};
