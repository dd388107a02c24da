/*
 * Gives the despatch note layouts their client texts and logos by key. The texts come from one
 * hash table that is filled on the first call and only read after that; the layouts put the
 * returned strings into their text elements. Every logo request gets the image from ReportLogo,
 * whichever key is passed.
 */
#include "labels/forms/uDespatchNoteClientData.h"

#include "platform/report/reportengine.h"

#include <QHash>

// CLIENT DATA: every text below is a neutral placeholder, to be replaced with the
// client's own before its notes go out. No text may hold square brackets (the layouts
// would read them as fields).
QString DespatchNoteClientText(const char *key)
{
    // A function-local static is built once, on the first call. Keys are a client or block name, a
    // dot and an item. BookingNote joins its account keys at run time, KPLW giving KPLW.Account,
    // so a search for the whole key does not find that use.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Olvana.Name"), QStringLiteral("Client Company Name")},
        {QStringLiteral("Olvana.Address"),
         QStringLiteral("PO Box 0000, Client Town, 0000\n1 Client Street, Client Town, 0000")},
        {QStringLiteral("Olvana.Tel"), QStringLiteral("000 000 0000")},
        {QStringLiteral("Olvana.Fax"), QStringLiteral("000 000 0001")},
        {QStringLiteral("Olvana.VAT"), QStringLiteral("0000000000")},
        {QStringLiteral("Olvana.Tax"), QStringLiteral("0000000000")},
        {QStringLiteral("Skeln.Notice"),
         QStringLiteral("Any queries regarding this delivery must reach us by e-mail at queries@client.example "
                        "within 48 hours of receipt.")},
        {QStringLiteral("Skeln.Address"), QStringLiteral("Client Company Name\n1 Client Street\nClient Town 0000")},
        {QStringLiteral("Miravel.Contact"),
         QStringLiteral("The invoice for this delivery will be e-mailed to you. For queries please contact the "
                        "client's accounts office.")},
        {QStringLiteral("Miravel.Telephone"), QStringLiteral("000 000 0000")},
        {QStringLiteral("Miravel.Email"), QStringLiteral("accounts@client.example")},
        {QStringLiteral("Operator.Address"), QStringLiteral("Warehouse Operator\n1 Warehouse Road\nDepot Town 0000")},
        {QStringLiteral("KPLW.Account"), QStringLiteral("ACC-KPLW-0000")},
        {QStringLiteral("YSEN.Account"), QStringLiteral("ACC-YSEN-0000")},
        {QStringLiteral("BRANTIK.Account"), QStringLiteral("ACC-BRANTIK-0000")},
        {QStringLiteral("DRAV.Account"), QStringLiteral("ACC-DRAV-0000")},
        {QStringLiteral("KRYL.Account"), QStringLiteral("ACC-KRYL-0000")},
        {QStringLiteral("PRX.System"), QStringLiteral("Printed by the warehouse management system")},
        {QStringLiteral("RVN.Title"), QStringLiteral("TAX INVOICE")},
        {QStringLiteral("RVN.Terms"),
         QStringLiteral("Goods remain the property of the seller until paid in full. Terms of sale: "
                        "www.client.example/terms")},
        {QStringLiteral("Fyrsten.Address"), QStringLiteral("Client Company Name\n1 Client Street\nClient Town 0000")},
    };
    // A key that is not in the table gives an empty string and no error, so a misspelt key shows
    // up only as a blank on the printed note.
    return texts.value(QLatin1String(key));
}

// The parameter has no name because the result does not depend on it. Callers already pass
// distinct keys, such as PRX.Footer or Vorla.Second.
QImage DespatchNoteClientLogo(const char *)
{
    return ReportLogo(); // CLIENT DATA: each client's logo
}
