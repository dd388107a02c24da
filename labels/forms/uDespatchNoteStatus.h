#pragma once

class TPgQuery;

// An order whose despatch note printed goes from 1 (waiting) to 2; an order no longer
// waiting is left as it is. Runs on the query's connection as it stands (no transaction
// of its own).
void MarkDespatchNotePrinted(TPgQuery &query, int orderID);
