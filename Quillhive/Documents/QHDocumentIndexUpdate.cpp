// What a save of a note carries into the active collection's index: the row's counters, text and
// tags, and the note's link rows. Each update works in a context of its own and swallows the
// index's failures: a note the index cannot take now is taken by the next scan of its file.

#include "QHDocument.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTagLookup.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QCoreApplication>

namespace {

// Posts on the main thread once the caller has returned.
void postLater(const QString &name, const QVariantMap &userInfo = {})
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        QHNotificationCenter::defaultCenter().post(name, nullptr, userInfo);
        return;
    }
    QMetaObject::invokeMethod(
        app, [name, userInfo] { QHNotificationCenter::defaultCenter().post(name, nullptr, userInfo); },
        Qt::QueuedConnection);
}

std::shared_ptr<QHNote> noteRow(const QUuid &noteID, QHModelContext &context)
{
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
    const QList<std::shared_ptr<QHNote>> rows = context.fetch(descriptor);
    return rows.isEmpty() ? nullptr : rows.first();
}

QString tagKey(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QSet<QString> tagKeys(const QSet<QString> &texts)
{
    QSet<QString> keys;
    for (const QString &text : texts)
        keys.insert(tagKey(text));
    return keys;
}

} // namespace

QHTagExtractor::ExtractionResult QHDocument::updateIndexedNote(
    const QUuid &noteID, const QString &text, const QMap<QString, QString> &userProperties)
{
    QHTagExtractor::ExtractionResult result
        = QHTagExtractor::extract(text, QHCollectionPath::activeAttachmentsDirectory());
    // The tags a "tags" property names count as the note's, as they do when the file is indexed.
    result.tags.unite(QHTagExtractor::propertyTags(userProperties));

    bool changed = false;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        const std::shared_ptr<QHNote> note = noteRow(noteID, *context);
        if (!note)
            return result;

        changed = note->hasActiveTasks() != result.hasActiveTasks
            || note->activeTaskCount() != result.activeTaskCount || note->doneTaskCount() != result.doneTaskCount
            || note->overdueTaskCount() != result.overdueTaskCount
            || note->imageAttachments() != result.imageAttachments || note->text() != text
            || note->userProperties() != userProperties;

        note->setHasActiveTasks(result.hasActiveTasks);
        note->setActiveTaskCount(result.activeTaskCount);
        note->setDoneTaskCount(result.doneTaskCount);
        note->setOverdueTaskCount(result.overdueTaskCount);
        note->setImageAttachments(result.imageAttachments);
        note->updateBodyDerivedCounters(text);
        note->setUserProperties(userProperties);
        note->setText(text);
        note->setContentHash(QHFileFrontMatter::computeContentHash(text));

        // Tag texts match exactly, letter case included; a composed and a decomposed spelling are
        // one tag. Each tag is looked up by itself, never the collection's every tag.
        const QSet<QString> wantedKeys = tagKeys(result.tags);
        const QList<std::shared_ptr<QHTag>> oldTags = note->tags();
        QHash<QString, std::shared_ptr<QHTag>> held;
        for (const std::shared_ptr<QHTag> &tag : oldTags)
            held.insert(tagKey(tag->text()), tag);
        if (QSet<QString>(held.keyBegin(), held.keyEnd()) != wantedKeys)
            changed = true;

        for (const QString &text : std::as_const(result.tags)) {
            if (held.contains(tagKey(text)))
                continue;
            std::shared_ptr<QHTag> tag = QHTagLookup::existingTag(text, *context);
            if (!tag) {
                tag = QHTag::createWithIcon(text);
                context->insert(tag);
            }
            note->addTag(tag);
            held.insert(tagKey(text), tag);
        }
        for (const std::shared_ptr<QHTag> &tag : oldTags) {
            if (wantedKeys.contains(tagKey(tag->text())))
                continue;
            note->removeTag(tag);
            // The last note that carried the tag lets it go, with its icon.
            if (!QHTagLookup::isCarriedByAnotherNote(*tag, *note, *context)) {
                QHTagIconSource::registered()->set(tag->text(), std::nullopt, std::nullopt);
                context->remove(tag);
            }
        }
        context->save();
    } catch (const QHModelError &) {
    }
    if (changed)
        postLater(tagsChangedNotification);
    return result;
}

void QHDocument::updateLinkRows(const QUuid &noteID, const QString &text)
{
    syncLinkRows(noteID, text, QHTagExtractor::extract(text, std::nullopt));
}

void QHDocument::adoptIncomingLinks(const std::shared_ptr<QHNote> &note, QHModelContext &context)
{
    const QSet<QUuid> linkers = QHLinkRows::adoptIncoming(note, context);
    if (linkers.isEmpty())
        return;
    context.save();
    for (const QUuid &linker : linkers) {
        postLater(qhLinkRowsChanged,
            { { QStringLiteral("noteID"), QVariant::fromValue(linker) }, { QStringLiteral("linksChanged"), true },
                { QStringLiteral("targets"), QVariantList { QVariant::fromValue(note->id()) } } });
    }
}

void QHDocument::syncLinkRows(
    const QUuid &noteID, const QString &text, const QHTagExtractor::ExtractionResult &extracted)
{
    QHLinkRows::Outcome outcome;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        const std::shared_ptr<QHNote> note = noteRow(noteID, *context);
        if (!note)
            return;
        outcome = QHLinkRows::sync(note, text, extracted.dateRefs, extracted.backlinks, *context, false);
        if (context->hasChanges())
            context->save();
    } catch (const QHModelError &) {
    }
    if (outcome.change == QHLinkRows::Change::none)
        return;
    QVariantList targets;
    for (const QUuid &target : std::as_const(outcome.targets))
        targets.append(QVariant::fromValue(target));
    postLater(qhLinkRowsChanged,
        { { QStringLiteral("noteID"), QVariant::fromValue(noteID) },
            { QStringLiteral("linksChanged"), outcome.change == QHLinkRows::Change::links },
            { QStringLiteral("targets"), targets } });
}
