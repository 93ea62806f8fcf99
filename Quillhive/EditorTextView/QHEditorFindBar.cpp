/*
 * Searches the text view's current string and keeps no list of matches between calls. The view's
 * selection is the only search position: each find starts from it and moves it, and a single
 * replacement acts on it. Edits go through the view's guardedReplace, which can refuse, so results
 * are checked before the caret moves or a count rises.
 */
#include "QHEditorFindBar.h"

#include "QHEditorTextView.h"

#include "QHPlatform/QHUndoManager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The bar is a child of the view, which therefore deletes it, and the reference m_view stays valid
// for the bar's life.
QHEditorFindBar::QHEditorFindBar(QHEditorTextView &view)
    : QFrame(&view)
    , m_view(view)
    , m_find(new QLineEdit(this))
    , m_replace(new QLineEdit(this))
    , m_status(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_find->setPlaceholderText(tr("Find"));
    m_replace->setPlaceholderText(tr("Replace"));
    auto *previous = new QPushButton(tr("Previous"), this);
    auto *next = new QPushButton(tr("Next"), this);
    auto *replaceOne = new QPushButton(tr("Replace"), this);
    auto *replaceEvery = new QPushButton(tr("Replace All"), this);
    auto *done = new QPushButton(tr("Done"), this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    for (QWidget *widget : std::initializer_list<QWidget *> {
             m_find, previous, next, m_replace, replaceOne, replaceEvery, m_status, done })
        row->addWidget(widget);
    // clicked carries a checked flag; the lambdas drop it so that it can't arrive as findNext's
    // backwards argument.
    connect(m_find, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(m_replace, &QLineEdit::returnPressed, this, &QHEditorFindBar::replace);
    connect(replaceOne, &QPushButton::clicked, this, &QHEditorFindBar::replace);
    connect(replaceEvery, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(done, &QPushButton::clicked, this, [this] {
        hide();
        m_view.setFocus();
    });
}

// Measures the view only when called, so it must be called again after the view's width changes.
void QHEditorFindBar::place()
{
    const int width = m_view.width();
    setGeometry(0, 0, width, sizeHint().height());
}

void QHEditorFindBar::showBar()
{
    place();
    show();
    raise();
    m_find->setFocus();
    m_find->selectAll();
}

// Closing also hands the focus back to the text, as the Done button does.
void QHEditorFindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        m_view.setFocus();
        return;
    }
    QFrame::keyPressEvent(event);
}

// In "cat Cat" with the first word selected, searching for "cat" forwards starts at 3 and finds 4;
// the next search starts at 7, finds nothing and wraps to 0. An empty needle or text returns early
// and leaves selection and status alone.
std::optional<QHRange> QHEditorFindBar::findNext(bool backwards)
{
    const QString needle = m_find->text();
    const QString text = m_view.string();
    if (needle.isEmpty() || text.isEmpty())
        return std::nullopt;
    const QHRange selection = m_view.selectedRange();
    qsizetype found;
    if (backwards) {
        // At location 0 nothing lies before the selection, and passing -1 would mean the last
        // character to lastIndexOf, so the wrap below is left to handle it.
        found = selection.location > 0 ? text.lastIndexOf(needle, selection.location - 1, Qt::CaseInsensitive) : -1;
        if (found < 0)
            found = text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
    } else {
        found = text.indexOf(needle, selection.end(), Qt::CaseInsensitive);
        if (found < 0)
            found = text.indexOf(needle, 0, Qt::CaseInsensitive);
    }
    if (found < 0) {
        m_status->setText(tr("Not found"));
        return std::nullopt;
    }
    m_status->clear();
    const QHRange match { found, needle.size() };
    m_view.setSelectedRange(match);
    m_view.scrollRangeToVisible(match);
    return match;
}

// The length test keeps a bare caret from matching an empty find field.
bool QHEditorFindBar::selectionIsMatch() const
{
    const QHRange selection = m_view.selectedRange();
    return selection.length > 0
        && m_view.string().mid(selection.location, selection.length).compare(m_find->text(), Qt::CaseInsensitive) == 0;
}

// When the selection is not yet a match, this only finds one, so the user sees it before it is
// replaced.
void QHEditorFindBar::replace()
{
    if (m_find->text().isEmpty())
        return;
    if (selectionIsMatch()) {
        const QHRange selection = m_view.selectedRange();
        m_view.breakUndoCoalescing();
        // The caret goes behind the new text so that the following search skips it; replacing "a"
        // with "aa" would otherwise hit its own result.
        if (m_view.guardedReplace(selection, m_replace->text()))
            m_view.setSelectedRange({ selection.location + m_replace->text().size(), 0 });
        m_view.breakUndoCoalescing();
    }
    findNext();
}

// All positions come from one copy of the text, so a replacement that contains the needle is not
// searched again. Matches don't overlap: "aa" in "aaaa" gives 0 and 2. The empty check matters
// because an empty needle would never advance the loop.
int QHEditorFindBar::replaceAll()
{
    const QString needle = m_find->text();
    if (needle.isEmpty())
        return 0;
    QList<qsizetype> matches;
    const QString text = m_view.string();
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        matches.append(at);
    if (matches.isEmpty())
        return 0;
    QHUndoManager *undo = m_view.undoManager();
    m_view.breakUndoCoalescing();
    if (undo)
        undo->beginUndoGrouping(tr("Replace All"));
    int replaced = 0;
    // Going from the last match to the first keeps the remaining positions valid. Replacing "a"
    // with "xyz" in "a b a" changes 4 first, and 0 still points at the other match.
    for (auto at = matches.crbegin(); at != matches.crend(); ++at) {
        if (m_view.guardedReplace({ *at, needle.size() }, m_replace->text()))
            ++replaced;
        m_view.breakUndoCoalescing();
    }
    if (undo)
        undo->endUndoGrouping();
    m_status->setText(tr("%n replaced", nullptr, replaced));
    return replaced;
}

void QHEditorFindBar::flash(QHRange match)
{
    Q_UNUSED(match)
    m_view.viewport()->update();
}
