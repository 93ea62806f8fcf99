// Saved query files as another device or an older version may have written them: reading never
// stops the program, a query read and written back reads back to the same file, and the readers
// of rule values (sizes, day counts, project prefixes) accept any text.

#include "QHCore/Queries/QHQueryExecutor.h"
#include "QHCore/Queries/QHSavedQuery.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "saved query fuzz: %s\n", what);
        std::abort();
    }
}

void readQuery(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return;
    const std::optional<QHSavedQuery> query = QHSavedQuery::fromJson(document.object());
    if (!query)
        return;
    const QJsonObject written = query->toJson();
    const std::optional<QHSavedQuery> again = QHSavedQuery::fromJson(written);
    require(again.has_value(), "a written query does not read");
    require(again->toJson() == written, "a second write differs");
    require(again->rules.size() == query->rules.size(), "rules went missing");
    for (const QHQueryRule &rule : query->rules) {
        require(rule.dayCount() >= 0, "a negative day count");
        QHQueryExecutor::parseSizeBytes(rule.value);
        QHQueryExecutor::projectIsUnder(rule.value, rule.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readQuery(bytes);
    QHQueryExecutor::parseSizeBytes(QString::fromUtf8(bytes));
    return 0;
}
