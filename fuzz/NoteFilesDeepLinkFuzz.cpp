// Links handed to the application by other programs: reading one never stops the program, a note
// or task it names reads back from the link the builder writes for it, and a text search asked
// for by a link is only ever matched as plain text, whatever pattern syntax it holds.
// Input: the link on the first line, the note text the search runs over after it.

#include "QHCore/NoteFiles/NotePresentation.h"
#include "QHCore/NoteFiles/QHDeepLink.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "deep link fuzz: %s\n", what);
        std::abort();
    }
}

void readLink(const QUrl &url)
{
    const std::optional<QHDeepLinkTarget> target = QHDeepLinkTarget::fromUrl(url);
    if (!target) {
        const QString host = url.host().toLower();
        require(url.scheme().toLower() != u"quillhive" || (host != u"open" && host != u"task"),
            "a link to a note or task was not taken");
        return;
    }
    require(url.scheme().compare(u"quillhive", Qt::CaseInsensitive) == 0, "a link of another scheme was taken");
    switch (target->kind) {
    case QHDeepLinkTarget::Kind::note:
        require(QHDeepLinkTarget::fromUrl(QUrl(QHDeepLinkBuilder::note(target->id))) == target,
            "a note link does not read back");
        break;
    case QHDeepLinkTarget::Kind::task: {
        const std::optional<QString> link = QHDeepLinkBuilder::task(target->id, target->noteID, std::nullopt);
        require(link.has_value(), "no link for a task that was read");
        require(QHDeepLinkTarget::fromUrl(QUrl(*link)) == target, "a task link does not read back");
        break;
    }
    case QHDeepLinkTarget::Kind::title:
        require(!target->title.isEmpty(), "an empty title was taken");
        break;
    case QHDeepLinkTarget::Kind::unreadable:
        break;
    }
}

void searchFromLink(const QString &search, const QString &note)
{
    QHAnchorContext context;
    context.textLength = note.size();
    context.fullText = note;
    const qsizetype literal = search.isEmpty() ? -1 : note.indexOf(search, 0, Qt::CaseInsensitive);
    const auto matchesLiteral = [literal](const std::optional<qsizetype> &anchor) {
        return anchor ? *anchor == literal : literal < 0;
    };

    const NotePresentation fromLink = NotePresentation::textMatchFromLink(search);
    require(fromLink.wantsFindBar(), "a link search does not use the find bar");
    require(matchesLiteral(fromLink.estimatedAnchor(context)), "a link search did not match as plain text");
    // Even a request that says "pattern" stays plain text when a link brought it.
    const NotePresentation marked(NotePresentation::TextMatch { search, true, true });
    require(matchesLiteral(marked.estimatedAnchor(context)), "a link search was compiled as a pattern");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = text.indexOf(u'\n');
    const QString link = newline < 0 ? text : text.left(newline);
    const QString note = newline < 0 ? QString() : text.mid(newline + 1);

    readLink(QUrl(link));
    readLink(QUrl(link, QUrl::StrictMode));
    readLink(QUrl::fromUserInput(link));

    if (const auto target = QHDeepLinkTarget::fromUrl(QUrl(link));
        target && target->kind == QHDeepLinkTarget::Kind::title)
        searchFromLink(target->title, note);
    searchFromLink(link, note);
    return 0;
}
