// Rank strings as a user may leave them in a note file: every rank the operations make sorts
// where it was asked for, and no input stops the program.

#include "QHCore/NoteFormat/QHRank.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "rank fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two ranks, one per line, as two "qh-tag-rank" values would be read.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = text.indexOf(u'\n');
    const QString a = newline < 0 ? text : text.left(newline);
    const QString b = newline < 0 ? QString() : text.mid(newline + 1);

    for (const QString &rank : { a, b }) {
        require(QHRank::compare(QHRank::after(rank), rank) > 0, "after does not sort after");
        if (QHRank::canInsertBefore(rank))
            require(QHRank::compare(QHRank::before(rank), rank) < 0, "before does not sort before");
    }
    if (QHRank::canPlaceBetween(a, b)) {
        const QString made = QHRank::between(a, b);
        require(QHRank::compare(a, made) < 0 && QHRank::compare(made, b) < 0, "between is not between");
    }
    require(QHRank::compare(a, b) == -QHRank::compare(b, a), "compare is not antisymmetric");
    return 0;
}
