/*
 * Copies the fixture notes into the test's home, indexes them into the process-wide model
 * container and offers short ways to read them back. ensureIndexed has to run before store, note
 * or a fetching titles call, since they read the container it switches to the new collection.
 * Fetched rows are reduced to title lists, which tests compare whole, order included. The
 * container is shared by all tests in a program, so a change made by one is seen by those after
 * it.
 */
#pragma once
// The gallery's collection, indexed as the application's start indexes it: the default collection
// in the test's home holding tests/fixtures/Gallery/collection, its index rebuilt from the files.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Gallery/QHGalleryFetch.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace QHGalleryTest {

inline QString collectionRoot()
{
    return QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
}

// Once per test program.
inline void ensureIndexed()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a failed setup is not tried again by later tests. The assertion
    // below only leaves this function; the calling test carries on.
    done = true;
    QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("Gallery/collection")), collectionRoot());
    QHTagIconSource::setRegistered(QHTagIconStore::sharedPointer());
    QHCollectionStore &collections = QHCollectionStore::shared();
    collections.ensureDefaultCollection();
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    ASSERT_TRUE(active);
    QHModelContainer::shared().switchToCollection(active->id);
    AppDelegate delegate;
    // canonicalPath gives an empty string for a folder that does not exist, so the copy above has
    // to come first.
    QHSyncEngine engine(QDir(collectionRoot()).canonicalPath());
    delegate.rebuildCache(engine);
}

inline std::shared_ptr<QHModelStore> store()
{
    return QHModelContainer::shared().container();
}

// The number is written in hexadecimal, padded to twelve digits: 5 ends in 000000000005, and 10
// ends in 00000000000A.
inline QUuid noteID(int number)
{
    return QUuid::fromString(QStringLiteral("6A11E000-0000-4000-8000-%1").arg(number, 12, 16, QChar(u'0')).toUpper());
}

inline std::shared_ptr<QHNote> note(const QUuid &id)
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QList<std::shared_ptr<QHNote>> found = context->fetch(
        QHFetchDescriptor<QHNote> { QHPredicate::equal(QStringLiteral("id"), QVariant::fromValue(id)), {}, 1 });
    return found.isEmpty() ? nullptr : found.first();
}

inline QStringList titles(const QList<QHGalleryRow> &rows)
{
    QStringList shown;
    for (const QHGalleryRow &row : rows)
        shown.append(row.title);
    return shown;
}

// Pass now to pin filters that depend on the date; left out, it is the moment of the call.
inline QStringList titles(const QHGalleryFetchParams &params, const QDateTime &now = QDateTime::currentDateTime())
{
    return titles(QHGalleryFetch::fetchRows(params, store(), now).rows);
}

} // namespace QHGalleryTest
