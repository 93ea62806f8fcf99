// The preview's rules without a page: which messages the page may send, where a link may take
// the page, task lines of a note's text and the rewriting of attachment links.

#include "Quillhive/Preview/QHNotePreviewWindowController.h"
#include "Quillhive/Preview/QHPreviewNavigationPolicy.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"
#include "Quillhive/Preview/QHPreviewScriptMessages.h"

#include <QJsonDocument>
#include <QVariant>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Text that does not parse gives a null document and so an invalid QVariant. A typo in one of the
// cases that must be dropped would therefore still be dropped, but for the wrong reason.
QVariant json(const char *text)
{
    return QJsonDocument::fromJson(text).toVariant();
}

} // namespace

TEST(QHPreviewScriptMessages, EveryFieldIsChecked)
{
    // The same well-formed id serves the accepted message and the refused ones with another action
    // or none, so there only the action can be the reason for the refusal.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_TRUE(QHPreviewScriptMessages::scrollReport(json(R"({"a": 2, "b": -1, "f": 0.5})")));
    // Both directions are valid answers, so they are compared by value. The malformed messages
    // further down are checked with EXPECT_FALSE instead.
    EXPECT_EQ(QHPreviewScriptMessages::swipe(json(R"({"toTheRight": true})")), true);
    EXPECT_EQ(QHPreviewScriptMessages::swipe(json(R"({"toTheRight": false})")), false);
    EXPECT_EQ(QHPreviewScriptMessages::cycledTask(QVariantMap { { "action", "cycleTask" }, { "taskId", id } }),
        QUuid::fromString(id));

    struct Case {
        const char *why;
        QVariant message;
    };
    // JSON has no way to write infinity, so this message is built as a map by hand.
    const QVariant infinite = QVariantMap { { "a", 1 }, { "b", 2 }, { "f", std::numeric_limits<double>::infinity() } };
    // Each object here breaks one rule of the accepted report above. There f may be 0.5 and a and
    // b may be 2 and -1, while b as 2.5 or a as the text "1" drops the whole message. The last two
    // show that anything but an object is dropped too.
    const QList<Case> droppedScrolls {
        { "f missing", json(R"({"a": 1, "b": 2})") },
        { "a text", json(R"({"a": "1", "b": 2, "f": 0})") },
        { "b fraction", json(R"({"a": 1, "b": 2.5, "f": 0})") },
        { "f infinite", infinite },
        { "an array", json("[1, 2, 0.5]") },
        { "a number", QVariant(3) },
    };
    for (const Case &c : droppedScrolls)
        EXPECT_FALSE(QHPreviewScriptMessages::scrollReport(c.message)) << c.why;
    // Only a real boolean counts: neither "yes" nor 1 is taken for true.
    for (const Case &c : QList<Case> { { "text", json(R"({"toTheRight": "yes"})") },
             { "number", json(R"({"toTheRight": 1})") }, { "missing", json("{}") } })
        EXPECT_FALSE(QHPreviewScriptMessages::swipe(c.message)) << c.why;
    for (const Case &c : QList<Case> {
             { "bad id", QVariantMap { { "action", "cycleTask" }, { "taskId", "not-a-uuid" } } },
             { "other action", QVariantMap { { "action", "delete" }, { "taskId", id } } },
             { "id a number", QVariantMap { { "action", "cycleTask" }, { "taskId", 5 } } },
             { "no action", QVariantMap { { "taskId", id } } },
             { "not an object", QVariant(id) },
         })
        EXPECT_FALSE(QHPreviewScriptMessages::cycledTask(c.message)) << c.why;
}

TEST(QHPreviewNavigationPolicy, LinksNeverCarryThePageAway)
{
    using D = QHPreviewNavigationPolicy::Decision;
    // The address of the page now shown, against which a clicked fragment link is compared.
    const QUrl page(QStringLiteral("quillhive-asset:///?page=3"));
    struct Case {
        const char *url;
        bool click;
        D expected;
    };
    // Without a click the address is let through, even a web address; the other rules apply to
    // clicks. A fragment is followed in place only on the page itself: ?page=3#heading matches the
    // page above and is allowed, while ?page=2#heading is treated like any other asset address. A
    // bare #heading is allowed as well, but about:other#heading is cancelled, so having a fragment
    // is not enough.
    const QList<Case> cases {
        { "quillhive-asset:///?page=4", false, D::allow },
        { "https://example.com/", false, D::allow },
        { "quillhive-blocked:image", true, D::showRemotePictureNotice },
        { "quillhive://open?id=0D4F7C0E-8E3B-4C55-9F7A-1D2B3C4D5E6F", true, D::openNoteLink },
        { "quillhive-asset:///folder%20name/pic.png", true, D::openAttachment },
        { "https://example.com/a", true, D::openInBrowser },
        { "HTTP://example.com/a", true, D::openInBrowser },
        { "mailto:someone@example.com", true, D::cancel },
        { "file:///etc/passwd", true, D::cancel },
        { "javascript:alert(1)", true, D::cancel },
        { "quillhive-asset:///?page=3#heading", true, D::allow },
        { "quillhive-asset:///?page=2#heading", true, D::openAttachment },
        { "#heading", true, D::allow },
        { "about:other#heading", true, D::cancel },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHPreviewNavigationPolicy::decide(QUrl(QString::fromUtf8(c.url)), c.click, page), c.expected)
            << c.url;
    // With no page address to compare with, a fragment on about:blank still counts as a jump
    // within the page.
    EXPECT_EQ(QHPreviewNavigationPolicy::decide(QUrl("about:blank#x"), true, QUrl()), D::allow);
    // The reference is the path without its leading slash and with %20 decoded, as a folder and
    // file name are written on disk.
    EXPECT_EQ(QHPreviewNavigationPolicy::attachmentReference(QUrl("quillhive-asset:///folder%20name/pic.png")),
        QStringLiteral("folder name/pic.png"));
}

TEST(QHPreviewPane, TaskStatusOfTheNthTaskLine)
{
    // The text has three boxes with an x, but the list below holds a single 2. The count has to
    // pass over the fenced line and the one without a space, since counting either would shift
    // each later entry.
    const QString markdown = QStringLiteral("- [ ] open\n"
                                            "```\n- [x] in a fence\n~~~\n"
                                            "\t- [X] capital, tab-indented\n"
                                            "-[x] no space, not a task\n"
                                            "  - [-] cancelled\n"
                                            "- [/] in progress\n");
    // The values follow the box: 0 for a space, 1 for a slash, 2 for an x and 3 for a dash. Index
    // 4 lies past the last task and gives no value.
    const QList<std::optional<int>> expected { 0, 2, 3, 1, std::nullopt };
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(QHPreviewPaneViewController::taskStatus(i, markdown), expected[i]) << i;
}

TEST(QHPreviewPane, AttachmentLinksAndNoteLinks)
{
    struct Case {
        QString html;
        QString expected;
    };
    // A relative link to a file gets the asset prefix, with or without the class, and keeps its
    // fragment. A link to an .md note, a web address, a bare fragment and a mailto link come back
    // unchanged.
    const QList<Case> cases {
        { R"(<a class="qh-attachment chip" href="Files/report.pdf">)",
            R"(<a class="qh-attachment chip" href="quillhive-asset:///Files/report.pdf">)" },
        { R"(<a href="report.pdf#page=2">r</a>)", R"(<a href="quillhive-asset:///report.pdf#page=2">r</a>)" },
        { R"(<a href="Other note.md">n</a>)", R"(<a href="Other note.md">n</a>)" },
        { R"(<a href="https://example.com/x.pdf">w</a><a href="#top">t</a><a href="mailto:a@b.c">m</a>)",
            R"(<a href="https://example.com/x.pdf">w</a><a href="#top">t</a><a href="mailto:a@b.c">m</a>)" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHPreviewPaneViewController::rewriteAttachmentLinks(c.html), c.expected) << c.html.toStdString();

    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(
        QHPreviewPaneViewController::noteID(QUrl("quillhive://open?id=" + id.toString(QUuid::WithoutBraces))), id);
    // An id is returned only for the quillhive scheme with an id that parses. A bad id, a link
    // with a title alone and the same query under https all give none.
    EXPECT_FALSE(QHPreviewPaneViewController::noteID(QUrl("quillhive://open?id=nope")));
    EXPECT_FALSE(QHPreviewPaneViewController::noteID(QUrl("quillhive://open?title=Groceries")));
    EXPECT_FALSE(QHPreviewPaneViewController::noteID(QUrl("https://open?id=" + id.toString(QUuid::WithoutBraces))));

    EXPECT_EQ(QHNotePreviewWindowController::titleFor(QString()), QStringLiteral("Untitled \u2014 Preview"));
    EXPECT_EQ(QHNotePreviewWindowController::titleFor(QStringLiteral("Plan")), QStringLiteral("Plan \u2014 Preview"));
}
