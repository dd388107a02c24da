/*
 * Builds the table that ties an import method's name to the function that runs it and to the check
 * its records pass through. An entry carries a kind, a slot for a per-line function and a slot for
 * a per-file function, and the kind agrees with the slot that is filled. Entries are appended
 * first with no check set; a closing loop then derives the check from the entry's name. The name
 * therefore serves twice, as the key of the entry and as the key to its record layout.
 */
#include "imports/engine/uImportMethods.h"

#include "imports/formats/uImportDataCapture.h"
#include "imports/formats/uImportDruvo.h"
#include "imports/formats/uImportHLVD.h"
#include "imports/formats/uImportKT.h"
#include "imports/formats/uImportOlvana.h"
#include "imports/formats/uImportPelliborn.h"
#include "imports/formats/uImportSTD.h"
#include "imports/formats/uImportStock.h"
#include "imports/formats/uImportVorla.h"
#include "imports/formats/uImportWUL.h"
#include "imports/formats/uImportZOV.h"
#include "imports/formats/uRecordChecks.h"

// Returns a fresh list by value on each call, so a caller may alter its copy without affecting
// another. A new format needs its header included above and one entry appended before the closing
// loop. The result is a list of pairs and not a map: order is kept, and a name entered twice would
// stand twice without complaint, so names must be kept unique by hand.
QList<std::pair<QString, TImportMethod>> ImportFormatMethods()
{
    QList<std::pair<QString, TImportMethod>> methods;
    // A Line entry fills the second slot and leaves the third empty. Its function has the
    // signature (import, logFileID, inputLine) and gets the text of one record as an argument.
    methods.append({QStringLiteral("ProcessLineSTD_BaseData"), {TImportKind::Line, ProcessLineSTD_BaseData, {}}});
    // A File entry is the mirror image: the second slot stays empty and the third holds a function
    // taking (import, logFileID, acceptOnError), with no line text passed in. Kind and slot must
    // change together when a format moves from one style to the other.
    methods.append({QStringLiteral("ProcessFileSTD_Order"), {TImportKind::File, {}, ProcessFileSTD_Order}});
    methods.append({QStringLiteral("ProcessFileSTD_PO"), {TImportKind::File, {}, ProcessFileSTD_PO}});
    methods.append({QStringLiteral("ProcessLineOlvanaEAN"), {TImportKind::Line, ProcessLineOlvanaEAN, {}}});
    methods.append({QStringLiteral("ProcessLineOlvanaMAT"), {TImportKind::Line, ProcessLineOlvanaMAT, {}}});
    methods.append({QStringLiteral("ProcessLineOlvanaCUST"), {TImportKind::Line, ProcessLineOlvanaCUST, {}}});
    methods.append({QStringLiteral("ProcessFileOlvanaPO"), {TImportKind::File, {}, ProcessFileOlvanaPO}});
    methods.append({QStringLiteral("ProcessFileOlvanaZRQT"), {TImportKind::File, {}, ProcessFileOlvanaZRQT}});
    methods.append({QStringLiteral("ProcessFileOlvanaASN"), {TImportKind::File, {}, ProcessFileOlvanaASN}});
    methods.append({QStringLiteral("ProcessFileOlvanaXFER"), {TImportKind::File, {}, ProcessFileOlvanaXFER}});
    methods.append({QStringLiteral("ProcessFileOlvanaPickNote"), {TImportKind::File, {}, ProcessFileOlvanaPickNote}});
    methods.append({QStringLiteral("ProcessFileOlvanaSubPack"), {TImportKind::File, {}, ProcessFileOlvanaSubPack}});
    methods.append({QStringLiteral("ProcessLineVorlaBaseData"), {TImportKind::Line, ProcessLineVorlaBaseData, {}}});
    methods.append({QStringLiteral("ProcessLineVorlaInvoice"), {TImportKind::Line, ProcessLineVorlaInvoice, {}}});
    methods.append({QStringLiteral("ProcessFileVorlaPO"), {TImportKind::File, {}, ProcessFileVorlaPO}});
    methods.append({QStringLiteral("ProcessFileVorlaOrder"), {TImportKind::File, {}, ProcessFileVorlaOrder}});
    methods.append({QStringLiteral("ProcessLinePellibornBaseData"), {TImportKind::Line, ProcessLinePellibornBaseData, {}}});
    methods.append({QStringLiteral("ProcessLinePellibornCustomers"), {TImportKind::Line, ProcessLinePellibornCustomers, {}}});
    methods.append({QStringLiteral("ProcessFilePellibornOrder"), {TImportKind::File, {}, ProcessFilePellibornOrder}});
    methods.append({QStringLiteral("ProcessLineHUCreate"), {TImportKind::Line, ProcessLineHUCreate, {}}});
    methods.append({QStringLiteral("ProcessFileDataCapturePO"), {TImportKind::File, {}, ProcessFileDataCapturePO}});
    methods.append({QStringLiteral("ProcessFileDataCaptureSO"), {TImportKind::File, {}, ProcessFileDataCaptureSO}});
    methods.append({QStringLiteral("ProcessLineSOH"), {TImportKind::Line, ProcessLineSOH, {}}});
    methods.append({QStringLiteral("ProcessLineSOHDruvo"), {TImportKind::Line, ProcessLineSOHDruvo, {}}});
    methods.append({QStringLiteral("ProcessLineKTIntake_LDL"), {TImportKind::Line, ProcessLineKTIntake_LDL, {}}});
    methods.append({QStringLiteral("ProcessFileKTOrder_REQ"), {TImportKind::File, {}, ProcessFileKTOrder_REQ}});
    methods.append({QStringLiteral("ProcessFileKT_SHIP"), {TImportKind::File, {}, ProcessFileKT_SHIP}});
    methods.append({QStringLiteral("ProcessLineHLVDBaseData"), {TImportKind::Line, ProcessLineHLVDBaseData, {}}});
    methods.append({QStringLiteral("ProcessLineHLVD_PO"), {TImportKind::Line, ProcessLineHLVD_PO, {}}});
    methods.append({QStringLiteral("ProcessFileHLVD_ASN"), {TImportKind::File, {}, ProcessFileHLVD_ASN}});
    methods.append({QStringLiteral("ProcessLineDruvoBaseData"), {TImportKind::Line, ProcessLineDruvoBaseData, {}}});
    methods.append({QStringLiteral("ProcessLineDruvoCustomers"), {TImportKind::Line, ProcessLineDruvoCustomers, {}}});
    methods.append({QStringLiteral("ProcessFileDruvoPick"), {TImportKind::File, {}, ProcessFileDruvoPick}});
    // The three purchase-order layouts have separate entries because the name alone selects both
    // the function and the record layout; a shared entry could not tell them apart.
    methods.append({QStringLiteral("ProcessFileDruvoPOShipment"), {TImportKind::File, {}, ProcessFileDruvoPOShipment}});
    methods.append(
        {QStringLiteral("ProcessFileDruvoPOCollectionNote"), {TImportKind::File, {}, ProcessFileDruvoPOCollectionNote}});
    methods.append({QStringLiteral("ProcessFileDruvoPOStockTransfer"), {TImportKind::File, {}, ProcessFileDruvoPOStockTransfer}});
    methods.append({QStringLiteral("ProcessLineZOVBaseData"), {TImportKind::Line, ProcessLineZOVBaseData, {}}});
    methods.append({QStringLiteral("ProcessLineZOVSuppliers"), {TImportKind::Line, ProcessLineZOVSuppliers, {}}});
    methods.append({QStringLiteral("ProcessFileZOVPO"), {TImportKind::File, {}, ProcessFileZOVPO}});
    methods.append({QStringLiteral("ProcessFileWUL_BOM"), {TImportKind::File, {}, ProcessFileWUL_BOM}});
    // Every format reads its records through the record checks.
    for (auto &[name, method] : methods)
        method.Check = records::Checker(records::LayoutOfMethod(name));
    // By now each entry has its check. The loop binds by reference, so the assignment lands in the
    // list itself and not in a copy; an entry appended after the loop would go out without a
    // check.
    return methods;
}
