#pragma once
// An outline edited as Markdown: its load into Markdown and the round-trip record of what the
// Markdown cannot carry (row ids, types, other attributes, picture modes, the root list, the
// head, done timestamps), the record's binding to the editor's paragraphs, and the writes that
// put the Markdown back into the outline with every row's identity kept.

#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Outlines/QHBikeImporter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <exception>

#include <functional>
#include <optional>

namespace QHBikeDocument {

using Attributes = QHBikeImporter::Attributes;
using Modes = QMap<QString, QString>;

// The 64 characters of the row ids we make.
inline const QString rowIdentifierAlphabet =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
// 21 characters of the alphabet from the system's random source; checked against nothing.
QString mintRowID();

struct BikeRoundTrip {
    struct AttributeRename {
        QUuid paragraphID;
        QString moved;
        std::optional<QString> targetBefore;
        QString targetAfter;
        friend bool operator==(const AttributeRename &, const AttributeRename &) = default;
    };
    // Takes the value moved and the value the target had; gives the value to keep.
    using Merge = std::function<QString(const QString &moved, const std::optional<QString> &target)>;

    std::optional<QString> rootID;
    Attributes rootExtraAttributes;
    QHash<qsizetype, QString> lineRowIDs;
    QHash<QUuid, QString> paraToRow;
    QHash<QString, QString> doneTimestamps;
    QHash<qsizetype, QString> lineRowTypes;
    QHash<QUuid, QString> paraToType;
    QHash<qsizetype, Attributes> lineExtraAttributes;
    QHash<QUuid, Attributes> paraToExtraAttributes;
    QHash<qsizetype, Modes> lineAttachmentModes;
    QHash<QUuid, Modes> paraToAttachmentModes;
    std::optional<QString> headInner;
    QSet<QString> unsavedRowIDs;
    std::optional<qsizetype> trailingBlankLineIndex;

    // The paragraph maps renewed from the line maps, by position.
    void bind(const QList<Paragraph> &paragraphs);
    void bindUnboundLine(qsizetype line, const QUuid &paragraph);
    std::optional<QString> rowID(const QUuid &paragraph) const;
    std::optional<QUuid> paragraphID(const QString &bikeRowID) const;
    // The same id on every call; a new one is listed as unsaved.
    QString ensureRowID(const QUuid &paragraph);
    bool isRowIDUnsaved(const QUuid &paragraph) const;
    std::optional<QString> doneTimestamp(const QUuid &paragraph) const;
    Attributes extraAttributes(const QUuid &paragraph) const;
    bool hasExtraAttributes(const QUuid &paragraph) const;
    std::optional<QString> extraAttributeValue(const QString &name, const QUuid &paragraph) const;
    void setExtraAttribute(const QString &name, const std::optional<QString> &value, const QUuid &paragraph, bool isTaskRow);
    QStringList knownExtraAttributeValues(const QString &name) const;
    Modes attachmentModes(const QUuid &paragraph) const;
    void setAttachmentMode(const std::optional<QString> &mode, const QString &source, const QUuid &paragraph);
    QList<AttributeRename> renamingExtraAttribute(const QString &from, const QString &to, const Merge &merge);
    int puttingBackExtraAttributeRename(const QList<AttributeRename> &renames, const QString &from, const QString &to);
    qsizetype lineRowIDCount() const { return lineRowIDs.size(); }
    qsizetype lineExtraAttributeCount() const { return lineExtraAttributes.size(); }
};

struct Loaded {
    QString markdown;
    BikeRoundTrip roundTrip;
};
// Throws QHBikeImporter::BikeImportError. For editing, rows without ids are given ids.
Loaded load(const QByteArray &data, bool forEditing);
// The text inside the head element as the bytes write it; none without one.
std::optional<QString> headInner(const QByteArray &data);

// One paragraph per line (a line feed, carriage return, CR LF, U+0085, U+2028 or U+2029 ends one),
// typed by how it begins; a text ending in a line feed gets a last empty paragraph.
QList<Paragraph> typedParagraphs(const QString &markdown);
bool isThematicBreak(const QString &text);

// The editor's save: its paragraph ids and line lengths (line break included) bind the lines to
// rows; lists that do not fit the text fall back to the ids alone, then to positions on a copy.
QByteArray serialize(const QString &markdown, const std::optional<QList<QUuid>> &lineIDs,
    const std::optional<QList<qint64>> &lineLengths, BikeRoundTrip &roundTrip);
QByteArray serialize(const QString &markdown, const std::optional<QList<QUuid>> &lineIDs, BikeRoundTrip &roundTrip);
// Bound by position on a copy: the record is left as it is.
QByteArray serialize(const QString &markdown, const BikeRoundTrip &roundTrip);
QByteArray serialize(const QList<Paragraph> &paragraphs, const BikeRoundTrip &roundTrip);
// The record is updated to describe what was written.
QByteArray serializeUpdating(const QList<Paragraph> &paragraphs, BikeRoundTrip &roundTrip);

// The status word of a task row's paragraph type ("todo", "started", "done", "canceled"); none for
// a type that is not a task.
std::optional<QString> taskStatusWord(ParagraphType type);

// Why a write of one row failed; the caller words the alert.
class BikeTaskWriteError : public std::exception {
public:
    enum class Kind { rowNotFound, rowIsNotATask, unknownStatus, attributeNotWritable, documentUnreadable };
    BikeTaskWriteError(Kind kind, QString payload = {})
        : kind(kind)
        , payload(std::move(payload))
    {
    }
    const char *what() const noexcept override { return "outline row write failed"; }
    Kind kind;
    // The row id, the status word or the attribute name; empty for documentUnreadable.
    QString payload;
    friend bool operator==(const BikeTaskWriteError &a, const BikeTaskWriteError &b)
    {
        return a.kind == b.kind && a.payload == b.payload;
    }
};

// One row found by its id changed in the outline's bytes, which come back whole and freshly
// written with every row's id kept; the bytes handed in are left alone. Throw BikeTaskWriteError.
QByteArray settingTaskStatus(const QString &status, const QString &bikeRowID, const QByteArray &data);
// No value removes the attribute. "id", "data-type", "data-done" and, on a task row, "data-status"
// are not written here.
QByteArray settingRowAttribute(
    const QString &name, const std::optional<QString> &value, const QString &bikeRowID, const QByteArray &data);

// An outline of one empty row.
QByteArray newEmptyDocumentData();
bool isUntitledPlaceholder(const QString &filename);

} // namespace QHBikeDocument
