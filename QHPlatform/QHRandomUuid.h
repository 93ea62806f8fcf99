#pragma once
// Random (version 4) UUIDs made in bulk: the same kind of identity QUuid::createUuid() gives,
// from the system's random source, but read a block at a time so that making many identities
// at once (every row of a long note) does not ask the system once per identity.

#include <QUuid>

namespace QHRandomUuid {

// A fresh version 4 UUID. Thread-safe: each thread reads its own block.
QUuid make();
// Count bytes from the same blocks of the system's random source. Thread-safe.
void fillBytes(uchar *bytes, qsizetype count);

} // namespace QHRandomUuid
