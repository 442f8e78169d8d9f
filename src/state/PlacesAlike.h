#pragma once

#include <QList>

#include "wire/WireWorkspaces.h"

namespace varnu {

// Whether `after` lists the same workspaces as `before`, in the same order, each with the
// same status, attention and host, and an ended one (failed or discarded) with the same last
// activity: what the navigation lists place a row by. A reload brings every record afresh,
// mostly changed only where no list places a row (its last output, its times), and a list
// that knows its rows stand where they stood can keep where it put them. Reads every record
// of both: meant for a worker.
bool placesAlike(const QList<Workspace>& before, const QList<Workspace>& after);

// Each record of `after` whose id is the one of `before` at the same place takes `before`'s
// string of it: telling whether two lists hold the same workspace at a place is then a
// comparison of two pointers for whoever compares them later, with no read of either text.
void shareIdsInPlace(const QList<Workspace>& before, QList<Workspace>& after);

}  // namespace varnu
