/*
 * Holds one replaceable writer function for the extract and runs it on request; with none
 * installed, running fails with a text in error.
 */
#include "setup/products/uProductMasterExtract.h"

namespace productextract_detail {

TProductMasterExtractor &Extractor()
{
    // Built on the first call, so a registration during static initialisation finds it ready
    // whatever the order of the units.
    static TProductMasterExtractor extractor;
    return extractor;
}

} // namespace productextract_detail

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

bool RunProductMasterExtract(TPgQuery &query, TCEventDisplay &display, QString &error)
{
    if (!HasProductMasterExtractor()) {
        error = QStringLiteral("The product master extract is not available.");
        return false;
    }
    return productextract_detail::Extractor()(query, display, error);
}
