// The registry of the windows bound to the active collection, with real widgets offscreen.

#include "Quillhive/Widgets/QHCollectionWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using Kind = QHCollectionWindows::Kind;

TEST(QHCollectionWindows, ClosesOneKindAtATimeAndHiddenPanelsStay)
{
    QStringList closed;
    // Builds a registered window without a parent that deletes itself on close and logs its name
    // when destroyed. The returned QPointer turns null at that moment, so the checks below can
    // tell a closed window from a deleted one.
    auto window = [&closed](const QString &name, Kind kind, bool visible) {
        auto *widget = new QWidget;
        widget->setAttribute(Qt::WA_DeleteOnClose);
        widget->setObjectName(name);
        QObject::connect(widget, &QObject::destroyed, [&closed, name] { closed.append(name); });
        if (visible)
            widget->show();
        QHCollectionWindows::add(widget, kind);
        return QPointer<QWidget>(widget);
    };
    const QPointer<QWidget> board = window(QStringLiteral("board"), Kind::taskBoard, true);
    const QPointer<QWidget> sketch = window(QStringLiteral("sketch"), Kind::whiteboard, false);
    const QPointer<QWidget> shown = window(QStringLiteral("shown panel"), Kind::panel, true);
    const QPointer<QWidget> hidden = window(QStringLiteral("hidden panel"), Kind::panel, false);
    // A closer of its own: the database window saves before it goes.
    bool saved = false;
    auto *database = new QWidget;
    database->setAttribute(Qt::WA_DeleteOnClose);
    QHCollectionWindows::add(database, Kind::database, [&saved](QWidget *w) {
        saved = true;
        w->close();
    });

    QHCollectionWindows::closeAll(Kind::panel);
    // Closing a WA_DeleteOnClose widget only posts its deletion, and no event loop runs here, so
    // the deferred deletes are delivered by hand before the log is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, QStringList { QStringLiteral("shown panel") });
    EXPECT_EQ(QHCollectionWindows::windows(Kind::panel), QList<QWidget *> { hidden.data() });
    EXPECT_EQ(QHCollectionWindows::windows(Kind::taskBoard), QList<QWidget *> { board.data() });

    QHCollectionWindows::closeAll(Kind::database);
    EXPECT_TRUE(saved);
    // The sketch was never shown and still has to go: staying open while hidden is checked for
    // panels only.
    for (const Kind kind : { Kind::taskBoard, Kind::whiteboard })
        QHCollectionWindows::closeAll(kind);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(board);
    EXPECT_FALSE(sketch);
    EXPECT_TRUE(QHCollectionWindows::windows(Kind::database).isEmpty());
    // The hidden panel was skipped by closeAll and has no parent, so the test deletes it.
    // Destruction without a close must also take it off the registry.
    delete hidden.data();
    EXPECT_TRUE(QHCollectionWindows::windows(Kind::panel).isEmpty());
}

TEST(QHCollectionWindows, AWindowThatClosesOthersWhileClosingDoesNotDisturbTheLoop)
{
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    int closes = 0;
    QWidget *other = second.get();
    // This closer unregisters the other window and leaves its own widget open, which changes the
    // registry in the middle of closeAll.
    QHCollectionWindows::add(first.get(), Kind::editorOnly, [&closes, other](QWidget *) {
        ++closes;
        QHCollectionWindows::remove(other);
    });
    QHCollectionWindows::add(second.get(), Kind::editorOnly, [&closes](QWidget *) { ++closes; });
    QHCollectionWindows::closeAll(Kind::editorOnly);
    // Both were in the copy taken before the loop.
    EXPECT_EQ(closes, 2);
    // The first window stays listed because its closer neither closed nor removed it: closeAll
    // itself does not unregister what it visits.
    EXPECT_EQ(QHCollectionWindows::windows(Kind::editorOnly), QList<QWidget *> { first.get() });
    first.reset();
    EXPECT_TRUE(QHCollectionWindows::windows(Kind::editorOnly).isEmpty());
}
