/*
 * Checks the notes widget from the outside: a snapshot of notes goes into a NotesEntryView, and
 * the tests then look at its hit targets, at the texts it draws on a recording paint device, and
 * at the links that simulated clicks open. The link tells the hits apart: note rows have the host
 * "open", the pencil has the new-note link. Entry and clock share one fixed moment, except in the
 * placeholder test, which sets no clock. A QHOpenedLinks must exist before the first click, as it
 * catches links only while it lives.
 */
#include "QHWidgetTestViews.h"

#include "WidgetExtension/NotesEntryView.h"
#include "WidgetExtension/QHSectionHeader.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 30), Qt::LocalTime);

QuillhiveEntry entryWith(const QList<WidgetNote> &notes)
{
    QHWidgetData data = QHWidgetData::empty();
    data.recentNotes = notes;
    return { kNow, data };
}

std::unique_ptr<NotesEntryView> viewOf(QHWidgetFamily family, const QList<WidgetNote> &notes)
{
    auto view = std::make_unique<NotesEntryView>(family);
    // The clock is set first, so that anything the view works out when it gets the entry already
    // uses the fixed time.
    view->setClock([] { return kNow; });
    view->setEntry(entryWith(notes));
    return view;
}

QList<QHWidgetHit> noteRows(NotesEntryView &view)
{
    QList<QHWidgetHit> rows;
    for (const QHWidgetHit &hit : view.hitTargets()) {
        if (hit.link.host() == QLatin1String("open"))
            rows.append(hit);
    }
    return rows;
}

bool hasNewNoteLink(NotesEntryView &view)
{
    for (const QHWidgetHit &hit : view.hitTargets()) {
        if (hit.link == QHSectionHeader::newNoteLink())
            return true;
    }
    return false;
}

} // namespace

TEST(NotesWidget, ShowsAsManyRowsAsTheFamilyHasRoomForInTheSnapshotsOrder)
{
    const struct {
        QHWidgetFamily family;
        int ofTen;
    } cases[] = {
        { QHWidgetFamily::small, 3 },
        { QHWidgetFamily::medium, 4 },
        { QHWidgetFamily::large, 7 },
        { QHWidgetFamily::extraLargePortrait, 10 },
    };
    // Note i is dated i minutes before kNow. After the swap Note 2 (10:28) stands before Note 1
    // (10:29), so a view that sorted by date would fail the link comparison below.
    QList<WidgetNote> ten = numberedNotes(10, kNow);
    // The snapshot's order holds even when the dates say otherwise.
    std::swap(ten[0], ten[1]);
    for (const auto &c : cases) {
        const std::unique_ptr<NotesEntryView> view = viewOf(c.family, ten);
        const QList<QHWidgetHit> rows = noteRows(*view);
        ASSERT_EQ(rows.size(), c.ofTen) << QHWidgetFamilies::name(c.family).toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].link, widgetNoteLink(ten[i]));
            if (i > 0) {
                // QRect::bottom() is top + height - 1, the last pixel line inside the row above,
                // so rows run downwards and share at most that line.
                EXPECT_GE(rows[i].rect.top(), rows[i - 1].rect.bottom());
            }
        }
        const QStringList drawn = drawnBy(*view).strings();
        EXPECT_EQ(drawn.indexOf(QStringLiteral("Note 2")) < drawn.indexOf(QStringLiteral("Note 1")), true);
        // The first note beyond the room must be left out: for small that is Note 4. Whole texts
        // are compared, so Note 10 is not taken for Note 1.
        EXPECT_EQ(drawn.contains(QStringLiteral("Note %1").arg(c.ofTen + 1)), false);

        const std::unique_ptr<NotesEntryView> two = viewOf(c.family, numberedNotes(2, kNow));
        EXPECT_EQ(noteRows(*two).size(), 2) << QHWidgetFamilies::name(c.family).toStdString();
    }
}

TEST(NotesWidget, SmallShowsNoSubtitleAndNoPencil)
{
    const QList<WidgetNote> notes = numberedNotes(3, kNow);
    const std::unique_ptr<NotesEntryView> small = viewOf(QHWidgetFamily::small, notes);
    const std::unique_ptr<NotesEntryView> medium = viewOf(QHWidgetFamily::medium, notes);
    EXPECT_FALSE(hasNewNoteLink(*small));
    EXPECT_TRUE(hasNewNoteLink(*medium));
    // The header's hit comes before those of the rows, which the click on the pencil in a later
    // test relies on too.
    EXPECT_EQ(medium->hitTargets().first().help, QStringLiteral("New note"));
    EXPECT_FALSE(drawnBy(*small).strings().contains(QStringLiteral("Subtitle 1")));
    EXPECT_TRUE(drawnBy(*medium).strings().contains(QStringLiteral("Subtitle 1")));
    EXPECT_LT(noteRows(*small).first().rect.height(), noteRows(*medium).first().rect.height());

    // A note without a subtitle has only its first line, in every family.
    QList<WidgetNote> bare = notes;
    bare[0].subtitle.clear();
    // Medium then falls back to the height of a small row: the second line takes up room only if
    // there is a subtitle.
    const std::unique_ptr<NotesEntryView> plain = viewOf(QHWidgetFamily::medium, bare);
    EXPECT_EQ(noteRows(*plain).first().rect.height(), noteRows(*small).first().rect.height());
}

TEST(NotesWidget, EachRowShowsItsTitleAndHowLongAgoItChanged)
{
    QList<WidgetNote> notes = numberedNotes(1, kNow);
    notes[0].modifiedDate = kNow.addSecs(-2 * 3600);
    const std::unique_ptr<NotesEntryView> view = viewOf(QHWidgetFamily::medium, notes);
    const QHDrawnTexts drawn = drawnBy(*view);
    const std::optional<QHDrawnText> title = drawn.find(QStringLiteral("Note 1"));
    const std::optional<QHDrawnText> when = drawn.find(QStringLiteral("2 hr. ago"));
    ASSERT_TRUE(title && when) << drawn.strings().join(u'|').toStdString();
    // One baseline, the time at the trailing end.
    EXPECT_NEAR(title->at.y(), when->at.y(), 1.0);
    EXPECT_GT(when->at.x(), view->width() / 2);
    EXPECT_EQ(drawn.find(QStringLiteral("Recent Notes"))->colour, view->palette().color(QPalette::WindowText));
}

TEST(NotesWidget, AnEmptyListSaysSoAndEveryClickButThePencilOpensQuillhive)
{
    const std::unique_ptr<NotesEntryView> view = viewOf(QHWidgetFamily::medium, {});
    EXPECT_TRUE(drawnBy(*view).strings().contains(QStringLiteral("No recent notes")));
    view->show();
    QHOpenedLinks opened;
    // No row lies in the middle of an empty list, so this click gives the plain link without an
    // id.
    clickAt(*view, { view->width() / 2, view->height() / 2 });
    const QRect pencil = view->hitTargets().first().rect;
    clickAt(*view, pencil.center());
    EXPECT_EQ(opened.links, (QList<QUrl> { QUrl(QStringLiteral("quillhive://open")), QHSectionHeader::newNoteLink() }));
}

TEST(NotesWidget, AClickOnARowOpensItsNote)
{
    const QList<WidgetNote> notes = numberedNotes(3, kNow);
    const std::unique_ptr<NotesEntryView> view = viewOf(QHWidgetFamily::large, notes);
    view->show();
    const QList<QHWidgetHit> rows = noteRows(*view);
    QHOpenedLinks opened;
    // Anywhere on the row: the title's start and the empty space between title and time.
    clickAt(*view, rows[1].rect.topLeft() + QPoint(2, 2));
    clickAt(*view, QPoint(rows[2].rect.center().x(), rows[2].rect.top() + 3));
    EXPECT_EQ(opened.links, (QList<QUrl> { widgetNoteLink(notes[1]), widgetNoteLink(notes[2]) }));
    // QUuid writes lower-case digits, while the links carry the identifier in upper case and
    // without braces.
    EXPECT_EQ(opened.links.first().toString(),
        QStringLiteral("quillhive://open?id=") + notes[1].id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(NotesWidget, ThePlaceholderShowsTheSampleNotes)
{
    for (const QHWidgetFamily family : { QHWidgetFamily::small, QHWidgetFamily::large }) {
        NotesEntryView view(family);
        view.setEntry(QuillhiveTimelineProvider::placeholder());
        const QStringList drawn = drawnBy(view).strings();
        // In the small family the titles are cut to leave room for the time.
        for (const char *title : { "Meeting Notes", "Project Roadmap", "Weekly Review" }) {
            const QString full = QString::fromLatin1(title);
            EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                [&](const QString &text) {
                    // A cut title such as "Meeting No…" counts: without its last character it must
                    // begin the full title. A lone "…" would leave an empty text, which begins
                    // every title, so at least three characters must stand before the ellipsis.
                    return text == full
                        || (text.endsWith(QChar(0x2026)) && full.startsWith(text.chopped(1)) && text.size() > 3);
                }))
                << title << ": " << drawn.join(u'|').toStdString();
        }
        EXPECT_EQ(drawn.contains(QStringLiteral("Action items from team sync and retrospective notes")),
            family != QHWidgetFamily::small);
        EXPECT_TRUE(drawn.contains(QStringLiteral("2 hr. ago")));
    }
}
