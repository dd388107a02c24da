#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class TPgQuery;

// "Import Courier Regions": regions and members of one courier from a comma-separated
// file; OK when everything was imported, otherwise the errors are shown in the log.
class TfrmImportCourierRegions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImportCourierRegions(QWidget *owner = nullptr, int courierID = 0);

    QLineEdit *edtFile() const { return FFile; }
    QCheckBox *chkHeaders() const { return FHeaders; }

    // The file's lines; a last line break starts no further line.
    static QStringList ReadLines(const QString &fileName);

    void btnBrowseClick();
    void btnOKClick();

private:
    TPgQuery *FQuery = nullptr;
    int FCourierID = 0;
    QLineEdit *FFile = nullptr;
    QCheckBox *FHeaders = nullptr;
};
