// The folded title and text that searches match, and the text's start that snippets read, are
// kept with every write and stored.

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Folding lowers case, drops accents whether they are combining or part of the letter, and splits
// the fi ligature U+FB01 into two letters. The first checks come before any save, so the folded
// forms are ready as soon as the note is created.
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
        // Changing the text must renew its folded form too; the last context reads the result back
        // from the store.
        notes.first()->setText(QStringLiteral("\u00C5ngstr\u00F6m"));
        context.save();
    }
    QHModelContext context(store);
    EXPECT_EQ(context.fetch(QHFetchDescriptor<QHNote> {}).first()->searchText(), QStringLiteral("angstrom"));
}

// The stored start is what SQLite's substr takes of the stored text: characters, not UTF-16 units,
// whatever stands at the cut, and nothing after a NUL.
TEST(NoteSearchFold, TextStartIsTheStoredTextsFirstCharacters)
{
    QTemporaryDir folder;
    const auto store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    const qsizetype length = QHNote::textStartLength;
    const QString emoji = QStringLiteral("\U0001F600");
    // The emoji is one character but two UTF-16 units. After length - 1 letters it is the last
    // character kept, and after length - 2 letters both emoji fit, giving length characters in
    // length + 2 units. An e with a combining accent counts as two characters.
    const QStringList texts = { QString(), QStringLiteral("short"), QString(length, u'a'), QString(length + 1, u'b'),
        QString(length - 1, u'c') + emoji + QStringLiteral("after"), QString(length - 2, u'd') + emoji + emoji,
        emoji.repeated(int(length) + 5), QStringLiteral("e\u0301").repeated(int(length)),
        QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after"), QStringLiteral("line\nline\r\n\ttab") };
    {
        QHModelContext context(store);
        for (const QString &text : texts)
            context.insert(QHNote::create(QStringLiteral("t"), text));
        context.save();
    }
    QHModelContext context(store);
    // Both values come from the same row, so the order of the rows does not matter.
    const QList<QStringList> rows = context.query(QStringLiteral("SELECT textStart, substr(text, 1, %1) FROM notes")
                                                        .arg(length));
    ASSERT_EQ(rows.size(), texts.size());
    for (const QStringList &row : rows)
        EXPECT_EQ(row.value(0), row.value(1));
    // The first length characters are all emoji, so the start takes twice as many units.
    EXPECT_EQ(QHNote::create(QStringLiteral("t"), emoji.repeated(int(length) + 5))->textStart().size(), 2 * length);
}

} // namespace
