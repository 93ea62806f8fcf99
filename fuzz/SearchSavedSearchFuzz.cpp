// Saved search files as another device or an older version may have written them: reading never
// stops the program, a search read and written back reads back to the same value, and checking
// or compiling its pattern never fails other than by its error.

#include "QHCore/Search/QHSavedSearch.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "saved search fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QHSavedSearch> search = QHSavedSearch::decode(bytes);
    if (!search)
        return 0;
    const QByteArray written = QHSavedSearch::encode(*search);
    const std::optional<QHSavedSearch> again = QHSavedSearch::decode(written);
    require(again.has_value(), "a written search does not read");
    require(*again == *search, "a search changed on its way through its file");
    require(QHSavedSearch::encode(*again) == written, "a second write differs");
    const bool valid = search->isValid();
    try {
        search->compiled();
        require(search->kind == QHSavedSearch::Kind::search || valid, "a compiling pattern counts as invalid");
    } catch (const QHSavedSearchPatternError &) {
        require(search->kind == QHSavedSearch::Kind::search || !valid, "a pattern that does not compile counts as valid");
    }
    return 0;
}
