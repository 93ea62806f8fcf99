#pragma once
// What the editor's keystroke benchmarks share: a note of a given size, the caret placed at the
// start of a line in its middle, one character typed and timed to the end of the next paint, and
// the run comparing a 1 MB note with a 1 KB one.

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

inline QString qhEditorBenchNote(qsizetype bytes)
{
    QString text;
    for (int i = 0; text.size() < bytes; ++i) {
        if (i % 25 == 0)
            text += QStringLiteral("# Section %1\n").arg(i);
        else if (i % 7 == 0)
            text += QStringLiteral("- [ ] task %1 due:2025-01-01\n").arg(i);
        else
            text += QStringLiteral("A line of **plain** text with a [[link %1]] in it.\n").arg(i);
    }
    text.truncate(bytes);
    return text;
}

// The caret at the start of a line in the middle, shown and painted.
inline void qhPlaceCaretMidNote(QHEditorTextView &view)
{
    const QString shown = view.string();
    const qsizetype middle = shown.indexOf(u'\n', shown.size() / 2) + 1;
    view.setSelectedRange({ middle, 0 });
    view.ensureCaretVisible();
    view.viewport()->repaint();
}

// Milliseconds from an "x" key event to the end of the paint after it, with the work afterKeys
// does (given where the key was typed) before that paint; then, untimed, the text is put back and
// the model's follow-ups run.
inline double qhTimeKeystroke(QHEditorTextView &view, macOSDocumentModel &model, QHDocument &document,
    const std::function<void(qsizetype at)> &afterKeys = {})
{
    const qsizetype at = view.selectedRange().location;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::sendEvent(&view, &press);
    QCoreApplication::sendEvent(&view, &release);
    if (afterKeys)
        afterKeys(at);
    view.viewport()->repaint();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    model.storage().replaceCharacters({ at, 1 }, QString());
    view.setSelectedRange({ at, 0 });
    document.undoManager()->removeAllActions();
    QCoreApplication::processEvents();
    return ms;
}

// Keystrokes in a 1 MB and a 1 KB note, interleaved; reports the ratio, the averages and whether
// the slowest 1 MB keystroke stays within one 16 ms frame. Editor is made from the note's text and
// has keystrokeMS().
template<class Editor>
void qhKeyToPaintAgainstSmallNote(benchmark::State &state)
{
    constexpr double frameMS = 16.0;
    Editor large(qhEditorBenchNote(1 << 20));
    Editor small(qhEditorBenchNote(1 << 10));
    double largeMS = 0;
    double smallMS = 0;
    double worstLarge = 0;
    for (auto _ : state) {
        const double l = large.keystrokeMS();
        largeMS += l;
        worstLarge = std::max(worstLarge, l);
        smallMS += small.keystrokeMS();
        state.SetIterationTime(l / 1000.0);
    }
    state.counters["ratio"] = smallMS > 0 ? largeMS / smallMS : 0;
    state.counters["large_ms"] = largeMS / double(state.iterations());
    state.counters["small_ms"] = smallMS / double(state.iterations());
    state.counters["worst_large_ms"] = worstLarge;
    state.counters["within_frame"] = worstLarge < frameMS ? 1 : 0;
}
