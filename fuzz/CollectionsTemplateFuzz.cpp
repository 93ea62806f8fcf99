// Note templates as a template file from another device may hold them, and template texts as the
// user may type them: reading never stops the program, a template read and written back reads
// as the same template, and resolving a text always ends with the cursor inside the result.

#include "QHCore/Collections/QHNoteTemplate.h"
#include "QHCore/Collections/QHTemplateResolver.h"
#include "QHPlatform/QHUnicode.h"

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
        std::fprintf(stderr, "template fuzz: %s\n", what);
        std::abort();
    }
}

void readTemplate(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return;
    const std::optional<QHTemplate> noteTemplate = QHTemplate::fromJson(document.object());
    if (!noteTemplate)
        return;
    const QJsonObject written = noteTemplate->toJson();
    const std::optional<QHTemplate> again = QHTemplate::fromJson(written);
    require(again.has_value(), "a written template does not read");
    require(*again == *noteTemplate, "the template changed on a write");
    require(again->toJson() == written, "a second write differs");
    require(qHash(*again) == qHash(*noteTemplate), "equal templates hash differently");
}

void resolveText(const QString &text)
{
    // Values that name each other, themselves, the cursor and the date placeholders: the cases
    // in which a careless resolver loops or grows without end.
    static const QMap<QString, QString> values {
        { QStringLiteral("name"), QStringLiteral("Ada") },
        { QStringLiteral("a"), QStringLiteral("{{b}}") },
        { QStringLiteral("b"), QStringLiteral("{{a}}") },
        { QStringLiteral("self"), QStringLiteral("x{{self}}{{self}}") },
        { QStringLiteral("cursor"), QStringLiteral("{{cursor}}") },
        { QStringLiteral("when"), QStringLiteral("{{date:yyyy}}") },
        { QStringLiteral("open"), QStringLiteral("{{") },
        { QString(), QStringLiteral("{{}}") },
    };
    static const QDateTime date = QDateTime::fromSecsSinceEpoch(1736478245, Qt::UTC);

    const QHTemplateResolver::Result result = QHTemplateResolver::resolve(text, values, date, QStringLiteral("en_GB"));
    if (result.cursorOffset) {
        require(*result.cursorOffset >= 0, "a cursor before the text");
        require(*result.cursorOffset <= QHUnicode::graphemeCount(result.text), "a cursor past the text");
    } else {
        require(!text.contains(QStringLiteral("{{cursor}}"), Qt::CaseInsensitive), "a cursor marker went missing");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readTemplate(bytes);
    resolveText(QString::fromUtf8(bytes));
    return 0;
}
