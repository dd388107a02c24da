/*
 * Runs a product master extract that is plugged in from outside, behind a progress splash that can
 * be stopped. The extractor sits in one process-wide slot, which must be filled before a run;
 * otherwise the run fails with an error text.
 */
#include "setup/uProductMasterExtract.h"

#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/uEventDisplay.h"

#include <QLabel>
#include <QPointer>

namespace productextract_detail {

// A function-local static is built on first use, so the slot can be set from another file's static
// initialiser.
TProductMasterExtractor &Extractor()
{
    static TProductMasterExtractor extractor;
    return extractor;
}

} // namespace productextract_detail

// Hands back the former extractor so that a caller can put it back later.
TProductMasterExtractor SetProductMasterExtractor(TProductMasterExtractor extractor)
{
    TProductMasterExtractor previous = std::move(productextract_detail::Extractor());
    productextract_detail::Extractor() = std::move(extractor);
    return previous;
}

bool HasProductMasterExtractor()
{
    return bool(productextract_detail::Extractor());
}

bool RunProductMasterExtract(TPgQuery &query, QString &error)
{
    if (!HasProductMasterExtractor()) {
        error = QStringLiteral("The product master extract is not available.");
        return false;
    }
    // The splash frees itself on close; the pointer follows it.
    QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash();
    splash->SetMessage(QStringLiteral("Extracting product master..."));
    splash->SetStoppable(true);
    TCEventDisplay display;
    display.SetProgressBar(splash->pgbMain());
    display.SetLabel(splash->findChild<QLabel *>(QStringLiteral("lblMessage")));
    QObject::connect(splash, &TfrmProgressSplash::stopRequested, &display, &TCEventDisplay::RequestStop);
    splash->show();
    bool ok = false;
    try {
        ok = productextract_detail::Extractor()(query, display, error);
    } catch (...) {
        // The splash may have been closed during the run, which makes the pointer null.
        if (splash)
            splash->close();
        throw;
    }
    if (splash)
        splash->close();
    return ok;
}
