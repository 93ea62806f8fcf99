#pragma once
// Where an opened note should land in the editor (NotePresentation), the saved cursor and scroll
// position (QHEditorPosition), the editor's lookups a request is placed with (QHAnchorContext),
// and the carrying of offsets across a reload of a changed text (QHOffsetMapping). Offsets and
// lengths are UTF-16 code units.

#include "QHPlatform/QHRange.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

struct QHEditorPosition {
    qsizetype cursorLocation = 0;
    qsizetype cursorLength = 0;
    double scrollX = 0;
    double scrollY = 0;
    bool isEditMode = false;

    friend bool operator==(const QHEditorPosition &, const QHEditorPosition &) = default;
};

struct QHAnchorContext {
    template <typename Key> using Lookup = std::function<std::optional<qsizetype>(const Key &)>;

    qsizetype textLength = 0;
    std::optional<QString> fullText;
    std::optional<qsizetype> frontMatterCursorIndex;
    bool restoreGateEnabled = false;
    Lookup<QUuid> offsetForTaskID;
    Lookup<QUuid> offsetForParagraphID;
    Lookup<QString> offsetForParagraphText;
    Lookup<qsizetype> offsetForParagraphIndex;
    Lookup<QString> offsetForBikeRowID;
    Lookup<QString> offsetForHeading;
};

class NotePresentation {
public:
    struct RestoreLastPosition {
        std::optional<QHEditorPosition> position;
    };
    struct Task {
        QUuid id;
        std::optional<qsizetype> fallbackParagraphIndex;
    };
    struct BikeRow {
        QString id;
        std::optional<QString> textHint;
    };
    struct Paragraph {
        std::optional<QUuid> id;
        std::optional<QString> textHint;
        std::optional<qsizetype> fallbackIndex;
    };
    struct TextMatch {
        QString text;
        bool isRegex = false;
        // Set for a search that came in with a link from another program: its text is never
        // compiled as a pattern, so an outside link cannot hand the regex engine a pattern.
        bool isFromLink = false;

        bool usesPattern() const { return isRegex && !isFromLink; }
    };
    // The heading a link to it names, by its words ("[[Plan#Goals]]" lands on "## Goals").
    struct Heading {
        QString text;
    };
    struct Cursor {
        qsizetype at = 0;
    };
    struct Preserve {
        QHEditorPosition position;
    };
    struct Top { };

    using Case = std::variant<RestoreLastPosition, Task, BikeRow, Paragraph, TextMatch, Heading, Cursor, Preserve, Top>;

    NotePresentation(Case value)
        : m_case(std::move(value))
    {
    }

    static NotePresentation restoreLastPosition(std::optional<QHEditorPosition> position = std::nullopt)
    {
        return Case { RestoreLastPosition { position } };
    }
    static NotePresentation task(const QUuid &id, std::optional<qsizetype> fallbackParagraphIndex = std::nullopt)
    {
        return Case { Task { id, fallbackParagraphIndex } };
    }
    static NotePresentation bikeRow(const QString &id, std::optional<QString> textHint = std::nullopt)
    {
        return Case { BikeRow { id, std::move(textHint) } };
    }
    static NotePresentation paragraph(std::optional<QUuid> id, std::optional<QString> textHint = std::nullopt,
        std::optional<qsizetype> fallbackIndex = std::nullopt)
    {
        return Case { Paragraph { id, std::move(textHint), fallbackIndex } };
    }
    static NotePresentation textMatch(const QString &text, bool isRegex)
    {
        return Case { TextMatch { text, isRegex, false } };
    }
    // A search asked for by a link from outside: always plain text.
    static NotePresentation textMatchFromLink(const QString &text) { return Case { TextMatch { text, false, true } }; }
    static NotePresentation heading(const QString &text) { return Case { Heading { text } }; }
    static NotePresentation cursor(qsizetype at) { return Case { Cursor { at } }; }
    static NotePresentation preserve(const QHEditorPosition &position) { return Case { Preserve { position } }; }
    static NotePresentation top() { return Case { Top {} }; }

    const Case &value() const { return m_case; }

    // task, bikeRow, paragraph, textMatch and heading.
    bool isJump() const;
    // A plain-text search, which the editor shows in its find bar.
    bool wantsFindBar() const;
    // Only explicit targets survive attaching the same note to the editor again.
    std::optional<NotePresentation> normalizedForReattach() const;
    // The offset to land on, clamped to [0, textLength]; none when the request cannot be placed.
    std::optional<qsizetype> estimatedAnchor(const QHAnchorContext &context) const;

private:
    Case m_case;
};

namespace QHOffsetMapping {
qsizetype map(qsizetype offset, const QString &from, const QString &to);
qsizetype map(qsizetype offset, QStringView from, QStringView to);
QHRange map(QHRange range, const QString &from, const QString &to);
} // namespace QHOffsetMapping
