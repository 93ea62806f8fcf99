// The link popover: what it starts with, the texts it hands over and how it closes.

#include "Quillhive/Widgets/QHLinkHelperPopover.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records the callbacks of a popover. One save appends two entries, the title and then the
// address, so a single save gives a list of length two.
struct Calls {
    QStringList saved;
    int removed = 0;
};

// Returns a popover that the caller must own. The tests hold it in a unique_ptr declared after the
// window, so it is destroyed first and leaves its parent's child list before the window deletes
// its children. The callbacks keep a reference to calls, which must outlive the popover.
QHLinkHelperPopover *open(QWidget &window, Calls &calls, const QString &title, const QString &url, bool existing)
{
    auto *popover = new QHLinkHelperPopover(
        title, url, existing,
        [&calls](const QString &t, const QString &u) { calls.saved << t << u; }, [&calls] { ++calls.removed; },
        &window);
    // Without this, closing could delete the object that the unique_ptr still owns and that the
    // tests still query.
    popover->setAttribute(Qt::WA_DeleteOnClose, false);
    popover->showRelativeTo(QRect(10, 10, 40, 16), &window, Qt::BottomEdge);
    return popover;
}

} // namespace

TEST(QHLinkHelperPopover, StartsFromTheSelectionOrTheExistingLink)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    Calls calls;
    std::unique_ptr<QHLinkHelperPopover> fresh(open(window, calls, QStringLiteral("selected"), QString(), false));
    EXPECT_EQ(fresh->heading()->text(), QStringLiteral("Add Link"));
    EXPECT_EQ(fresh->titleField()->text(), QStringLiteral("selected"));
    // A title that is already filled in sends the focus to the address; with an empty title, as in
    // the next case, it starts in the title field.
    EXPECT_EQ(fresh->initialFocusField(), fresh->urlField());
    EXPECT_FALSE(fresh->removeButton()->isEnabled());
    fresh->close();

    std::unique_ptr<QHLinkHelperPopover> empty(open(window, calls, QString(), QString(), false));
    EXPECT_EQ(empty->initialFocusField(), empty->titleField());
    empty->close();

    std::unique_ptr<QHLinkHelperPopover> existing(
        open(window, calls, QStringLiteral("Site"), QStringLiteral("https://example.org"), true));
    EXPECT_EQ(existing->heading()->text(), QStringLiteral("Edit Link"));
    ASSERT_TRUE(existing->removeButton()->isEnabled());
    existing->removeButton()->click();
    EXPECT_EQ(calls.removed, 1);
    EXPECT_FALSE(existing->isVisible());
    EXPECT_TRUE(calls.saved.isEmpty());
}

TEST(QHLinkHelperPopover, ReturnSavesTrimmedTextsEvenWithAnEmptyURL)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    Calls calls;
    std::unique_ptr<QHLinkHelperPopover> popover(open(window, calls, QString(), QString(), false));
    popover->titleField()->setText(QStringLiteral("  Title \n"));
    popover->urlField()->setText(QStringLiteral("  https://example.org  "));
    // Return in the address field saves and closes. Blanks and the line break around the texts are
    // dropped, so "  Title \n" arrives as "Title".
    QTest::keyClick(popover->urlField(), Qt::Key_Return);
    EXPECT_EQ(calls.saved, (QStringList { QStringLiteral("Title"), QStringLiteral("https://example.org") }));
    EXPECT_FALSE(popover->isVisible());

    // Cleared so that the next comparison sees one save only: "t" followed by an empty address.
    calls.saved.clear();
    std::unique_ptr<QHLinkHelperPopover> again(open(window, calls, QStringLiteral("t"), QString(), false));
    again->saveButton()->click();
    EXPECT_EQ(calls.saved, (QStringList { QStringLiteral("t"), QString() }));

    calls.saved.clear();
    std::unique_ptr<QHLinkHelperPopover> dismissed(open(window, calls, QStringLiteral("t"), QString(), false));
    // Closing by itself counts as neither saving nor removing, so both records must stay
    // untouched.
    dismissed->close();
    EXPECT_TRUE(calls.saved.isEmpty());
    EXPECT_EQ(calls.removed, 0);
}
