// Realistic notes in bulk: every generated note reaches a fixed point after one write, and the
// body never changes between the first and the second read.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <gtest/gtest.h>

TEST(FrontMatterCorpus, GeneratedNotesAreFixedPointsAfterOneWrite)
{
    const QList<QHCorpus::Note> notes = QHCorpus::generate({300, 77});
    for (const QHCorpus::Note &note : notes) {
        SCOPED_TRACE(note.fileName.toStdString());
        const auto first = QHFileFrontMatter::parseDocument(note.text);
        const QString once = first.frontMatter.serialize(first.body, QHCollectionMode::quillhive);
        const auto second = QHFileFrontMatter::parseDocument(once);
        ASSERT_EQ(second.body, first.body);
        ASSERT_EQ(second.frontMatter.serialize(second.body, QHCollectionMode::quillhive), once);
        // The body text survives apart from leading spaces becoming tabs.
        const auto squeezed = [](QString text) { return text.remove(u' ').remove(u'\t').trimmed(); };
        EXPECT_EQ(squeezed(first.body), squeezed(note.text.mid(note.text.indexOf(QLatin1String("\n---\n")) + 5)));
    }
}
