#pragma once
// Bike outlines read into outliner Markdown in one streaming pass: headings as "#" lines, tasks
// as task lines with their fields, list rows as list lines, code and quote rows as fences and
// quote lines, other rows as tab-indented lines. Beside the Markdown, line by line, what it cannot
// show: row ids, row types, other attributes and picture modes, with the root list's id and
// attributes and the done timestamps of task rows.

#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace QHBikeImporter {

using Attributes = QList<std::pair<QString, QString>>;

struct BikeImportResult {
    // The first heading's text as its Markdown line writes it.
    std::optional<QString> title;
    // The lines joined with line feeds, none after the last.
    QString body;
    std::optional<QString> rootID;
    // Every attribute of the root list but "id" and "data-qh-note-id", sorted by name.
    Attributes rootExtraAttributes;
    // By line index; an entry only for a line that has something.
    QHash<qsizetype, QString> rowIDs;
    // Row id to its "data-done", for done task rows.
    QHash<QString, QString> doneTimestamps;
    QHash<qsizetype, QString> rowTypes;
    QHash<qsizetype, Attributes> rowExtraAttributes;
    // Picture source to its mode.
    QHash<qsizetype, QMap<QString, QString>> rowAttachmentModes;
    // The ids this import made up for rows that had none.
    QSet<QString> mintedRowIDs;
};

class BikeImportError : public QHError {
public:
    enum class Kind { invalidXML, noRootList };
    BikeImportError(Kind kind, QString underlying = {})
        : m_kind(kind)
        , m_underlying(std::move(underlying))
    {
    }
    Kind kind() const { return m_kind; }
    QString errorDescription() const override;

private:
    Kind m_kind;
    QString m_underlying;
};

struct Options {
    bool emitDoneDateInBody = true;
    bool blankLineBeforeHeadings = true;
    bool preserveEmptyRows = false;
    bool mintMissingRowIDs = false;
};

// For opening or rewriting an outline: empty rows kept, no done fields, no blank lines added.
BikeImportResult roundTripResult(const QByteArray &data, bool mintMissingRowIDs);
BikeImportResult importResult(const QByteArray &data, const Options &options);

// An outline made into an ordinary note.
struct PlainImport {
    std::optional<QString> title;
    QString body;
};
PlainImport markdownFromBike(const QByteArray &data);

} // namespace QHBikeImporter
