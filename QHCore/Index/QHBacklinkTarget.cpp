/*
 * Hashes a link state consistently with operator==, so equal states land in one bucket.
 */
#include "QHCore/Index/QHBacklinkTarget.h"

#include <QHash>

size_t qHash(const QHBacklinkState &state, size_t seed) noexcept
{
    seed = qHashMulti(seed, int(state.kind));
    // A note ID left on an unverified state is ignored, as in the comparison.
    return state.kind == QHBacklinkState::Kind::verified ? qHash(state.noteID, seed) : seed;
}
