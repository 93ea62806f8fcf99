/*
 * Paints the header and then either a centred notice or one row per note, moving y down as it
 * goes. The family decides both the number of rows and whether subtitles appear. Each row also
 * adds a hit rectangle with the note's link, so what is painted and what can be clicked come from
 * the same measurements.
 */
#include "NotesEntryView.h"

#include "QHSectionHeader.h"
#include "QHWidgetStyle.h"

#include "QHPlatform/QHRelativeDateFormatter.h"

#include <QCoreApplication>
#include <QFontMetrics>

QString NotesWidget::displayName()
{
    return QCoreApplication::translate("NotesWidget", "Recent Notes");
}

QString NotesWidget::description()
{
    return QCoreApplication::translate("NotesWidget", "Your most recently modified notes.");
}

QList<QHWidgetFamily> NotesWidget::supportedFamilies()
{
    return { QHWidgetFamily::small, QHWidgetFamily::medium, QHWidgetFamily::large, QHWidgetFamily::extraLargePortrait };
}

NotesEntryView::NotesEntryView(QHWidgetFamily family, QWidget *parent)
    : QHWidgetView(QString::fromLatin1(NotesWidget::kind), family, parent)
{
}

// This number alone limits the painting loop, which does not compare y with the content's height;
// a change to row heights or spacing needs a look at these values too.
int NotesEntryView::rowBudget(QHWidgetFamily family)
{
    switch (family) {
    case QHWidgetFamily::small:
        return 3;
    case QHWidgetFamily::large:
        return 7;
    case QHWidgetFamily::extraLargePortrait:
        return 13;
    case QHWidgetFamily::medium:
    case QHWidgetFamily::extraLarge:
        break;
    }
    return 4;
}

QList<WidgetNote> NotesEntryView::shownNotes() const
{
    // mid stops at the end of the list, so fewer notes than the budget is fine.
    return entry().data.recentNotes.mid(0, rowBudget(family()));
}

void NotesEntryView::paintContent(QPainter &painter, const QRect &content, QList<QHWidgetHit> &hits)
{
    const QPalette colours = palette();
    const QHSectionHeader header { NotesWidget::displayName(), std::nullopt, showsSubtitles() };
    if (const std::optional<QRect> pencil = header.paint(painter, content, colours))
        hits.append({ *pencil, QHSectionHeader::newNoteLink(), QHSectionHeader::newNoteHelp() });
    int y = content.top() + QHSectionHeader::kHeight + 8;

    const QList<WidgetNote> notes = shownNotes();
    if (notes.isEmpty()) {
        // Between two flexible spaces: in the middle of what the header leaves.
        const QFont font = QHWidgetStyle::font(12);
        const int height = QHWidgetStyle::lineHeight(font);
        // With y at 40, a content bottom of 139 and a line height of 16, top is 40 + (140 - 40 -
        // 16) / 2 = 82.
        const int top = y + (content.bottom() + 1 - y - height) / 2;
        QHWidgetStyle::drawLine(painter, QRect(content.left(), top, content.width(), height), font,
            QHWidgetStyle::secondary(colours), QCoreApplication::translate("NotesWidget", "No recent notes"));
        return;
    }

    const QFont titleFont = QHWidgetStyle::font(13, QFont::DemiBold);
    const QFont smallFont = QHWidgetStyle::font(11);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(smallFont);
    // The first line sits on one baseline: the taller ascent above it, the deeper descent below.
    const int ascent = qMax(titleMetrics.ascent(), smallMetrics.ascent());
    // With ascents of 12 and 10 and descents of 3 and 2, the line is 15 high and both texts stand
    // on a baseline 12 below its top.
    const int firstLine = ascent + qMax(titleMetrics.descent(), smallMetrics.descent());
    const QDateTime now = this->now();
    for (const WidgetNote &note : notes) {
        y += 4;
        const int top = y;
        const QString when = QHRelativeDateFormatter::abbreviated(note.modifiedDate, now);
        const int whenWidth = QHWidgetStyle::width(smallFont, when);
        // The time gets its full width first and the title what remains after a 4 pixel gap, never
        // less than zero.
        const int titleRoom = qMax(0, content.width() - whenWidth - 4);
        const int baseline = y + ascent;
        QHWidgetStyle::drawLine(painter,
            QRect(content.left(), baseline - titleMetrics.ascent(), titleRoom, titleMetrics.height()), titleFont,
            QHWidgetStyle::primary(colours), note.title);
        // Set flush with the right edge; the width is capped so that a long time text cannot start
        // left of the content.
        QHWidgetStyle::drawLine(painter,
            QRect(content.right() + 1 - qMin(whenWidth, content.width()), baseline - smallMetrics.ascent(),
                qMin(whenWidth, content.width()), smallMetrics.height()),
            smallFont, QHWidgetStyle::secondary(colours), when);
        y += firstLine;
        if (showsSubtitles() && !note.subtitle.isEmpty()) {
            y += 2;
            QHWidgetStyle::drawLine(painter, QRect(content.left(), y, content.width(), smallMetrics.height()),
                smallFont, QHWidgetStyle::secondary(colours), note.subtitle);
            y += smallMetrics.height();
        }
        // Added last, when y has passed the subtitle if there is one. The rectangle leaves out the
        // 4 pixels above and below the row, so 8 pixels between two rows open nothing.
        hits.append({ QRect(content.left(), top, content.width(), y - top), widgetNoteLink(note) });
        y += 4;
    }
}
