#include "core/dialogs/ufrmAbout.h"

#include "core/business/uCore.h"
#include "core/util/uVersion.h"
#include "zarn5_buildinfo.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

QLabel *LinkLabel(const QUrl &url, const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::RichText);
    // Escaped because the address sits inside a quoted attribute, where a quote would end it
    // early. Both texts go into one arg call, so percent escapes in the address, such as %20, are
    // not taken for place markers.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Qt opens the link in the system's browser or mail program itself; linkActivated is not sent.
    label->setOpenExternalLinks(true);
    return label;
}

} // namespace

QUrl SupportMailUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // A mailto address has no host, so the recipient is the path.
    url.setPath(QStringLiteral(ZARN5_SUPPORT_EMAIL));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Zarn5 support query"));
    url.setQuery(query);
    return url;
}

QUrl VendorWebUrl()
{
    return QUrl(QStringLiteral(ZARN5_VENDOR_URL));
}

TfrmAbout::TfrmAbout(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About us"));
    setAttribute(Qt::WA_DeleteOnClose);

    lblVersion = new QLabel(QStringLiteral("Version ") + GetVersionText(0), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblCopyright = new QLabel(QStringLiteral("Copyright \u00A9 %1 %2")
                                  .arg(QDate::currentDate().year())
                                  .arg(QStringLiteral(ZARN5_VENDOR_NAME)),
                              this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblRights = new QLabel(QStringLiteral("All rights reserved."), this);
    lblRights->setObjectName(QStringLiteral("lblRights"));
    lblEmail = LinkLabel(SupportMailUrl(), QStringLiteral(ZARN5_SUPPORT_EMAIL), "lblEmail", this);
    lblWeb = LinkLabel(VendorWebUrl(), QStringLiteral(ZARN5_VENDOR_URL), "lblWeb", this);
    lblSettings = new QLabel(QStringLiteral("Unable to save grid settings due to insufficient permissions."), this);
    lblSettings->setObjectName(QStringLiteral("lblSettings"));
    // Tested once, while the dialog is built; a missing gCore counts as no settings file.
    lblSettings->setVisible(!gCore || gCore->SettingsFile().isEmpty());

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    for (QWidget *w : {static_cast<QWidget *>(lblVersion), static_cast<QWidget *>(lblCopyright),
                       static_cast<QWidget *>(lblRights), static_cast<QWidget *>(lblEmail),
                       static_cast<QWidget *>(lblWeb), static_cast<QWidget *>(lblSettings)})
        layout->addWidget(w);
    // Needs no parent, since addLayout hands it to the outer layout; the stretch pushes OK to the
    // right.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

// The labels, the button and the layouts belong to the dialog, and Qt deletes them with it.
TfrmAbout::~TfrmAbout() = default;
