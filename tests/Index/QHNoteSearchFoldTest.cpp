// The folded title and text that searches match are kept with every write and stored.

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(NoteSearchFold, TitleAndTextKeepTheirFoldedFormsInTheStore)
{
    QTemporaryDir folder;
    const auto store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    QUuid id;
    {
        QHModelContext context(store);
        auto note = QHNote::create(QStringLiteral("Cafe\u0301 CRÈME"), QStringLiteral("STRASSE \uFB01ne"));
        id = note->id();
        EXPECT_EQ(note->searchTitle(), QStringLiteral("cafe creme"));
        EXPECT_EQ(note->searchText(), QStringLiteral("strasse fine"));
        context.insert(note);
        context.save();
    }
    {
        QHModelContext context(store);
        auto notes = context.fetch(QHFetchDescriptor<QHNote> {});
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.first()->searchTitle(), QStringLiteral("cafe creme"));
        notes.first()->setText(QStringLiteral("\u00C5ngstr\u00F6m"));
        context.save();
    }
    QHModelContext context(store);
    EXPECT_EQ(context.fetch(QHFetchDescriptor<QHNote> {}).first()->searchText(), QStringLiteral("angstrom"));
}

} // namespace
