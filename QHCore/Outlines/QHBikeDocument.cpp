/*
 * Turns Bike outlines into Markdown plus a record of what the Markdown does not carry, and writes
 * Markdown back as an outline with that record. load fills the record by line number, and bind
 * moves it to paragraph ids, so that row ids and attributes follow a paragraph when lines shift.
 * serializeUpdating reads the id maps for the export and then rebuilds the line maps. The
 * serialize overloads differ in how paragraphs get their ids and in whether the caller's record or
 * a copy is updated. The row writes load a file, change one row and serialize the whole outline
 * again.
 */
#include "QHBikeDocument.h"

#include "QHBikeExporter.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Lexer/ParagraphTokenScanner.h"
#include "QHCore/Lexer/QHLineSeparators.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHRegex.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>

namespace {

using QHBikeDocument::Attributes;
using QHBikeDocument::BikeRoundTrip;

// A stable sort, so entries that share a name keep their order.
void sortByName(Attributes &attributes)
{
    std::stable_sort(attributes.begin(), attributes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

// A head is kept only when it reads as XML on its own: the file's doctype and entity
// declarations do not travel with it.
bool headReads(const QString &inner)
{
    QXmlStreamReader reader(QString(QStringLiteral("<head>") + inner + QStringLiteral("</head>")));
    // Without namespace processing, a prefix declared only on an element outside the head does not
    // make the reading fail.
    reader.setNamespaceProcessing(false);
    // The reader gives this token for an entity it cannot resolve. That is no error to it, so it
    // has to be checked apart from hasError().
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::EntityReference)
            return false;
    return !reader.hasError();
}

} // namespace

// Draws 21 characters of six bits each, 126 random bits in all. The mask gives 0 to 63, so the
// alphabet needs 64 characters; a byte of 0xC5 gives 5 and picks the sixth. Nothing is compared
// with existing ids here: ensureRowID and serializeUpdating draw again when an id is taken.
QString QHBikeDocument::mintRowID()
{
    // 64 divides 256, so six bits of each byte draw a character without bias.
    std::array<uchar, 21> bytes {};
    QHRandomUuid::fillBytes(bytes.data(), qsizetype(bytes.size()));
    QString id(qsizetype(bytes.size()), Qt::Uninitialized);
    for (size_t i = 0; i < bytes.size(); ++i)
        id[qsizetype(i)] = rowIdentifierAlphabet.at(bytes[i] & 0x3F);
    return id;
}

// ---- The record ----

void BikeRoundTrip::bind(const QList<Paragraph> &paragraphs)
{
    // The id maps are rebuilt from the line maps alone, so an entry made only by paragraph id
    // since the last load or write is lost. The position in the list must be the line number the
    // record was filled with. Done times and unsaved marks are keyed by row id and need no
    // rebinding.
    paraToRow.clear();
    paraToType.clear();
    paraToExtraAttributes.clear();
    paraToAttachmentModes.clear();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const QUuid &id = paragraphs[i].id;
        if (const auto row = lineRowIDs.constFind(i); row != lineRowIDs.cend())
            paraToRow.insert(id, *row);
        if (const auto type = lineRowTypes.constFind(i); type != lineRowTypes.cend())
            paraToType.insert(id, *type);
        if (const auto extra = lineExtraAttributes.constFind(i); extra != lineExtraAttributes.cend())
            paraToExtraAttributes.insert(id, *extra);
        if (const auto modes = lineAttachmentModes.constFind(i); modes != lineAttachmentModes.cend())
            paraToAttachmentModes.insert(id, *modes);
    }
}

void BikeRoundTrip::bindUnboundLine(qsizetype line, const QUuid &paragraph)
{
    // A paragraph that already has a row keeps everything it has, and a line without a recorded
    // row gives nothing.
    if (paraToRow.contains(paragraph) || !lineRowIDs.contains(line))
        return;
    paraToRow.insert(paragraph, lineRowIDs.value(line));
    if (lineRowTypes.contains(line))
        paraToType.insert(paragraph, lineRowTypes.value(line));
    if (lineExtraAttributes.contains(line))
        paraToExtraAttributes.insert(paragraph, lineExtraAttributes.value(line));
    if (lineAttachmentModes.contains(line))
        paraToAttachmentModes.insert(paragraph, lineAttachmentModes.value(line));
}

std::optional<QString> BikeRoundTrip::rowID(const QUuid &paragraph) const
{
    const auto found = paraToRow.constFind(paragraph);
    return found == paraToRow.cend() ? std::nullopt : std::optional<QString>(*found);
}

std::optional<QUuid> BikeRoundTrip::paragraphID(const QString &bikeRowID) const
{
    // The map leads from paragraph to row, so the way back is a search through all entries.
    for (auto it = paraToRow.cbegin(); it != paraToRow.cend(); ++it)
        if (it.value() == bikeRowID)
            return it.key();
    return std::nullopt;
}

QString BikeRoundTrip::ensureRowID(const QUuid &paragraph)
{
    if (const std::optional<QString> known = rowID(paragraph))
        return *known;
    // A new id must differ from the ids of all paragraphs bound so far, or two rows would answer
    // to the same id.
    QSet<QString> taken;
    for (const QString &id : std::as_const(paraToRow))
        taken.insert(id);
    QString id = QHBikeDocument::mintRowID();
    while (taken.contains(id))
        id = QHBikeDocument::mintRowID();
    paraToRow.insert(paragraph, id);
    // The id is marked as not yet in a file; serializeUpdating takes the mark away once it has
    // written the row.
    unsavedRowIDs.insert(id);
    return id;
}

bool BikeRoundTrip::isRowIDUnsaved(const QUuid &paragraph) const
{
    // The marks come from ensureRowID and, through load, from ids the importer had to mint.
    const std::optional<QString> id = rowID(paragraph);
    return id && unsavedRowIDs.contains(*id);
}

std::optional<QString> BikeRoundTrip::doneTimestamp(const QUuid &paragraph) const
{
    // Done times are kept by row id, so the lookup goes from paragraph to row and from row to
    // time. It ends with no value when either step finds nothing.
    const std::optional<QString> id = rowID(paragraph);
    if (!id)
        return std::nullopt;
    const auto found = doneTimestamps.constFind(*id);
    return found == doneTimestamps.cend() ? std::nullopt : std::optional<QString>(*found);
}

Attributes BikeRoundTrip::extraAttributes(const QUuid &paragraph) const
{
    return paraToExtraAttributes.value(paragraph);
}

bool BikeRoundTrip::hasExtraAttributes(const QUuid &paragraph) const
{
    return !paraToExtraAttributes.value(paragraph).isEmpty();
}

std::optional<QString> BikeRoundTrip::extraAttributeValue(const QString &name, const QUuid &paragraph) const
{
    for (const auto &[key, value] : paraToExtraAttributes.value(paragraph))
        if (key == name)
            return value;
    return std::nullopt;
}

void BikeRoundTrip::setExtraAttribute(
    const QString &name, const std::optional<QString> &value, const QUuid &paragraph, bool isTaskRow)
{
    // Row ids, types and done times have places of their own in the record, and a task's status
    // comes from its paragraph type. Such names are dropped here without a word;
    // settingRowAttribute throws for them instead. On a row that is no task, data-status is an
    // ordinary attribute.
    if (name.isEmpty() || name == u"id" || name == u"data-type" || name == u"data-done"
        || (isTaskRow && name == u"data-status"))
        return;
    Attributes list = paraToExtraAttributes.value(paragraph);
    // The old entry goes first, so a value replaces it and no value simply deletes it. An empty
    // string is still a value and is stored.
    list.removeIf([&](const auto &entry) { return entry.first == name; });
    if (value) {
        list.append({ name, *value });
        sortByName(list);
    }
    // A paragraph left without attributes loses its map entry instead of keeping an empty list.
    if (list.isEmpty())
        paraToExtraAttributes.remove(paragraph);
    else
        paraToExtraAttributes.insert(paragraph, list);
}

QStringList BikeRoundTrip::knownExtraAttributeValues(const QString &name) const
{
    QSet<QString> values;
    for (const Attributes &list : paraToExtraAttributes)
        for (const auto &[key, value] : list)
            if (key == name)
                values.insert(value);
    // The set removes repeats, but its order is not fixed; sorting gives the same list each time.
    QStringList sorted(values.cbegin(), values.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QHBikeDocument::Modes BikeRoundTrip::attachmentModes(const QUuid &paragraph) const
{
    return paraToAttachmentModes.value(paragraph);
}

void BikeRoundTrip::setAttachmentMode(const std::optional<QString> &mode, const QString &source, const QUuid &paragraph)
{
    Modes modes = paraToAttachmentModes.value(paragraph);
    if (mode)
        modes.insert(source, *mode);
    else
        modes.remove(source);
    // As with the extra attributes, an empty map of modes is not kept.
    if (modes.isEmpty())
        paraToAttachmentModes.remove(paragraph);
    else
        paraToAttachmentModes.insert(paragraph, modes);
}

// Moves the value of one attribute to another name on each paragraph that has it, and returns what
// is needed to undo it. With a="1", b="2" and a merge that gives "1,2", renaming a to b leaves
// b="1,2" and notes moved "1", targetBefore "2" and targetAfter "1,2".
QList<BikeRoundTrip::AttributeRename> BikeRoundTrip::renamingExtraAttribute(
    const QString &from, const QString &to, const Merge &merge)
{
    QList<AttributeRename> renames;
    if (from == to)
        return renames;
    for (auto it = paraToExtraAttributes.begin(); it != paraToExtraAttributes.end(); ++it) {
        const Attributes &list = it.value();
        std::optional<QString> moved;
        std::optional<QString> targetBefore;
        for (const auto &[key, value] : list) {
            // If a name is listed twice, its first value counts; the loop below drops all entries
            // of both names.
            if (key == from && !moved)
                moved = value;
            if (key == to && !targetBefore)
                targetBefore = value;
        }
        if (!moved)
            continue;
        const QString targetAfter = merge(*moved, targetBefore);
        // Built aside because list refers to the very value that is replaced afterwards. Assigning
        // to an existing entry adds no key, so the iterator stays valid.
        Attributes renamed;
        for (const auto &entry : list)
            if (entry.first != from && entry.first != to)
                renamed.append(entry);
        renamed.append({ to, targetAfter });
        sortByName(renamed);
        it.value() = renamed;
        renames.append({ it.key(), *moved, targetBefore, targetAfter });
    }
    return renames;
}

// Undoes a rename paragraph by paragraph and returns how many were put back.
int BikeRoundTrip::puttingBackExtraAttributeRename(
    const QList<AttributeRename> &renames, const QString &from, const QString &to)
{
    int count = 0;
    for (const AttributeRename &rename : renames) {
        const auto found = paraToExtraAttributes.find(rename.paragraphID);
        if (found == paraToExtraAttributes.end())
            continue;
        Attributes list = found.value();
        const auto target = std::find_if(list.cbegin(), list.cend(), [&](const auto &e) { return e.first == to; });
        // A paragraph is skipped if its target no longer holds the merged value or the old name is
        // in use again, so that later edits are not overwritten.
        if (target == list.cend() || target->second != rename.targetAfter
            || std::any_of(list.cbegin(), list.cend(), [&](const auto &e) { return e.first == from; }))
            continue;
        list.removeIf([&](const auto &e) { return e.first == to; });
        // In the example of the rename, b="1,2" becomes a="1" and b="2" again. Without a
        // targetBefore, the target name disappears.
        list.append({ from, rename.moved });
        if (rename.targetBefore)
            list.append({ to, *rename.targetBefore });
        sortByName(list);
        found.value() = list;
        ++count;
    }
    return count;
}

// ---- Load ----

std::optional<QString> QHBikeDocument::headInner(const QByteArray &data)
{
    // Found in the bytes, and only what lies between decoded: the markers are ASCII.
    const qsizetype open = data.indexOf("<head");
    if (open < 0)
        return std::nullopt;
    // Searching on from the tag name passes over any attributes of the tag.
    const qsizetype close = data.indexOf('>', open + 5);
    if (close < 0)
        return std::nullopt;
    const qsizetype end = data.indexOf("</head>", close + 1);
    if (end < 0)
        return std::nullopt;
    // With the stateless flag, a sequence cut off at the end counts as an error instead of waiting
    // for more bytes.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // For "<head><meta/></head>", close is 5 and end is 13, so the 7 bytes from 6 on are decoded.
    const QString inner = decoder.decode(QByteArrayView(data).sliced(close + 1, end - close - 1));
    if (decoder.hasError())
        return std::nullopt;
    return inner;
}

QHBikeDocument::Loaded QHBikeDocument::load(const QByteArray &data, bool forEditing)
{
    QHBikeImporter::BikeImportResult result = QHBikeImporter::roundTripResult(data, forEditing);
    Loaded loaded;
    BikeRoundTrip &record = loaded.roundTrip;
    record.headInner = headInner(data);
    // A head that does not read on its own is dropped, and the outline still loads without it.
    if (record.headInner && !headReads(*record.headInner))
        record.headInner.reset();
    record.rootID = std::move(result.rootID);
    record.rootExtraAttributes = std::move(result.rootExtraAttributes);
    record.doneTimestamps = std::move(result.doneTimestamps);
    // Only the line maps are filled here. Lookups by paragraph find nothing until bind has been
    // called with the paragraphs of this Markdown.
    record.lineRowIDs = std::move(result.rowIDs);
    record.lineRowTypes = std::move(result.rowTypes);
    record.lineExtraAttributes = std::move(result.rowExtraAttributes);
    record.lineAttachmentModes = std::move(result.rowAttachmentModes);
    record.unsavedRowIDs = std::move(result.mintedRowIDs);
    if (result.body.endsWith(u'\n'))
        record.trailingBlankLineIndex = result.body.count(u'\n');
    loaded.markdown = std::move(result.body);
    return loaded;
}

// ---- Typed paragraphs ----

bool QHBikeDocument::isThematicBreak(const QString &text)
{
    QString t = text;
    qsizetype start = 0;
    qsizetype end = t.size();
    while (start < end && (t.at(start) == u' ' || t.at(start) == u'\t'))
        ++start;
    while (end > start && (t.at(end - 1) == u' ' || t.at(end - 1) == u'\t'))
        --end;
    if (start == end)
        return false;
    const QChar first = t.at(start);
    if (first != u'-' && first != u'_' && first != u'*')
        return false;
    // White space between the marks is skipped, so "- - -" counts three and is a break, while "--"
    // falls short and "-*-" mixes marks.
    qsizetype count = 0;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = t.at(i);
        if (c.isSpace())
            continue;
        if (c != first)
            return false;
        ++count;
    }
    return count >= 3;
}

// Splits the Markdown into one paragraph per line and then types each from the scanner's tokens
// and its own text. Empty Markdown gives an empty list.
QList<Paragraph> QHBikeDocument::typedParagraphs(const QString &markdown)
{
    QList<Paragraph> paragraphs;
    // The lines are classified joined by line feeds, so that every separator ends a line for
    // the classifier as it does here.
    QString joined;
    joined.reserve(markdown.size());
    qsizetype start = 0;
    while (start < markdown.size()) {
        const QHLineSeparators::Line line = QHLineSeparators::lineFrom(markdown, start);
        // The range leaves the separator out, so ranges do not touch: in "a\nb" they start at 0
        // and 2, each of length 1.
        Paragraph paragraph(QHRange { start, line.contentsEnd - line.start }, std::nullopt);
        paragraph.text = markdown.mid(line.start, line.contentsEnd - line.start);
        paragraph.type = ParagraphType::undefined();
        joined += *paragraph.text;
        joined += u'\n';
        paragraphs.append(std::move(paragraph));
        // Stops the loop if a line brings no progress.
        if (line.end <= start)
            break;
        start = line.end;
    }

    // The joined text has exactly one line feed per paragraph, even where the Markdown had a
    // two-character separator. Reading up to the next eol token therefore keeps scanner and
    // paragraphs in step.
    ParagraphTokenScanner scanner(joined);
    for (Paragraph &paragraph : paragraphs) {
        for (;;) {
            const PToken token = scanner.nextToken();
            if (token.kind == PToken::Kind::eol || token.kind == PToken::Kind::end)
                break;
            // A later token of the same line replaces a type set by an earlier one, while the tab
            // level is kept beside it.
            switch (token.kind) {
            case PToken::Kind::tabLevel:
                paragraph.tabLevel = int(token.number);
                break;
            case PToken::Kind::heading:
                paragraph.type = ParagraphType::heading(token.number);
                break;
            case PToken::Kind::blockQuote:
                paragraph.type = ParagraphType::blockQuote();
                break;
            case PToken::Kind::unordered:
                paragraph.type = ParagraphType::unordered();
                break;
            case PToken::Kind::ordered:
                paragraph.type = ParagraphType::ordered(token.number);
                break;
            case PToken::Kind::codeBlockFence:
                paragraph.type = ParagraphType::codeBlockFence();
                break;
            case PToken::Kind::task:
                paragraph.type = ParagraphType::task();
                break;
            case PToken::Kind::doneTask:
                paragraph.type = ParagraphType::doneTask();
                break;
            case PToken::Kind::inProgressTask:
                paragraph.type = ParagraphType::inProgressTask();
                break;
            case PToken::Kind::cancelledTask:
                paragraph.type = ParagraphType::cancelledTask();
                break;
            default:
                break;
            }
        }
        // These checks on the text come last and override the scanner's type. An empty line passes
        // the first one too, as all_of is true for no characters.
        if (std::all_of(paragraph.text->cbegin(), paragraph.text->cend(), [](QChar c) { return c.isSpace(); }))
            paragraph.type = ParagraphType::isEmpty();
        else if (isThematicBreak(*paragraph.text))
            paragraph.type = ParagraphType::horizontalRule();
    }
    // The loop above ends at the last line feed, so the empty line after it is added by hand:
    // "a\n" gives "a" at 0 and an empty paragraph at 2.
    if (markdown.endsWith(u'\n')) {
        Paragraph last(QHRange { markdown.size(), 0 }, std::nullopt);
        last.text = QString();
        last.type = ParagraphType::isEmpty();
        paragraphs.append(std::move(last));
    }
    return paragraphs;
}

// ---- Writes ----

QByteArray QHBikeDocument::serializeUpdating(const QList<Paragraph> &paragraphs, BikeRoundTrip &roundTrip)
{
    // The callbacks below run during the export. They make sure that a row id is used once per
    // file, and they note the ids and done times handed out.
    QSet<QString> handedOut;
    QHash<QUuid, QString> written;
    QHash<QUuid, QString> doneNoted;
    // A reference to the same record, not a copy. It holds the old state only because all updates
    // wait until the export has returned.
    const BikeRoundTrip &before = roundTrip;

    QHBikeExporter::RowData rows;
    rows.rowID = [&](const Paragraph &paragraph) -> std::optional<QString> {
        QString candidate = before.paraToRow.value(paragraph.id);
        // value() is empty both for a missing entry and for a stored empty id; contains() tells
        // them apart, and only a missing entry gets a new id here.
        if (candidate.isEmpty() && !before.paraToRow.contains(paragraph.id))
            candidate = mintRowID();
        // If two paragraphs are bound to the same row, the first one exported keeps the id and the
        // next gets a new one.
        while (handedOut.contains(candidate))
            candidate = mintRowID();
        handedOut.insert(candidate);
        written.insert(paragraph.id, candidate);
        return candidate;
    };
    rows.doneTimestamp = [&](const Paragraph &paragraph) -> std::optional<QString> {
        const auto row = before.paraToRow.constFind(paragraph.id);
        if (row == before.paraToRow.cend())
            return std::nullopt;
        const auto done = before.doneTimestamps.constFind(*row);
        if (done == before.doneTimestamps.cend())
            return std::nullopt;
        // Noted by paragraph, because the row may be written under another id than the one the
        // time was found under.
        doneNoted.insert(paragraph.id, *done);
        return *done;
    };
    rows.overrideType = [&](const Paragraph &paragraph) -> std::optional<QString> {
        const auto found = before.paraToType.constFind(paragraph.id);
        return found == before.paraToType.cend() ? std::nullopt : std::optional<QString>(*found);
    };
    rows.extraAttributes = [&](const Paragraph &paragraph) { return before.paraToExtraAttributes.value(paragraph.id); };
    rows.attachmentModes = [&](const Paragraph &paragraph) { return before.paraToAttachmentModes.value(paragraph.id); };

    QHBikeExporter::Frame frame;
    frame.rootID = roundTrip.rootID;
    frame.rootExtraAttributes = roundTrip.rootExtraAttributes;
    frame.headInner = roundTrip.headInner;
    const QString xml = QHBikeExporter::bikeXHTML(paragraphs, QHMarkdownToHTML::SharingOptions::preview(), frame, rows);

    // If a paragraph bound to row "a" was written as "b", its done time is now stored under "b" as
    // well. Each written id is in the output, so it no longer counts as unsaved.
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        roundTrip.paraToRow.insert(it.key(), it.value());
        if (const auto done = doneNoted.constFind(it.key()); done != doneNoted.cend())
            roundTrip.doneTimestamps.insert(it.value(), *done);
        roundTrip.unsavedRowIDs.remove(it.value());
    }
    // The line maps are rebuilt for the lines just written, so that a later bind on the same
    // Markdown finds them. Paragraphs that are not in this list drop out of the line maps but keep
    // their entries by id.
    roundTrip.lineRowIDs.clear();
    roundTrip.lineRowTypes.clear();
    roundTrip.lineExtraAttributes.clear();
    roundTrip.lineAttachmentModes.clear();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const QUuid &id = paragraphs[i].id;
        if (const auto row = roundTrip.paraToRow.constFind(id); row != roundTrip.paraToRow.cend())
            roundTrip.lineRowIDs.insert(i, *row);
        if (const auto type = roundTrip.paraToType.constFind(id); type != roundTrip.paraToType.cend())
            roundTrip.lineRowTypes.insert(i, *type);
        if (const auto extra = roundTrip.paraToExtraAttributes.constFind(id);
            extra != roundTrip.paraToExtraAttributes.cend() && !extra->isEmpty())
            roundTrip.lineExtraAttributes.insert(i, *extra);
        if (const auto modes = roundTrip.paraToAttachmentModes.constFind(id);
            modes != roundTrip.paraToAttachmentModes.cend() && !modes->isEmpty())
            roundTrip.lineAttachmentModes.insert(i, *modes);
    }
    // Remembers a blank last line, whose row serialize can then give back to a final paragraph
    // that has no id from the editor.
    if (!paragraphs.isEmpty() && (!paragraphs.last().text || paragraphs.last().text->isEmpty()))
        roundTrip.trailingBlankLineIndex = paragraphs.size() - 1;
    else
        roundTrip.trailingBlankLineIndex.reset();
    return xml.toUtf8();
}

namespace {

// Gives the paragraphs the editor's ids by where they start; the first paragraph past the
// editor's lines, none when all lie within them.
std::optional<qsizetype> applyLineIDs(
    QList<Paragraph> &paragraphs, const QList<QUuid> &lineIDs, const QList<qint64> &lineLengths)
{
    std::optional<qsizetype> beyond;
    qsizetype line = 0;
    qint64 lineStart = 0;
    // An editor line can hold several paragraphs when the two sides split the text differently.
    // The first takes the line's id and the others keep their own.
    QList<bool> used(lineIDs.size(), false);
    for (qsizetype j = 0; j < paragraphs.size(); ++j) {
        if (line >= lineIDs.size()) {
            beyond = j;
            continue;
        }
        const qint64 location = paragraphs[j].range.location;
        while (line < lineIDs.size() && location >= lineStart + lineLengths[line]) {
            lineStart += lineLengths[line];
            ++line;
        }
        // The caller has checked that the lengths add up to the text's size, so only the empty
        // paragraph at the very end can lie past them.
        if (line >= lineIDs.size()) {
            beyond = j;
            continue;
        }
        if (!used[line]) {
            paragraphs[j].id = lineIDs[line];
            used[line] = true;
        }
    }
    return beyond;
}

} // namespace

// Matches ids by position in the text, which works even if the editor has another number of lines
// than there are paragraphs. When the lists are missing, differ in size or do not cover the text,
// it falls back to matching by count.
QByteArray QHBikeDocument::serialize(const QString &markdown, const std::optional<QList<QUuid>> &lineIDs,
    const std::optional<QList<qint64>> &lineLengths, BikeRoundTrip &roundTrip)
{
    if (lineIDs && lineLengths && lineIDs->size() == lineLengths->size()) {
        qint64 total = 0;
        for (const qint64 length : *lineLengths)
            total += length;
        // Lengths that belong to another state of the text would put ids on the wrong paragraphs.
        if (total == markdown.size()) {
            QList<Paragraph> paragraphs = typedParagraphs(markdown);
            const std::optional<qsizetype> beyond = applyLineIDs(paragraphs, *lineIDs, *lineLengths);
            // The blank last paragraph got no id from the editor, so its row is found through the
            // recorded line instead.
            if (beyond && roundTrip.trailingBlankLineIndex)
                roundTrip.bindUnboundLine(*roundTrip.trailingBlankLineIndex, paragraphs[*beyond].id);
            return serializeUpdating(paragraphs, roundTrip);
        }
    }
    return serialize(markdown, lineIDs, roundTrip);
}

QByteArray QHBikeDocument::serialize(
    const QString &markdown, const std::optional<QList<QUuid>> &lineIDs, BikeRoundTrip &roundTrip)
{
    QList<Paragraph> paragraphs = typedParagraphs(markdown);
    if (lineIDs) {
        QList<QUuid> ids = *lineIDs;
        // One id too many is dropped from the end: empty Markdown with one id gives no paragraph
        // and no id, and the counts agree.
        if (ids.size() == paragraphs.size() + 1)
            ids.removeLast();
        if (paragraphs.size() == ids.size() + 1 && paragraphs.last().type.kind == ParagraphType::Case::isEmpty
            && paragraphs.last().text->isEmpty()) {
            for (qsizetype i = 0; i < ids.size(); ++i)
                paragraphs[i].id = ids[i];
            roundTrip.bindUnboundLine(ids.size(), paragraphs.last().id);
            return serializeUpdating(paragraphs, roundTrip);
        }
        if (paragraphs.size() == ids.size()) {
            for (qsizetype i = 0; i < ids.size(); ++i)
                paragraphs[i].id = ids[i];
            return serializeUpdating(paragraphs, roundTrip);
        }
    }
    // With no ids, or with counts that do not fit, the record is bound by line number. This
    // happens on a copy, so the caller's record keeps its bindings but does not learn of ids
    // minted in this write.
    BikeRoundTrip copy = roundTrip;
    copy.bind(paragraphs);
    return serializeUpdating(paragraphs, copy);
}

QByteArray QHBikeDocument::serialize(const QString &markdown, const BikeRoundTrip &roundTrip)
{
    // Binding by line number gives rows back correctly only if the lines still stand where the
    // last load or write recorded them.
    BikeRoundTrip copy = roundTrip;
    const QList<Paragraph> paragraphs = typedParagraphs(markdown);
    copy.bind(paragraphs);
    return serializeUpdating(paragraphs, copy);
}

QByteArray QHBikeDocument::serialize(const QList<Paragraph> &paragraphs, const BikeRoundTrip &roundTrip)
{
    // No bind here: the paragraphs must already carry the ids the record knows. Those it does not
    // know are written with new row ids.
    BikeRoundTrip copy = roundTrip;
    return serializeUpdating(paragraphs, copy);
}

// ---- Row writes ----

std::optional<QString> QHBikeDocument::taskStatusWord(ParagraphType type)
{
    // The same four words are the keys of the box table in settingTaskStatus, so the two must
    // change together. No value also serves there as the test for a row that is no task.
    switch (type.kind) {
    case ParagraphType::Case::task:
        return QStringLiteral("todo");
    case ParagraphType::Case::inProgressTask:
        return QStringLiteral("started");
    case ParagraphType::Case::doneTask:
        return QStringLiteral("done");
    case ParagraphType::Case::cancelledTask:
        return QStringLiteral("canceled");
    default:
        return std::nullopt;
    }
}

namespace {

using WriteError = QHBikeDocument::BikeTaskWriteError;

// Keeps the outline, its paragraphs and the row found together, since the record is bound to the
// ids of exactly these paragraphs. Splitting the Markdown again without handing lineIDs() on would
// lose that link.
struct RowInOutline {
    QHBikeDocument::Loaded loaded;
    QList<Paragraph> paragraphs;
    qsizetype row = -1;

    QList<QUuid> lineIDs() const
    {
        QList<QUuid> ids;
        ids.reserve(paragraphs.size());
        for (const Paragraph &paragraph : paragraphs)
            ids.append(paragraph.id);
        return ids;
    }
};

RowInOutline findRow(const QString &bikeRowID, const QByteArray &data)
{
    RowInOutline found;
    try {
        // Only the importer's own error is turned into documentUnreadable; other exceptions pass
        // through.
        found.loaded = QHBikeDocument::load(data, false);
    } catch (const QHBikeImporter::BikeImportError &) {
        throw WriteError(WriteError::Kind::documentUnreadable);
    }
    found.paragraphs = QHBikeDocument::typedParagraphs(found.loaded.markdown);
    // Must come before the search, because rowID looks in the id maps and load fills only the line
    // maps.
    found.loaded.roundTrip.bind(found.paragraphs);
    for (qsizetype i = 0; i < found.paragraphs.size(); ++i) {
        if (found.loaded.roundTrip.rowID(found.paragraphs[i].id) == bikeRowID) {
            found.row = i;
            return found;
        }
    }
    // Reaching the end means that no row has the id, so a returned result has a valid row index.
    throw WriteError(WriteError::Kind::rowNotFound, bikeRowID);
}

} // namespace

QByteArray QHBikeDocument::settingTaskStatus(const QString &status, const QString &bikeRowID, const QByteArray &data)
{
    static const QHash<QString, QChar> boxes { { QStringLiteral("todo"), u' ' }, { QStringLiteral("started"), u'/' },
        { QStringLiteral("done"), u'x' }, { QStringLiteral("canceled"), u'-' } };
    const auto box = boxes.constFind(status);
    if (box == boxes.cend())
        throw WriteError(WriteError::Kind::unknownStatus, status);
    RowInOutline found = findRow(bikeRowID, data);
    const Paragraph &paragraph = found.paragraphs[found.row];
    // Checked before the pattern is tried, because an ordinary line may also contain "[x]" in its
    // text.
    if (!taskStatusWord(paragraph.type))
        throw WriteError(WriteError::Kind::rowIsNotATask, bikeRowID);
    const QHRegex checkbox(QStringLiteral("\\[( |/|x|-)\\]"));
    QString line = found.loaded.markdown.mid(paragraph.range.location, paragraph.range.length);
    const std::optional<QHRegex::Match> match = checkbox.firstMatch(line);
    if (!match)
        throw WriteError(WriteError::Kind::rowIsNotATask, bikeRowID);
    // The match starts at the bracket, so the box character is one further: in "- [ ] buy" the
    // match is at 2 and index 3 changes. One character replaces another, so the ranges and the
    // number of lines stay the same and the ids still fit.
    line[match->range().location + 1] = *box;
    QString markdown = found.loaded.markdown;
    markdown.replace(paragraph.range.location, paragraph.range.length, line);
    return serialize(markdown, found.lineIDs(), found.loaded.roundTrip);
}

QByteArray QHBikeDocument::settingRowAttribute(
    const QString &name, const std::optional<QString> &value, const QString &bikeRowID, const QByteArray &data)
{
    // These names are refused for any row, so this is settled before the file is read. data-status
    // has to wait until the row is found, as only a task refuses it.
    if (name.isEmpty() || name == u"id" || name == u"data-type" || name == u"data-done")
        throw WriteError(WriteError::Kind::attributeNotWritable, name);
    RowInOutline found = findRow(bikeRowID, data);
    const Paragraph &paragraph = found.paragraphs[found.row];
    const bool isTask = taskStatusWord(paragraph.type).has_value();
    if (isTask && name == u"data-status")
        throw WriteError(WriteError::Kind::attributeNotWritable, name);
    found.loaded.roundTrip.setExtraAttribute(name, value, paragraph.id, isTask);
    // The Markdown is unchanged, so it splits into the same lines and each id returns to its
    // paragraph, with the new attribute bound to it.
    return serialize(found.loaded.markdown, found.lineIDs(), found.loaded.roundTrip);
}

QByteArray QHBikeDocument::newEmptyDocumentData()
{
    // The list and its single empty row each get an id. Both are put into the XML as they are, so
    // the alphabet must not contain a character that needs escaping in an attribute.
    const QString root = mintRowID();
    const QString row = mintRowID();
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                                        "<head><meta charset=\"utf-8\"/></head>\n<body>\n<ul id=\"")
        + root + QStringLiteral("\">\n<li id=\"") + row + QStringLiteral("\"><p></p></li>\n</ul>\n</body>\n</html>");
    return text.toUtf8();
}

bool QHBikeDocument::isUntitledPlaceholder(const QString &filename)
{
    return QHBikeContainers::isUntitledPlaceholder(filename);
}
