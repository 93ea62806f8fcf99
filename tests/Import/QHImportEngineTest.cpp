// The shared text and tag operations, Import Files over the hand-made fixtures into a real
// index store, Bear exports, the limits and the names an import takes.

#include "tests/Import/QHImportTestSupport.h"

#include "QHCore/Import/QHImportWriter.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QFile>
#include <QFileInfo>

namespace {

using Engine = QHImportEngine;

// The list is taken by value and ordered by file name, then by reason, so the checks below do not
// depend on the order in which an import meets its files.
QList<QHImportError> sorted(QList<QHImportError> errors)
{
    std::sort(errors.begin(), errors.end(), [](const QHImportError &a, const QHImportError &b) {
        return std::pair(a.filename, a.reason) < std::pair(b.filename, b.reason);
    });
    return errors;
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. Expected bytes
// should therefore not be empty, or a missing file would compare equal.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing parent folders are made first, so one call can lay out a path such as sub/c.txt or a
// whole bundle. ASSERT_TRUE needs a function that returns void and leaves only this helper; the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(ImportEngine, TextAndTagOperations)
{
    struct Case {
        QString input;
        QString expected;
    };
    // Characters are replaced one for one: space, underscore, plus and exclamation mark each
    // become a hyphen, even at the end, so "tag!" gives "tag-". Slashes stay because they nest
    // tags, and letter case stays too. A combining accent (U+0301) counts as part of its letter
    // and must not turn into a hyphen.
    for (const Case &c : QList<Case> { { QStringLiteral("Meeting Notes"), QStringLiteral("Meeting-Notes") },
             { QStringLiteral("a_b"), QStringLiteral("a-b") }, { QStringLiteral("a+b"), QStringLiteral("a-b") },
             { QStringLiteral("Work/Project"), QStringLiteral("Work/Project") },
             { QStringLiteral("Ünïcode tag!"), QStringLiteral("Ünïcode-tag-") }, { QString(), QString() },
             { QStringLiteral("e\u0301t\u00E9 2024"), QStringLiteral("e\u0301t\u00E9-2024") } })
        EXPECT_EQ(Engine::readableTag(c.input), c.expected) << c.input.toStdString();

    const QString prefix = QStringLiteral("imported/bear/");
    // A hash starts a tag only in the right place: "#123" is all digits, "a#b" is inside a word
    // and "(#x)" follows a bracket, so these stay, while "#2024-plan" and the bold "#y" get the
    // prefix. The tag is also made readable, so "a_b" becomes "a-b". Nothing inside a code fence
    // changes, nor on the fence lines themselves, which is why "#fence" stays and "#after" does
    // not.
    for (const Case &c : QList<Case> { { QStringLiteral("Plan #work and #2024-plan"),
                                           QStringLiteral("Plan #imported/bear/work and #imported/bear/2024-plan") },
             { QStringLiteral("#123 a#b"), QStringLiteral("#123 a#b") },
             { QStringLiteral("#a_b (#x) **#y**"), QStringLiteral("#imported/bear/a-b (#x) **#imported/bear/y**") },
             { QStringLiteral("```\n#in-code\n``` #fence\n#after"),
                 QStringLiteral("```\n#in-code\n``` #fence\n#imported/bear/after") },
             { QStringLiteral("  ```swift\n#x\n  ```\n#y"),
                 QStringLiteral("  ```swift\n#x\n  ```\n#imported/bear/y") } })
        EXPECT_EQ(Engine::prefixInlineTags(c.input, prefix), c.expected) << c.input.toStdString();

    // Blank lines at both ends go, and a run of newlines of any length between paragraphs becomes
    // a single one.
    EXPECT_EQ(Engine::collapseMarkdownParagraphs(QStringLiteral("\n\nA\n\n\nB\n")), QStringLiteral("A\nB"));
    EXPECT_EQ(Engine::collapseMarkdownParagraphs(QStringLiteral("A\nB\n\n\n\nC")), QStringLiteral("A\nB\nC"));
    // Newlines around the body are trimmed, then a blank line, the tag in its readable form and
    // one newline follow.
    EXPECT_EQ(Engine::appendTagToBody(QStringLiteral("\nText\n\n"), QStringLiteral("imported bear")),
        QStringLiteral("Text\n\n#imported-bear\n"));
    // Appending twice must not pile up blank lines: the newline after "#a" is trimmed before "#b"
    // is added. The leading spaces of "  T" survive, since indentation has a meaning in Markdown.
    EXPECT_EQ(Engine::appendTagToBody(
                  Engine::appendTagToBody(QStringLiteral("  T"), QStringLiteral("a")), QStringLiteral("b")),
        QStringLiteral("  T\n\n#a\n\n#b\n"));
    // Only one matching outer pair is removed, so the inner quotes of "a 'b'" stay and a pair of
    // two different quotes is left alone. A lone quote is both the first and the last character
    // and leaves an empty string.
    for (const Case &c : QList<Case> { { QStringLiteral("'x'"), QStringLiteral("x") },
             { QStringLiteral("\"a 'b'\""), QStringLiteral("a 'b'") },
             { QStringLiteral("\"x'"), QStringLiteral("\"x'") }, { QStringLiteral("'"), QString() },
             { QStringLiteral("plain"), QStringLiteral("plain") } })
        EXPECT_EQ(Engine::stripYAMLQuotes(c.input), c.expected) << c.input.toStdString();
}

TEST(ImportEngine, DecodingRefusesBytesThatAreNoText)
{
    EXPECT_EQ(Engine::decodeText(QByteArray("caf\xc3\xa9")), QStringLiteral("café"));
    // Not UTF-8: Mac OS Roman, where 0x8E is "é".
    EXPECT_EQ(Engine::decodeText(QByteArray("caf\x8e")), QStringLiteral("café"));
    // UTF-16 and pictures hold NUL bytes.
    EXPECT_FALSE(Engine::decodeText(QByteArray("\xff\xfeh\0i\0", 6)));
    // The explicit length of 16 matters: without it QByteArray would stop at the first NUL, after
    // 8 bytes, and the bytes that cause the refusal would never reach the decoder.
    EXPECT_FALSE(Engine::decodeText(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
}

TEST(ImportEngine, ExpandingFoldersKeepsImportableItemsAndBundlesWhole)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + QStringLiteral("/a.md"), "a");
    writeFile(root + QStringLiteral("/.hidden.md"), "h");
    writeFile(root + QStringLiteral("/.hidden/inside.md"), "h");
    writeFile(root + QStringLiteral("/pic.png"), "p");
    writeFile(root + QStringLiteral("/b.textbundle/text.md"), "b");
    writeFile(root + QStringLiteral("/sub/c.txt"), "c");
    writeFile(root + QStringLiteral("/sub/NOTES.MD"), "n");
    // The folder is searched in depth, but a bundle comes back as one item and not as its text.md.
    // Hidden files and whatever lies in hidden folders are left out, and the extension matches in
    // either case. pic.png is passed over in the folder but kept when chosen itself, and gone.md,
    // which does not exist, is dropped. The result follows the order of the arguments, so pic.png
    // comes last.
    EXPECT_EQ(Engine::expandDirectories({ root, root + QStringLiteral("/pic.png"), root + QStringLiteral("/gone.md") }),
        QStringList({ root + QStringLiteral("/a.md"), root + QStringLiteral("/b.textbundle"),
            root + QStringLiteral("/sub/NOTES.MD"), root + QStringLiteral("/sub/c.txt"),
            root + QStringLiteral("/pic.png") }));
}

TEST(ImportEngine, FilesBecomeNotesWithTheirRows)
{
    QHImportTarget target;
    target.collection.write(QStringLiteral("Meeting Notes.md"), "A note of the collection\n");
    // The bytes are kept so that the end of the test can show that the import left this note
    // alone.
    const QByteArray existing = target.collection.bytes(QStringLiteral("Meeting Notes.md"));
    {
        // The collection's own note, indexed as the launch would.
        auto context = target.collection.context();
        // The row has to be saved before the import starts, because the link in the Trip note is
        // resolved against it.
        auto note = QHNote::create(QStringLiteral("Meeting Notes"));
        note->setFileURL(target.collection.path(QStringLiteral("Meeting Notes.md")));
        context->insert(note);
        context->save();
    }
    int finished = 0;
    // The observer holds a reference to the local counter, so it must be removed before the test
    // returns.
    const auto observer = QHNotificationCenter::defaultCenter().addObserver(QHImportActivity::didFinishNotification,
        nullptr, QHNotificationCenter::Delivery::postingThread, [&finished](const QHNotification &) { ++finished; });

    const QHImportBatchResult result = target.importFiles({ importFixture(QStringLiteral("Files")) });

    // Garden, Trip and Windows are the three. Trip counts as imported although it also reports an
    // error: an asset that cannot be taken does not fail its note.
    EXPECT_EQ(result.importedCount, 3);
    EXPECT_EQ(result.skippedCount, 2);
    EXPECT_EQ(sorted(result.errors),
        QList<QHImportError>({ { QStringLiteral("Empty.md"), QStringLiteral("File is empty") },
            { QStringLiteral("Trip.textbundle"),
                QStringLiteral("Skipped asset archive.zip — zip files cannot be added to a collection. Open the "
                               "original in Bike to view it.") } }));
    EXPECT_EQ(finished, 1);
    QHNotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_FALSE(QHImportActivity::isActive());
    EXPECT_EQ(target.noteNames(),
        QStringList({ QStringLiteral("Garden.md"), QStringLiteral("Meeting Notes.md"), QStringLiteral("Trip.md"),
            QStringLiteral("Windows.md") }));
    EXPECT_EQ(target.collection.bytes(QStringLiteral("Meeting Notes.md")), existing);
    // The Trip note shows photo.png twice, yet one copy is stored, and the refused archive leaves
    // no file behind.
    EXPECT_EQ(QDir(target.attachments()).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("notes.pages"), QStringLiteral("photo.png") }));
    EXPECT_EQ(target.collection.bytes(QStringLiteral(".attachments/photo.png")),
        readFile(importFixture(QStringLiteral("Files/Trip.textbundle/assets/photo.png"))));
    // Nothing half-written is left.
    EXPECT_EQ(QDir(target.root()).entryList({ QStringLiteral(".qh-*") }, QDir::Files | QDir::Hidden).size(), 0);

    const QString trip = target.maskedNote(QStringLiteral("Trip.md"));
    // The title inside the note and the file name are separate: the file is named after the
    // bundle, Trip, while the title is Summer Trip.
    EXPECT_TRUE(trip.contains(QStringLiteral("title: Summer Trip\n"))) << trip.toStdString();
    // Asset links are rewritten to bare file names. The tag #camping stays where it stands in the
    // text, while the other two are appended at the end, each in a paragraph of its own.
    EXPECT_TRUE(trip.endsWith(QStringLiteral("---\n# Packing\n\n- [ ] Book the ferry\n- [ ] Pack the tent #camping\n\n"
                                             "![](photo.png)\n![](photo.png)\n[brochure](notes.pages)\n\n"
                                             "See [[meeting notes]] for the plan.\n\n#Travel\n\n#summer-2024\n")))
        << trip.toStdString();
    EXPECT_FALSE(trip.contains(QStringLiteral("place: coast")));
    // Windows line ends must be gone from the stored bytes, not just from a decoded view, so the
    // file itself is read here.
    const QString windows = QString::fromUtf8(target.collection.bytes(QStringLiteral("Windows.md")));
    EXPECT_FALSE(windows.contains(u'\r'));
    EXPECT_TRUE(windows.endsWith(QStringLiteral("Line one\nLine two\n\n- [ ] A task from Windows\n")));
    EXPECT_TRUE(target.maskedNote(QStringLiteral("Garden.md")).contains(QStringLiteral("Plant the tomatoes")));

    // A new context reads what the import saved, so the checks from here on cover the stored rows
    // and not objects left in memory.
    auto context = target.collection.context();
    const std::shared_ptr<QHNote> note = QHImportTarget::note(*context, QStringLiteral("Summer Trip"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->fileURL(), target.collection.path(QStringLiteral("Trip.md")));
    EXPECT_EQ(tagTexts(note),
        QStringList({ QStringLiteral("Travel"), QStringLiteral("camping"), QStringLiteral("summer-2024") }));
    const QHFileFrontMatter::Document document
        = QHFileFrontMatter::parseDocument(QString::fromUtf8(target.collection.bytes(QStringLiteral("Trip.md"))));
    // The file and its row must carry the same id, since that is what ties one to the other.
    EXPECT_EQ(document.frontMatter.id, note->id());
    EXPECT_TRUE(document.frontMatter.nameLocked);
    QList<QUuid> entryIDs;
    for (const QHFileFrontMatter::TaskEntry &entry : document.frontMatter.taskEntries)
        entryIDs << entry.id;
    QList<QUuid> rowIDs;
    for (const std::shared_ptr<QHTask> &task : note->tasks())
        rowIDs << task->id();
    // Front matter and index may list the tasks in different orders, so both id lists are sorted
    // before they are compared. Equal lists mean that each of the two tasks has the same id in the
    // file and in the store.
    std::sort(entryIDs.begin(), entryIDs.end());
    std::sort(rowIDs.begin(), rowIDs.end());
    EXPECT_EQ(entryIDs.size(), 2);
    EXPECT_EQ(rowIDs, entryIDs);
    const QList<std::shared_ptr<QHBackLink>> links = note->backLinks();
    // This has to be an ASSERT, because calling first() on an empty list is undefined.
    ASSERT_EQ(links.size(), 1);
    // The reference keeps the spelling of the link, in lower case, while the target id below
    // belongs to "Meeting Notes": the lookup ignores case.
    EXPECT_EQ(links.first()->targetNoteReference(), QStringLiteral("meeting notes"));
    EXPECT_EQ(links.first()->sourceParagraph(), QStringLiteral("See [[meeting notes]] for the plan."));
    EXPECT_EQ(links.first()->targetNoteID(), QHImportTarget::note(*context, QStringLiteral("Meeting Notes"))->id());
}

TEST(ImportEngine, ImportingAgainTakesTheNextFreeNames)
{
    QHImportTarget target;
    QTemporaryDir sourceDir;
    writeFile(sourceDir.filePath(QStringLiteral("Meeting.md")), "First\n");
    writeFile(sourceDir.filePath(QStringLiteral("..md")), "A name of dots\n");
    target.collection.write(QStringLiteral("Meeting.md"), "Mine\n");
    // A name that starts with a dot is hidden in a folder; chosen itself, it is imported.
    const QStringList chosen { sourceDir.path(), sourceDir.filePath(QStringLiteral("..md")) };
    // The folder gives Meeting.md and passes over "..md", which then comes from its own path, so
    // each run imports two notes and not three.
    EXPECT_EQ(target.importFiles(chosen).importedCount, 2);
    EXPECT_EQ(target.importFiles(chosen).importedCount, 2);
    EXPECT_EQ(target.collection.bytes(QStringLiteral("Meeting.md")), QByteArray("Mine\n"));
    // Meeting.md is taken from the start, so the two runs use 2 and 3. "..md" has no usable name
    // and falls back to Untitled, then Untitled 2. "Meeting 2.md" sorts before "Meeting.md"
    // because a space comes before a dot.
    EXPECT_EQ(target.noteNames(),
        QStringList({ QStringLiteral("Meeting 2.md"), QStringLiteral("Meeting 3.md"), QStringLiteral("Meeting.md"),
            QStringLiteral("Untitled 2.md"), QStringLiteral("Untitled.md") }));
    const QHFileFrontMatter::Document untitled
        = QHFileFrontMatter::parseDocument(QString::fromUtf8(target.collection.bytes(QStringLiteral("Untitled.md"))));
    // A fallback name is not locked, unlike the title of the Trip note above.
    EXPECT_FALSE(untitled.frontMatter.nameLocked);
}

TEST(ImportEngine, BearExportsTagNotesByTheirFolders)
{
    QHImportTarget target;
    const QString root = importFixture(QStringLiteral("Bear"));
    const QList<QHBearEntry> entries = QHBearImporter::collectEntries(root);
    QStringList found;
    // Path and tag are joined with an equals sign so that one list checks both along with their
    // order. Top.md lies in no folder and has nothing after the sign; the import itself later
    // gives it the plain #imported/bear.
    for (const QHBearEntry &entry : entries)
        found << QDir(root).relativeFilePath(entry.url) + u'=' + entry.tag;
    EXPECT_EQ(found,
        QStringList(
            { QStringLiteral("Top.md="), QStringLiteral("Work/Project A/Meeting Notes.md=imported/bear/Work/Project-A"),
                QStringLiteral("Work/Project A/Sketch.textbundle=imported/bear/Work/Project-A"),
                QStringLiteral("Work/Project A/Todo.TXT=imported/bear/Work/Project-A") }));
    // A slash at the end of the root makes no difference, and each folder name is made readable by
    // itself, so the slashes between them stay. A file directly in the root has no folder to build
    // a tag from and gives no value.
    EXPECT_EQ(QHBearImporter::bearTag(QStringLiteral("/x/My Notes/Sub Folder/a.txt"), QStringLiteral("/x/")),
        QStringLiteral("imported/bear/My-Notes/Sub-Folder"));
    EXPECT_EQ(QHBearImporter::bearTag(QStringLiteral("/x/a.md"), QStringLiteral("/x")), std::nullopt);

    const QHImportBatchResult result = target.importBear(root, true);
    EXPECT_EQ(result.importedCount, 4);
    EXPECT_EQ(result.skippedCount, 0);
    // The note opens with the separator, so section 0 is empty, section 1 is the front matter and
    // everything from section 2 on is the body. The hash inside the code fence must come through
    // without the prefix.
    EXPECT_EQ(target.maskedNote(QStringLiteral("Meeting Notes.md")).section(QStringLiteral("---\n"), 2),
        QStringLiteral("# Meeting\nDecisions #imported/bear/decisions\n```\n#not-a-tag\n```\n- [ ] Send the minutes"
                       "\n\n#imported/bear/Work/Project-A\n"));
    EXPECT_TRUE(
        target.maskedNote(QStringLiteral("Top.md"))
            .endsWith(QStringLiteral("A note at the top with #imported/bear/inbox and #imported/bear/2024-plan\n\n"
                                     "#imported/bear\n")));
    // Bundles are never collapsed; their pictures come along.
    EXPECT_TRUE(target.maskedNote(QStringLiteral("Sketch.md"))
                    .endsWith(QStringLiteral(
                        "A sketch #imported/bear/idea\n\n![](photo.png)\n\n#imported/bear/Work/Project-A\n")));
    auto context = target.collection.context();
    EXPECT_EQ(tagTexts(QHImportTarget::note(*context, QStringLiteral("Todo"))),
        QStringList({ QStringLiteral("imported/bear/Work/Project-A") }));
}

TEST(ImportEngine, BodyLimitsAndHugeFiles)
{
    QHImportTarget target;
    QTemporaryDir dir;
    // The bytes are all ASCII, so byte and character counts agree. Exactly 5,000,000 is still
    // accepted and one more is refused with its count. The file of 20,000,001 bytes meets a
    // different check, whose message gives no count.
    writeFile(dir.filePath(QStringLiteral("exact.md")), QByteArray(5'000'000, 'a'));
    writeFile(dir.filePath(QStringLiteral("over.md")), QByteArray(5'000'001, 'a'));
    writeFile(dir.filePath(QStringLiteral("huge.md")), QByteArray(20'000'001, 'a'));
    const QHImportBatchResult files = target.importFiles({ dir.path() });
    EXPECT_EQ(files.importedCount, 1);
    EXPECT_EQ(sorted(files.errors),
        QList<QHImportError>(
            { { QStringLiteral("huge.md"), QStringLiteral("File too large (max 5,000,000 characters)") },
                { QStringLiteral("over.md"), QStringLiteral("File too large (5000001 characters, max 5,000,000)") } }));

    QHImportContext context = target.makeContext();
    QHImportWriter writer(context);
    // Called directly, the plain text step applies the body limit itself and reports it in shorter
    // words than the whole import does.
    EXPECT_EQ(Engine::importPlainTextFile(dir.filePath(QStringLiteral("over.md")), writer, {}, false, {}).errors,
        QList<QHImportError>({ { QStringLiteral("over.md"), QStringLiteral("File too large") } }));
    writer.commit();
}

TEST(ImportEngine, TextBundleVariants)
{
    QHImportTarget target;
    QTemporaryDir dir;
    const QString png = importFixture(QStringLiteral("Files/Trip.textbundle/assets/photo.png"));
    // Writes a bundle with a single text file, whose name is a parameter because both text.md and
    // text.text are accepted, and returns the bundle's path so that assets can be added.
    const auto bundle = [&](const QString &name, const QString &textFile, const QByteArray &text) {
        const QString path = dir.filePath(name + QStringLiteral(".textbundle"));
        writeFile(path + u'/' + textFile, text);
        return path;
    };
    // Only text.text; a picture the collection has already; a picture of the same name and other bytes.
    const QString plain
        = bundle(QStringLiteral("Plain"), QStringLiteral("text.text"), "From text.text ![](assets/photo.png)\n");
    writeFile(plain + QStringLiteral("/assets/photo.png"), readFile(png));
    writeFile(target.attachments() + QStringLiteral("/photo.png"), readFile(png));
    const QString other = bundle(QStringLiteral("Other"), QStringLiteral("text.md"), "Other ![](assets/photo.png)\n");
    writeFile(other + QStringLiteral("/assets/photo.png"), "other bytes");
    // The size in the message is cut down to whole millions of bytes: 25,500,000 is reported as 25
    // MB.
    writeFile(other + QStringLiteral("/assets/big.png"), QByteArray(25'500'000, 'b'));
    // Exactly 20,000,000 bytes is still within the limit. The text does not mention this picture,
    // but it is copied all the same.
    writeFile(other + QStringLiteral("/assets/edge.png"), QByteArray(20'000'000, 'e'));
    // A tag of nothing but hashes leaves no text, so this bundle has a tag list of its own and
    // still ends up without a tag.
    writeFile(other + QStringLiteral("/info.json"), R"({"tags": ["##"]})");

    // Both bundles go through one writer, and the notes are read only after its commit.
    QHImportContext context = target.makeContext();
    QHImportWriter writer(context);
    const auto tagged = [](const QString &tag) { return std::optional<QString>(tag); };
    EXPECT_TRUE(Engine::importTextBundle(plain, writer, tagged(QStringLiteral("given")), {}).success);
    const Engine::ItemResult result = Engine::importTextBundle(other, writer, tagged(QStringLiteral("given")), {});
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.errors,
        QList<QHImportError>({ { QStringLiteral("Other.textbundle"),
            QStringLiteral("Skipped asset big.png (too large: 25 MB, max 20 MB)") } }));
    writer.commit();
    const QString plainNote = target.maskedNote(QStringLiteral("Plain.md"));
    EXPECT_TRUE(plainNote.endsWith(QStringLiteral("From text.text ![](photo.png)\n\n#given\n")))
        << plainNote.toStdString();
    // A bundle with tags of its own does not get the caller's, even when none of them is left.
    const QString otherNote = target.maskedNote(QStringLiteral("Other.md"));
    // A picture whose name is taken by other bytes gets eight hex digits in front. The pattern
    // ends right after the picture, so a tag appended to the note would make the match fail.
    static const QRegularExpression renamed(QStringLiteral("Other !\\[\\]\\(([0-9a-f]{8}_photo\\.png)\\)\n$"));
    const QRegularExpressionMatch match = renamed.match(otherNote);
    ASSERT_TRUE(match.hasMatch()) << otherNote.toStdString();
    // The copy's random prefix decides where it sorts.
    QStringList copies { match.captured(1), QStringLiteral("edge.png"), QStringLiteral("photo.png") };
    copies.sort();
    // Three files are expected: the photo already there, which Plain shares because its bytes are
    // the same, the renamed copy from Other, and edge.png. big.png must not appear.
    EXPECT_EQ(QDir(target.attachments()).entryList(QDir::Files, QDir::Name), copies);

    // Without an attachments folder the note is written as it stands, with one warning.
    QHImportTarget bare;
    QHImportContext bareContext = bare.makeContext(false);
    QHImportWriter bareWriter(bareContext);
    // The tag and the prefix are passed on purpose, to show that neither reaches the note: the
    // expected text has no #given and keeps its assets/ path.
    const Engine::ItemResult plainResult = Engine::importTextBundle(
        plain, bareWriter, tagged(QStringLiteral("given")), tagged(QStringLiteral("imported/bear/")));
    bareWriter.commit();
    EXPECT_TRUE(plainResult.success);
    EXPECT_EQ(plainResult.errors,
        QList<QHImportError>({ { QStringLiteral("Plain.textbundle"),
            QStringLiteral("Could not access .attachments directory — images skipped") } }));
    EXPECT_TRUE(bare.maskedNote(QStringLiteral("Plain.md"))
                    .endsWith(QStringLiteral("---\nFrom text.text ![](assets/photo.png)\n")));
}

TEST(ImportEngine, CopyingAttachmentsNeverReplaces)
{
    QTemporaryDir dir;
    const QString to = dir.filePath(QStringLiteral("attachments"));
    writeFile(dir.filePath(QStringLiteral("Trip/photo.png")), "trip photo");
    writeFile(dir.filePath(QStringLiteral("Same/photo.png")), "mine");
    writeFile(dir.filePath(QStringLiteral("Trip/run.exe")), "exe");
    writeFile(dir.filePath(QStringLiteral("Trip/big.png")), QByteArray(20'000'001, 'b'));
    writeFile(to + QStringLiteral("/photo.png"), "mine");
    writeFile(to + QStringLiteral("/Trip_photo.png"), "another");
    const QString trip = dir.filePath(QStringLiteral("Trip/photo.png"));
    const QString same = dir.filePath(QStringLiteral("Same/photo.png"));
    // Trip's photo.png meets a file of that name with other bytes, so its folder name goes in
    // front; Trip_photo.png is taken too, so a number follows and it becomes Trip_photo_2.png.
    // Same's photo has the bytes already stored and reuses that file. The program and the picture
    // one byte over the limit are missing from the result.
    const QHash<QString, QString> copied = Engine::copyAttachments(
        { trip, same, dir.filePath(QStringLiteral("Trip/run.exe")), dir.filePath(QStringLiteral("Trip/big.png")) }, to);
    // The outer parentheses keep the commas of the template arguments and the braces from being
    // read as separate macro arguments.
    EXPECT_EQ(copied,
        (QHash<QString, QString> {
            { trip, QStringLiteral("Trip_photo_2.png") }, { same, QStringLiteral("photo.png") } }));
    EXPECT_EQ(readFile(to + QStringLiteral("/Trip_photo.png")), QByteArray("another"));
    EXPECT_EQ(readFile(to + QStringLiteral("/Trip_photo_2.png")), QByteArray("trip photo"));
}

TEST(ImportEngine, ANameTheSyncEngineGivesNeverReplacesANote)
{
    QHImportTarget target;
    target.collection.write(QStringLiteral("Taken.md"), "Mine\n");
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Fresh.md")), "Fresh\n");
    QHImportContext context = target.makeContext();
    // A provider that names a note the collection has.
    context.documentURLProvider
        = [&target](const QString &) { return target.collection.path(QStringLiteral("Taken.md")); };
    // The provider has to be set on the context before this call, because the import asks it where
    // to put the note.
    const QHImportBatchResult result = target.wait(
        [&](auto done) { QHImportEngine::performImport({ dir.filePath(QStringLiteral("Fresh.md")) }, context, done); });
    EXPECT_EQ(result.importedCount, 1);
    EXPECT_EQ(target.collection.bytes(QStringLiteral("Taken.md")), QByteArray("Mine\n"));
    // The number is added to the name the provider gave, so the note lands in "Taken 2.md" and not
    // under its source name, Fresh.
    EXPECT_TRUE(target.maskedNote(QStringLiteral("Taken 2.md")).endsWith(QStringLiteral("---\nFresh\n")));
}
