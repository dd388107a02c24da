#pragma once
#include "core/dialogs/uMessageDlg.h"

#include <QString>

class TCore;
class TPgQuery;

// What the "Create HU" panel holds, as typed.
struct TASNHUInput
{
    QString ASNNo;
    QString HUNo;
    QString Qty;
    QString Weight;
    int DimensionID = 0; // 0: none
};

// The PO line the panel was opened for, as listed.
struct TASNSourceLine
{
    int IntakeLineID = 0;
    int OrderedQty = 0;
    int DetailCount = 0;
    int ClientID = 0;
};

// Why the panel's values cannot be saved, and how it is shown; an empty text when they can.
struct TASNHURefusal
{
    QString Text;
    TMsgDlgType Type = TMsgDlgType::mtWarning;
    bool Refused() const { return !Text.isEmpty(); }
};

// Internal notices made from a purchase order: a quantity of a PO line moved onto an
// announced handling unit (the notice and the unit made on first use), and taken off
// again. Each writing action is one transaction on the query, joining the caller's.
class TCCreateASN
{
public:
    TCCreateASN(TCore &core, TPgQuery &query);

    // The PO's lines on no notice, and the PO's lines on one (:POID).
    static QString POLinesSQL();
    static QString ASNLinesSQL();

    // The user's PO with this number; 0 when none. A number of several of the user's
    // clients raises.
    int FindPO(const QString &poNo);

    // The panel's checks in order, nothing written.
    TASNHURefusal CheckHU(const TASNSourceLine &line, const TASNHUInput &input);
    // Puts the quantity on the unit: the whole line when it is all of it, otherwise a new
    // line split off. Gives the line now on the unit. Raises when the line or the notice
    // changed since it was listed.
    int CreateHU(const TASNSourceLine &line, const TASNHUInput &input);
    // Takes the line off its unit, back onto the PO (merged into the PO's line of the same
    // item when there is one), and deletes the unit and the notice left without lines.
    void RemoveHU(int intakeLineID);

    static inline const QString Source = QStringLiteral("Internal");

private:
    // The open notice of the client with this number, 0 when none; raises for a number
    // of another client or of a closed notice.
    int FindASN(const QString &asnNo, int clientID, TASNHURefusal *refusal);

    TCore &FCore;
    TPgQuery &FQuery;
};
