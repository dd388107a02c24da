#pragma once
// Workstations meeting: several connections, each with its own business object and
// transaction, running one piece of work at the same moment.
#include <QString>

#include <functional>
#include <vector>

class TCore;
class TPgQuery;

namespace workstations {

// Runs work on n workstations at once (station numbers 0..n-1, user ids firstUser + n),
// each in a transaction of its own. Each holds back its commit at a gate that gateQuery's
// connection keeps closed until every station waits there, waits behind another's lock
// (pg_blocking_pids) or has failed; so every station has read what it judges before any
// commits. Returns each station's failure text, empty for a commit.
std::vector<QString> RunAtOnce(TPgQuery &gateQuery, int n, int firstUser,
                               const std::function<void(int station, TCore &, TPgQuery &)> &work);

// The number of empty texts (commits) in outcomes.
int Commits(const std::vector<QString> &outcomes);

} // namespace workstations
