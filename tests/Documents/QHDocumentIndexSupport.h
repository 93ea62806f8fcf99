#pragma once
// For the tests of what a save carries into the index: a collection that is the active one (its
// index store the one the saves write), and stand-ins for the search index and the tag icons that
// record what they were given.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QList>

namespace QHDocumentTest {

struct ActiveCollection : QHTestCollection {
    ActiveCollection()
    {
        QHCollectionStore::shared().setActive(record.id);
        QHModelContainer::shared().switchToCollection(record.id);
    }

    // The note's row as the index holds it now, read through the context given.
    static std::shared_ptr<QHNote> row(const QUuid &id, QHModelContext &context)
    {
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
        const auto rows = context.fetch(descriptor);
        return rows.isEmpty() ? nullptr : rows.first();
    }
    // Its fields only: the context it came from is gone.
    std::shared_ptr<QHNote> row(const QUuid &id) const { return row(id, *context()); }
    QStringList tagTexts(const QUuid &id) const
    {
        const auto reading = context();
        QStringList texts;
        for (const auto &tag : row(id, *reading)->tags())
            texts.append(tag->text());
        texts.sort();
        return texts;
    }
    QList<std::shared_ptr<QHTag>> tagRows(const QString &text) const
    {
        return context()->fetch<QHTag>({ QHPredicate::equal(QStringLiteral("text"), text), {}, {} });
    }
};

class RecordingSearch final : public QHSearchServices {
public:
    RecordingSearch() { install(this); }
    ~RecordingSearch() override { install(nullptr); }
    void indexNote(const NoteIndexData &note) override { indexed.append(note); }
    void deindexCollection(const QUuid &) override { }
    void setPrivacyDefaults(QHUserDefaults *) override { }
    QList<NoteIndexData> indexed;
};

class RecordingIcons final : public QHTagIconSource {
public:
    struct Set {
        QString tag;
        std::optional<QString> symbolName;
        std::optional<QString> tintColorName;
        friend bool operator==(const Set &, const Set &) = default;
    };
    QHash<QString, QHTagIconEntry> loadAll() override { return icons; }
    void set(const QString &tag, const std::optional<QString> &symbolName,
        const std::optional<QString> &tintColorName) override
    {
        sets.append({ tag, symbolName, tintColorName });
    }
    QHash<QString, QHTagIconEntry> icons;
    QList<Set> sets;
};

// Registers the icons while it lives.
struct IconsRegistered {
    std::shared_ptr<RecordingIcons> icons = std::make_shared<RecordingIcons>();
    IconsRegistered() { QHTagIconSource::setRegistered(icons); }
    ~IconsRegistered() { QHTagIconSource::setRegistered(nullptr); }
};

} // namespace QHDocumentTest
