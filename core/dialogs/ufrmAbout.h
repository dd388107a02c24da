#pragma once
#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;

// The support e-mail link: the build's support address with the subject "Zarn5 support query".
QUrl SupportMailUrl();
// The vendor's web address of the build.
QUrl VendorWebUrl();

// The about box: version, vendor, the support and web links, and a warning when the
// per-user settings file cannot be kept. Frees itself on close.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *owner = nullptr);
    ~TfrmAbout() override;

private:
    QLabel *lblVersion = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *lblRights = nullptr;
    QLabel *lblEmail = nullptr;
    QLabel *lblWeb = nullptr;
    QLabel *lblSettings = nullptr;
};
