#pragma once
// Workstations meeting: several connections, each with its own business object and
// transaction, running one piece of work at the same moment.
#include <QString>

#include <functional>
#include <vector>

class TCore;
class TPgConnection;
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

// Runs work on a workstation of its own (own connection and TCore, user id uid) while the
// transaction open on holder still holds its locks: once the station waits behind holder
// (pg_blocking_pids) or has ended, holder commits; then the station is waited for. The
// work opens its transactions itself. Returns its failure text, empty when it passed;
// waited tells whether it had to wait for holder.
QString RunBehind(TPgConnection &holder, int uid, const std::function<void(TCore &, TPgConnection &)> &work,
                  bool *waited = nullptr);

} // namespace workstations
