/*
 * Holds the fixed table of label template types and finds an entry in it by name. The table is
 * built on first use and lives until the program ends, so callers may keep a pointer they got from
 * FindLabelTemplateType.
 */
#include "labels/uTemplateTypes.h"

namespace {

TLabelTemplateType sized(const char *name, int length, int width, int gap)
{
    return {QString::fromLatin1(name), true, length, width, gap};
}

// The zeros are fillers: with HasProposal false the template editor leaves its size fields as they
// are.
TLabelTemplateType unsized(const char *name)
{
    return {QString::fromLatin1(name), false, 0, 0, 0};
}

} // namespace

const QList<TLabelTemplateType> &LabelTemplateTypes()
{
    static const QList<TLabelTemplateType> types = {
        sized("DESPATCH", 97, 100, 3),
        sized("DU", 34, 74, 3),
        sized("DU SUMMARY", 34, 74, 3),
        sized("SKU", 34, 74, 3),
        sized("SKU ORDER", 97, 100, 3),
        sized("ERROR", 34, 74, 3),
        sized("PALLET", 34, 74, 3),
        unsized("PALLET HU"),
        unsized("SHIPMENT"),
        unsized("HU PRODUCT"),
        unsized("PALLET PRODUCT"),
    };
    return types;
}

const TLabelTemplateType *FindLabelTemplateType(const QString &name)
{
    for (const TLabelTemplateType &t : LabelTemplateTypes())
        if (t.Name == name)
            return &t;
    return nullptr;
}
