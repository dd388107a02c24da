#pragma once
// Test set-up scripts hold several statements; the database layer sends one statement
// at a time (a stacked statement never runs), so set-ups split their scripts with the
// core's splitter.
#include "core/db/uSqlScript.h"
