#pragma once
#include "core/db/uDatabasePG.h"

#include <QString>

#include <exception>
#include <functional>

class TPgQuery;

// Reserving the number of a unit about to be made. Every place that makes a unit with a
// given number reserves it first, so two workstations making one number take turns and
// the second finds the first one's unit.

// Holds the number until the caller's transaction ends (an advisory lock on it), then
// looks it up again: the id of the unit that carries it, 0 when it is free and so now
// held for the caller. Needs an open transaction.
int ReserveHUNo(TPgQuery &query, const QString &huNo);

// Whether e is the database refusing a second unit of one number (the unique index on
// HUHEADER.HUNO).
bool IsHUNoInUse(const std::exception &e);
// Runs the insert (or number change) of a unit; the database's refusal of a number in
// use raises the caller's own refusal instead of the server's text.
void WriteHUNo(const std::function<void()> &write, const QString &refusal);
// RunSQL of such a statement, the refusal given first.
void RunHUNoSQL(TPgQuery &query, const QString &refusal, const QString &sql, const TSqlParams &params);
