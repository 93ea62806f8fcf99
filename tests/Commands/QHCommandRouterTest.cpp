// Commands travel from the focus widget up its parents, to the window, the supplemental targets
// and the application delegate; whoever answers first validates and runs them, and an item nobody
// answers is disabled, also when its shortcut is typed.

#include "Quillhive/Commands/QHCommandRouter.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Handler = QHCommandRouter::Handler;

// A window with a panel holding a field, each able to answer "copy:".
struct Window {
    // The widgets below are children of this member, so destroying it deletes them. It is declared
    // first and so goes last, after the delegate and the supplemental target.
    QWidget window;
    QWidget *panel = new QWidget(&window);
    QLineEdit *field = new QLineEdit(panel);
    QObject delegate;
    QObject supplemental;
    QStringList calls;

    // The delegate and the supplemental targets are set through static calls, outside this object,
    // so the destructor has to take both back.
    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        new QVBoxLayout(panel);
        panel->layout()->addWidget(field);
        QHCommandRouter::setApplicationDelegate(&delegate);
        // The lambda captures this object and ignores the widget it is given, so it offers the
        // same target for whichever window is asked about. The Window must stay where it was built
        // while the registration lasts.
        QHCommandRouter::addSupplementalTargets(
            &supplemental, [this](QWidget *) { return QList<QObject *> { &supplemental }; });
        window.show();
        // A widget gets the keyboard focus only in an active window, and the chain starts at the
        // focus widget, so nothing can be tested before this holds.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~Window()
    {
        // Both calls come before the two member objects are destroyed, which keeps the router from
        // holding pointers to them afterwards.
        QHCommandRouter::setApplicationDelegate(nullptr);
        QHCommandRouter::removeSupplementalTargets(&supplemental);
    }
    // The returned pair is what runs the command and what validates it. The enabled flag is copied
    // and so fixed at registration, while the run part writes to this object's calls and must be
    // unregistered before the object goes.
    Handler recorder(const QString &who, bool enabled = true)
    {
        return { [this, who](QAction *) { calls.append(who); }, [enabled](QAction *) { return enabled; } };
    }
};

} // namespace

TEST(QHCommandRouter, TheFirstResponderOfTheChainAnswers)
{
    Window w;
    const QString copy = QStringLiteral("copy:");
    w.field->setFocus();
    QApplication::processEvents();
    // The array runs from the far end of the chain to its start. With that order each new handler
    // has to win over those already registered: the window, third in line, is chosen although
    // delegate and supplemental answer too.
    const struct {
        QObject *answerer;
        const char *who;
    } chain[] = { { &w.delegate, "delegate" }, { &w.supplemental, "supplemental" }, { &w.window, "window" },
        { w.panel, "panel" }, { w.field, "field" } };
    // Each registration stands before the ones made earlier in the chain.
    for (const auto &step : chain) {
        SCOPED_TRACE(step.who);
        QHCommandRouter::registerHandler(step.answerer, copy, w.recorder(QString::fromLatin1(step.who)));
        // targetForAction tells who would answer without running anything; sendAction then runs
        // it, and the last recorded name shows that the same object did.
        EXPECT_EQ(QHCommandRouter::targetForAction(copy, &w.window), step.answerer);
        EXPECT_TRUE(QHCommandRouter::sendAction(copy, &w.window));
        EXPECT_EQ(w.calls.last(), QString::fromLatin1(step.who));
    }
    // Without the focus in the window the chain starts at the window.
    w.field->clearFocus();
    // The field and the panel are still registered, but they are no longer on the path, so the
    // window comes first, ahead of the supplemental target and the delegate.
    EXPECT_EQ(QHCommandRouter::targetForAction(copy, &w.window), &w.window);
    for (const auto &step : chain)
        QHCommandRouter::unregisterHandlers(step.answerer);
}

TEST(QHCommandRouter, NobodyAnsweringDisablesAndExplicitTargetsAreAskedAlone)
{
    Window w;
    QAction item;
    QHCommandRouter::setAction(&item, QStringLiteral("showTaskBoard:"));
    // validate both returns its verdict and writes it to the item, which the next check reads from
    // the action.
    EXPECT_FALSE(QHCommandRouter::validate(&item, &w.window));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QHCommandRouter::sendAction(&item, &w.window));

    // The window answers, but an item for the application delegate only asks the delegate.
    QHCommandRouter::registerHandler(&w.window, QStringLiteral("showTaskBoard:"), w.recorder(QStringLiteral("window")));
    QHCommandRouter::setTargetsApplicationDelegate(&item);
    // The delegate has no handler yet at this point, so the item stays refused although the window
    // could run the command.
    EXPECT_FALSE(QHCommandRouter::validate(&item, &w.window));
    QHCommandRouter::registerHandler(
        &w.delegate, QStringLiteral("showTaskBoard:"), w.recorder(QStringLiteral("delegate")));
    EXPECT_TRUE(QHCommandRouter::sendAction(&item, &w.window));
    // Exactly one entry: the window's handler did not run as well.
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("delegate") });

    // A destroyed answerer answers nothing any more.
    {
        // Nothing unregisters this widget by hand. Its deletion alone has to end its answers, or
        // the lookup below would return a dangling pointer.
        QWidget *gone = new QWidget(&w.window);
        QHCommandRouter::registerHandler(gone, QStringLiteral("zoom:"), w.recorder(QStringLiteral("gone")));
        gone->setFocus();
        delete gone;
    }
    EXPECT_EQ(QHCommandRouter::targetForAction(QStringLiteral("zoom:"), &w.window), nullptr);
    QHCommandRouter::unregisterHandlers(&w.window);
    QHCommandRouter::unregisterHandlers(&w.delegate);
}

TEST(QHCommandRouter, MenusValidateOnOpeningAndShortcutsValidateBeforeTheyRun)
{
    Window w;
    // The handler captures this flag by reference, so flipping it later changes the validator's
    // answer without a new registration.
    bool enabled = false;
    QHCommandRouter::registerHandler(&w.window, QStringLiteral("toggleZenMode:"),
        { [&w](QAction *) { w.calls.append(QStringLiteral("zen")); },
            [&enabled](QAction *item) {
                // A validator may also reshape the item it is asked about: here it sets the check
                // mark and the title along with its answer.
                item->setCheckable(true);
                item->setChecked(enabled);
                item->setText(enabled ? QStringLiteral("Leave Zen Mode") : QStringLiteral("Zen Mode"));
                return enabled;
            } });
    QMenu menu(QStringLiteral("Focus"), &w.window);
    QAction *item = QHCommandRouter::makeItem(QStringLiteral("Zen Mode"), QStringLiteral("toggleZenMode:"), &menu);
    QAction *nobody = QHCommandRouter::makeItem(QStringLiteral("Nobody"), QStringLiteral("nobodyAnswers:"), &menu);
    item->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    menu.addAction(item);
    menu.addAction(nobody);
    // A shortcut works through the widgets its action is added to. This menu hangs in no menu bar,
    // so the window has to hold the action itself.
    w.window.addAction(item);
    QHCommandRouter::attachMenu(&menu, &w.window);

    // The signals are emitted by hand, which runs the validation of an opening menu without
    // showing a popup.
    emit menu.aboutToShow();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(nobody->isEnabled());
    emit menu.aboutToHide();
    // Closed, the shortcut is live but the command still refuses while its answerer says so.
    EXPECT_TRUE(item->isEnabled());
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // Qt does not trigger a disabled action from its shortcut. Had the item stayed disabled after
    // the menu closed, the key press would never reach the router and could not be validated anew.
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_TRUE(item->isEnabled());

    enabled = true;
    // No menu was opened since the flag changed, so the command runs only because the key press
    // itself asks the validator.
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("zen") });
    emit menu.aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(item->text(), QStringLiteral("Leave Zen Mode"));
    emit menu.aboutToHide();
    QHCommandRouter::unregisterHandlers(&w.window);
}

TEST(QHCommandRouter, ClassHandlersServeEverySubclassObjectWithItself)
{
    Window w;
    QList<QObject *> seen;
    // The empty second part means no validator, and sendAction still succeeds. The handler
    // receives the object that answers, since one registration serves many line edits.
    QHCommandRouter::registerClassHandlers(QLineEdit::staticMetaObject,
        { { QStringLiteral("paste:"), { [&seen](QObject *object, QAction *) { seen.append(object); }, {} } } });
    auto *other = new QLineEdit(w.panel);
    // A child added to a window that is already visible stays hidden until shown, and a hidden
    // widget does not take the focus.
    other->show();
    other->setFocus();
    EXPECT_TRUE(QHCommandRouter::sendAction(QStringLiteral("paste:"), &w.window));
    w.field->setFocus();
    EXPECT_TRUE(QHCommandRouter::sendAction(QStringLiteral("paste:"), &w.window));
    EXPECT_EQ(seen, (QList<QObject *> { other, w.field }));
    // A plain widget of another class does not answer.
    w.panel->setFocusPolicy(Qt::StrongFocus);
    // Two line edits sit inside this panel, but the chain climbs from the focus widget to its
    // parents and does not look down into children.
    w.panel->setFocus();
    EXPECT_FALSE(QHCommandRouter::sendAction(QStringLiteral("paste:"), &w.window));
}
