// The links that waited for a note: rows naming its title that point at nothing take it.

#include "QHLinkRows.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHUnicode.h"

#include <QVariantList>

#include <algorithm>

QSet<QUuid> QHLinkRows::adoptIncoming(const std::shared_ptr<QHNote> &note, QHModelContext &context)
{
    if (!note || note->isTrashed() || note->title().isEmpty())
        return {};
    const QString title = note->title();
    const QString key = QHNote::titleKeyOf(title);
    QVariantList spellings;
    // These spellings only narrow the query; the key comparison below decides. Equal ones are
    // listed once, as when the title is already its own key.
    for (const QString &spelling : { title, QHUnicode::canonical(title), key, title.left(1).toUpper() + title.mid(1) }) {
        if (!spellings.contains(spelling))
            spellings.append(spelling);
    }
    QSet<QUuid> changed;
    try {
        const auto rows = context.fetch<QHBackLink>({ QHPredicate::isNull(QStringLiteral("targetNoteID"))
                && QHPredicate::in(QStringLiteral("targetNoteReference"), spellings),
            {}, {} });
        for (const std::shared_ptr<QHBackLink> &row : rows) {
            const std::shared_ptr<QHNote> source = row->note();
            const QString reference = row->targetNoteReference();
            // sync gives the rows of its date set no line, so eight digits without one mark a
            // date; the same digits with a line are a link and may take the note.
            const bool dateRow = row->sourceParagraph().isEmpty() && reference.size() == 8
                && std::all_of(reference.begin(), reference.end(), [](QChar c) { return c.isDigit(); });
            // A row without a source note is skipped too, as there would be no id to report for
            // it.
            if (!source || dateRow || QHNote::titleKeyOf(reference) != key)
                continue;
            row->setTargetNoteID(note->id());
            changed.insert(source->id());
        }
    } catch (const QHModelError &) {
        return {};
    }
    return changed;
}
