// The widget's snapshot file as a damaged disk, a half-finished copy or another program may leave
// it: reading it never stops the widget, and whatever reads is written back as a file that reads
// to the same snapshot, with links the application can follow.

#include "WidgetExtension/QHWidgetData.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "widget data fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QHWidgetData> decoded = QHWidgetData::decode(bytes);
    if (!decoded)
        return 0;
    const std::optional<QHWidgetData> again = QHWidgetData::decode(decoded->encoded());
    require(again.has_value(), "a snapshot that was read does not read back");
    require(*again == *decoded, "a snapshot changed on its way back");
    for (const WidgetNote &note : decoded->recentNotes)
        require(widgetNoteLink(note).isValid(), "a note link is not a link");
    for (const WidgetTask &task : decoded->dueSoonTasks)
        require(widgetTaskLink(task).isValid(), "a task link is not a link");
    return 0;
}
