#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TPgQuery;

// "Import bins": hands a layout file to the layout import with a progress splash.
// OK after a successful import; Cancel, with the error shown, after a failed one.
class TfrmImportBins : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImportBins(QWidget *owner = nullptr);

    QLineEdit *edtBinTemplate() const { return FTemplate; }
    QPushButton *btnBrowse() const { return FBrowse; }
    QCheckBox *chkCreateBins() const { return FCreateBins; }
    QCheckBox *chkMoveArea() const { return FMoveArea; }
    QPushButton *btnImport() const { return FImport; }

    void btnBrowseClick();
    void btnImportClick();

private:
    TPgQuery *FQuery = nullptr;
    QLineEdit *FTemplate = nullptr;
    QPushButton *FBrowse = nullptr;
    QCheckBox *FCreateBins = nullptr;
    QCheckBox *FMoveArea = nullptr;
    QPushButton *FImport = nullptr;
};
