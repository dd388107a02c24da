/*
 * Keeps one process-wide table that turns a method name into the code to run. The table is built
 * on first use from ImportFormatMethods, and adding, removing and finding go through the same
 * upper-cased key. The published list stands apart from it: it tells names and kinds but holds
 * nothing to call.
 */
#include "imports/engine/uImportMethods.h"

#include <QHash>

const QList<TPublishedImportMethod> &PublishedImportMethods()
{
    using K = TImportKind;
    // Built once and handed out by reference, so a caller may hold on to it until the process
    // ends.
    static const QList<TPublishedImportMethod> names{
        {"ProcessLineOlvanaEAN", K::Line},
        {"ProcessLineOlvanaMAT", K::Line},
        {"ProcessLineOlvanaCUST", K::Line},
        {"ProcessFileOlvanaPO", K::File},
        {"ProcessFileOlvanaZRQT", K::File},
        {"ProcessFileOlvanaASN", K::File},
        {"ProcessFileOlvanaPickNote", K::File},
        {"ProcessFileOlvanaSubPack", K::File},
        {"ProcessFileOlvanaXFER", K::File},
        {"ProcessLineVorlaBaseData", K::Line},
        {"ProcessLineVorlaInvoice", K::Line},
        {"ProcessFileVorlaPO", K::File},
        {"ProcessFileVorlaOrder", K::File},
        {"ProcessLinePellibornBaseData", K::Line},
        {"ProcessLinePellibornCustomers", K::Line},
        {"ProcessFilePellibornOrder", K::File},
        {"ProcessLineHUCreate", K::Line},
        {"ProcessFileDataCapturePO", K::File},
        {"ProcessFileDataCaptureSO", K::File},
        {"ProcessLineSOH", K::Line},
        {"ProcessLineSOHDruvo", K::Line},
        {"ProcessLineKTIntake_LDL", K::Line},
        {"ProcessFileKTOrder_REQ", K::File},
        {"ProcessFileKT_SHIP", K::File},
        {"ProcessFileHLVD_ASN", K::File},
        {"ProcessLineHLVDBaseData", K::Line},
        {"ProcessLineHLVD_PO", K::Line},
        {"ProcessLineDruvoBaseData", K::Line},
        {"ProcessLineDruvoCustomers", K::Line},
        {"ProcessFileDruvoPick", K::File},
        {"ProcessFileDruvoPOShipment", K::File},
        {"ProcessFileDruvoPOCollectionNote", K::File},
        {"ProcessFileDruvoPOStockTransfer", K::File},
        {"ProcessLineZOVBaseData", K::Line},
        {"ProcessLineZOVSuppliers", K::Line},
        {"ProcessFileZOVPO", K::File},
        {"ProcessFileWUL_BOM", K::File},
        {"ProcessLineSTD_BaseData", K::Line},
        {"ProcessFileSTD_Order", K::File},
        {"ProcessFileSTD_PO", K::File},
    };
    return names;
}

namespace {

QHash<QString, TImportMethod> &table()
{
    // A local static is built at the first call, so nothing depends on the order in which globals
    // start. Later changes take no lock here: they must not overlap with look-ups on other
    // threads.
    static QHash<QString, TImportMethod> methods = [] {
        QHash<QString, TImportMethod> built;
        // Each format adds its methods here as it lands.
        for (const auto &[name, method] : ImportFormatMethods())
            built.insert(name.toUpper(), method);
        return built;
    }();
    return methods;
}

} // namespace

void RegisterImportMethod(const QString &name, TImportMethod method)
{
    // A name that is already in the table gets the new method in place of the old one.
    table().insert(name.toUpper(), std::move(method));
}

void UnregisterImportMethod(const QString &name)
{
    table().remove(name.toUpper());
}

const TImportMethod *FindImportMethod(const QString &name)
{
    // The result points into the table itself: use it before the next registration or removal,
    // which may move or drop the entry.
    const auto &methods = table();
    auto it = methods.constFind(name.toUpper());
    return it == methods.constEnd() ? nullptr : &it.value();
}
