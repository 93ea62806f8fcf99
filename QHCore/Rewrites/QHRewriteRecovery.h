#pragma once
// Puts back the rewrites of a collection that a process did not finish: at launch and after a
// switch of the active collection, before any new run. A run not committed gets every file and
// the schema put back and its folder removed; a committed one has its folder removed only.

#include "QHCore/Rewrites/QHRewriteFiles.h"

#include <QList>
#include <QString>

namespace QHRewriteRecovery {

struct Recovered {
    QString title;
    int putBack = 0;
    int failed = 0;
};

// The runs of the collection put back, in no particular order. Blocks: call it off the main thread.
QList<Recovered> recover(const QHRewriteFiles::Collection &collection);

// The alert's texts for what recover() put back.
QString alertMessage();
QString alertText(const QList<Recovered> &recovered);

} // namespace QHRewriteRecovery
