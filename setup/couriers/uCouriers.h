#pragma once
#include "core/db/uLoadedRows.h"
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class TCore;
class TPgQuery;

// What the courier dialog saves.
struct TCourierInput {
    int CourierID = 0; // 0 adds a courier
    QString Name;
    QString Description;
    QString BinText; // the bin's number, or number, " - " and description
    QString URI;
    int PLCIndex = 0;
    bool RequiredHub = false;
    bool CreateTrackingNo = false;
    QList<int> TemplateIDs;
    TLoadedRows Loaded;          // the courier's row as the dialog showed it
    TLoadedRows LoadedTemplates; // its templates as TemplateIDs read them
};

// One order-age band as the band dialog edits it. Ages are whole minutes; an unset
// age is no bound.
struct TSovrelBand {
    int SovrelID = 0;
    QString CourierName;
    std::optional<QString> MinMinutes;
    std::optional<QString> MaxMinutes;
    QString Colour; // six hexadecimal digits, or "HIDE"
    QString Priority;
    TLoadedRows Loaded; // the band's row as the list showed it
};

// Couriers with their despatch label templates, and their order-age colour bands.
// Every write is one transaction of its own; failures roll back and raise.
class TCCouriers
{
public:
    TCCouriers(TCore &core, TPgQuery &query);

    // The grid's statement; order is a checked sort list ("" for the default order).
    static QString ListSQL(const QString &order);

    // The first failing check's message (shown as information), or empty; binID gets
    // the bin the text names.
    QString Validate(const TCourierInput &input, int &binID);
    // Inserts or updates the courier and replaces its templates; returns its id.
    int Save(const TCourierInput &input);
    // Refuses a courier that orders or shipments use; deletes it with its templates.
    void Delete(int courierID);
    // Gives every other courier exactly the templates of this one; step runs per courier.
    void ApplyTemplatesToAll(int courierID, const std::function<void(int done, int total)> &step = {});
    QList<int> TemplateIDs(int courierID, TLoadedRows *loaded = nullptr);

    // The bands' statement: of one courier (by name), or of all, by priority.
    static QString BandsSQL(bool onlyCourier);
    // A minute text that is no whole number is refused on add and on save.
    int AddBand(const TSovrelBand &band);
    void SaveBand(const TSovrelBand &band);
    void DeleteBand(int sovrelID);

private:
    void BindBand(const TSovrelBand &band);

    TCore &FCore;
    TPgQuery &FQuery;
};
