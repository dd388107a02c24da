#pragma once
#include "core/db/uLoadedRows.h"

#include <QByteArray>
#include <QString>

class TCore;
class TPgQuery;

// One template as the editor shows and saves it. The two texts stay hex-encoded.
struct TLabelTemplateRecord
{
    int TemplateID = 0;
    QString TemplateType;
    QString TemplateDesc;
    int LabelLength = 0;
    int LabelWidth = 0;
    int LabelGap = 0;
    bool IsDefault = false;
    bool AppendZPLHeader = false;
    bool Enabled = false;
    QString TemplateDataHex;
    QString FormDataHex;
    // The row as Load read it, for the save's check (nothing for a new one).
    TLoadedRows Loaded = {};
};

// The work behind the template list and its editor. Each writing action is one
// transaction of its own on the query, rolled back whole on a failure; questions go
// through the message interface.
class TCLabelTemplates
{
public:
    TCLabelTemplates(TCore &core, TPgQuery &query);

    // Every template; orderBy is the grid's sort list, blank for type, then creation.
    static QString ListSQL(const QString &orderBy);
    // The routes of :TEMPLATEID with their printer's name, code and port (empty when the
    // printer is gone).
    static QString RoutesSQL();

    // Other defaults of the type are cleared, except for "DESPATCH" and "HU PRODUCT".
    void SetAsDefault(int templateID);
    // Asks first, then about every location, order and queued job that uses the template
    // ("User aborted" unless Yes); removes those rows, the routes and the template. False
    // when the first question is answered No.
    bool DeleteTemplate(int templateID);
    // Refusals are shown as information and give false; a duplicate route is raised with
    // its own message.
    bool AddRoute(int templateID, const QString &printedFrom, const QString &printerCode);
    // Asks first; false when answered No.
    bool RemoveRoute(int labelRouteID);

    // False when there is no such template.
    bool Load(int templateID, TLabelTemplateRecord &record);
    // editMode "NEW" (the key is drawn and put into record) or "EDIT". Refusals are raised
    // before anything is written. False when the user declined to replace the type's
    // default: nothing is saved.
    bool Save(const QString &editMode, TLabelTemplateRecord &record);

    // A printer file's text (each byte one Windows-1252 character) from its first
    // CR LF "N" CR LF on, or all of it when it has none.
    static QString KeptFileText(const QByteArray &fileBytes);
    // The hex form stored for a kept text, trimmed of blanks and line breaks.
    static QString StoredHex(const QString &keptText);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
