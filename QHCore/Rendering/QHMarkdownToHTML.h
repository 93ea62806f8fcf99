#pragma once
// Markdown to HTML for the preview and every export: the options that say what shared text keeps,
// the dialect's passes around cmark-gfm, and the allow-list pass that every body ends with, so
// that no HTML built here carries a note's script.

#include "QHCore/Lexer/Paragraph.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QHMarkdownToHTML {
public:
    // What happens to task lines in shared and exported text; stored by the settings as the raw
    // value under "sharingTaskMode".
    enum class TaskExportMode { keepAll = 0, stripMetadata = 1, stripLines = 2 };

    // Exactly 0 to 2; none for any other raw value.
    static std::optional<TaskExportMode> taskExportMode(long long rawValue)
    {
        if (rawValue < 0 || rawValue > 2)
            return std::nullopt;
        return static_cast<TaskExportMode>(rawValue);
    }

    struct SharingOptions {
        enum class AttachmentHandling { chip, strip, keepLinks };

        bool stripTags = false;
        bool flattenBacklinks = false;
        bool backlinkClickable = true;
        TaskExportMode taskMode = TaskExportMode::keepAll;
        bool stripComments = false;
        AttachmentHandling attachmentHandling = AttachmentHandling::strip;
        bool attachmentsMayBeAnyType = false;
        // Resolves a wiki-link target to a note id; callable from any thread.
        std::function<std::optional<QString>(const QString &)> backlinkResolver;

        // What the preview renders with: everything kept.
        static const SharingOptions &preview()
        {
            static const SharingOptions options;
            return options;
        }
        // Shared text: tags stripped, links flattened, task metadata stripped.
        static const SharingOptions &sharing()
        {
            static const SharingOptions options = [] {
                SharingOptions shared;
                shared.stripTags = true;
                shared.flattenBacklinks = true;
                shared.taskMode = TaskExportMode::stripMetadata;
                return shared;
            }();
            return options;
        }
    };

    // The address a web picture that was not loaded links to.
    static QString blockedImageURL() { return QStringLiteral("quillhive-blocked:image"); }

    // The HTML that goes inside a page's body. Never fails: a failure of the Markdown library
    // yields an error paragraph. With ids by line, `taskIDs` is ignored.
    static QString htmlBody(const QString &markdown, const SharingOptions &options, const QList<QUuid> &taskIDs = {},
        const QHash<int, QUuid> &taskIDsByLine = {}, bool interactiveCheckboxes = false, bool hardBreaks = true);

    // The body of a note text as the note format reads it: without its front-matter block when
    // the text opens with one that closes.
    static QString stripFrontMatter(const QString &text);

    // Structural passes on the Markdown.
    static QString normalizeIndentation(const QString &text);
    static QString separateBlocks(const QString &text);
    // "<script", "</style" and the other tags that would change the page become text.
    static QString escapeUnsafeTags(const QString &text);
    // cmark-gfm with raw HTML, the four GFM extensions and the tag filter; `allowListed` passes
    // every raw HTML piece and address of the parsed tree through the allow list, as note pages do.
    static QString renderCommonMark(const QString &markdown, bool hardBreaks, bool allowListed = false);

    // Task lines and inline syntax.
    static QString embedTaskIDs(const QString &text, const QHash<int, QUuid> &byLine);
    static QString renderLines(
        const QString &text, const SharingOptions &options, const QList<QUuid> &taskIDs, bool idsEmbeddedByLine);
    static QString renderInlineSyntax(const QString &line, const SharingOptions &options);
    static QString resolveWikiLinks(
        const QString &line, const std::function<std::optional<QString>(const QString &)> &resolver);
    static QString attachTaskIDs(const QString &html, bool interactive);
    static QHash<int, QUuid> taskIDsByLine(const QList<Paragraph> &paragraphs);
    static QSet<QString> wikiLinkTargets(const QString &markdown, const SharingOptions &options);

    // Admonitions and footnotes: whole HTML blocks written into the Markdown.
    static QString renderAdmonitions(const QString &text);
    static QString renderFootnotes(const QString &text);
    static QString renderEmphasis(const QString &line);

    // Pictures and attachments in the rendered HTML.
    static QString applySizeFragments(const QString &html);
    static QString applyCellImageSizes(const QString &html);
    static QString cleanImageAlts(const QString &html);
    static QString linkNonImageAttachments(const QString &html, bool anyType);
    static QString applyAttachmentHandling(const QString &html, SharingOptions::AttachmentHandling handling);
    static QString captionImages(const QString &html);
    // Web pictures become links to blockedImageURL(); for pages that must not load them.
    static QString blockWebImages(const QString &html);
    static std::optional<QString> localAttachmentPath(const QString &target);
    static std::optional<QString> knownAttachmentPath(const QString &target);
    static QString attachmentChip(const QString &href, const QString &name, bool card);
};
