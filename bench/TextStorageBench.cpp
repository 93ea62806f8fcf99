// One keystroke in the editor's text storage: the character goes in, a will-process hook restyles
// its paragraph as the renderer would, and typing undo coalesces it into the open step. In a note
// of 1 MB with the runs of rendered Markdown (headings, task markers, tags, links, inline code,
// bold) a keystroke must cost at most twice what it costs in a note of 1 KB; both are timed in
// the same run, and BM_KeystrokeLongAgainstShort reports the ratio.

#include "QHPlatform/QHTextStorage.h"
#include "QHPlatform/QHTypingUndo.h"
#include "QHPlatform/QHUndoManager.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QUrl>

#include <chrono>
#include <memory>

namespace {

struct Span {
    QHRange range;
    QVariantMap attributes;
};

// A small stand-in for the markup renderer: the attributes of one line, as a base for the whole
// line and spans on top of it.
std::vector<Span> styleLine(const QString &line)
{
    std::vector<Span> spans;
    QVariantMap base { { "font", "body" }, { "color", 0x202020 } };
    qsizetype marker = 0;
    if (line.startsWith(u'#')) {
        const qsizetype level = line.indexOf(u' ');
        base = { { "font", "heading" }, { "level", int(level) }, { "color", 0x101060 } };
        marker = level + 1;
    } else if (line.trimmed().startsWith(QStringLiteral("- ["))) {
        marker = line.indexOf(u']') + 2;
        base.insert("task", line.contains(QStringLiteral("[x]")) ? "done" : "open");
    } else if (line.trimmed().startsWith(QStringLiteral("- "))) {
        marker = line.indexOf(u'-') + 2;
    }
    spans.push_back({ { 0, line.size() }, base });
    if (marker > 0)
        spans.push_back({ { 0, std::min(marker, line.size()) }, { { "marker", true }, { "color", 0x909090 } } });
    for (qsizetype at = marker; at < line.size(); ++at) {
        const QChar c = line.at(at);
        qsizetype end = -1;
        QVariantMap attributes;
        if (c == u'#' && at + 1 < line.size() && line.at(at + 1).isLetter() && (at == 0 || line.at(at - 1).isSpace())) {
            end = at + 1;
            while (end < line.size() && !line.at(end).isSpace())
                ++end;
            attributes = { { "qhTag", line.mid(at + 1, end - at - 1) }, { "color", 0x2060a0 } };
        } else if (line.mid(at, 2) == QStringLiteral("[[")) {
            const qsizetype close = line.indexOf(QStringLiteral("]]"), at);
            if (close > 0) {
                end = close + 2;
                const QString title = line.mid(at + 2, close - at - 2);
                attributes = { { "qhBacklink", QUrl(QStringLiteral("quillhive://open?title=") + title) },
                    { "color", 0x3050c0 } };
            }
        } else if (c == u'`') {
            const qsizetype close = line.indexOf(u'`', at + 1);
            if (close > 0) {
                end = close + 1;
                attributes = { { "qhInlineCode", true }, { "font", "code" } };
            }
        } else if (line.mid(at, 2) == QStringLiteral("**")) {
            const qsizetype close = line.indexOf(QStringLiteral("**"), at + 2);
            if (close > 0) {
                end = close + 2;
                attributes = { { "bold", true } };
            }
        }
        if (end > at) {
            spans.push_back({ { at, end - at }, attributes });
            at = end - 1;
        }
    }
    return spans;
}

QHMutableAttributedString styledNote(qsizetype length)
{
    QHMutableAttributedString out;
    for (int index = 0; out.length() < length; ++index) {
        const QStringList lines = QHCorpus::generateNote(20240611, index).text.split(u'\n');
        for (const QString &line : lines) {
            if (out.length() >= length)
                break;
            QHMutableAttributedString styled(line + u'\n');
            for (const Span &span : styleLine(line))
                styled.addAttributes(span.attributes, span.range);
            out.append(styled);
        }
    }
    return out;
}

// Restyles the paragraphs that an edit touched, as the editor's will-process hook does.
class Restyler : public QHTextStorageDelegate {
public:
    void willProcessEditing(QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange range, qsizetype) override
    {
        if (!(mask & QHTextStorage::editedCharacters))
            return;
        const qsizetype from = std::max<qsizetype>(range.location - 512, 0);
        const QString around
            = storage.substring({ from, std::min<qsizetype>(range.end() + 512, storage.length()) - from });
        const qsizetype start = from + around.lastIndexOf(u'\n', range.location - from - 1) + 1;
        const qsizetype newline = around.indexOf(u'\n', range.end() - from);
        const qsizetype end = newline < 0 ? storage.length() : from + newline + 1;
        const QString line = storage.substring({ start, end - start }).chopped(1);
        for (const Span &span : styleLine(line)) {
            const QHRange at { start + span.range.location, span.range.length };
            if (span.range.location == 0 && span.range.length == line.size())
                storage.setAttributes(span.attributes, { start, end - start });
            else
                storage.addAttributes(span.attributes, at);
        }
    }
};

// A note in a storage with its hook, an undo manager and typing undo, and a caret in the middle
// of a body line.
struct Editor {
    explicit Editor(qsizetype length)
        : storage(styledNote(length))
        , typing(storage, undo)
    {
        storage.setDelegate(&restyler);
        const QString text = storage.string();
        caret = text.indexOf(u'\n', text.size() / 2) + 1;
        while (caret < text.size() && (text.at(caret) == u'#' || text.at(caret) == u'\n' || text.at(caret) == u'-'))
            caret = text.indexOf(u'\n', caret) + 1;
        caret = std::min(caret + 3, storage.length());
    }

    // Types a letter, then takes it back with backspace, so that the note keeps its length; both
    // coalesce into the one typing step.
    void keystroke()
    {
        if (typedLetter) {
            typing.recordTyping({ caret - 1, 1 }, 0);
            storage.deleteCharacters({ caret - 1, 1 });
            --caret;
        } else {
            typing.recordTyping({ caret, 0 }, 1);
            storage.replaceCharacters({ caret, 0 }, QStringLiteral("e"));
            ++caret;
        }
        typedLetter = !typedLetter;
    }

    Restyler restyler;
    QHTextStorage storage;
    QHUndoManager undo;
    QHTypingUndo typing;
    qsizetype caret = 0;
    bool typedLetter = false;
};

constexpr qsizetype kShort = 1024;
constexpr qsizetype kLong = 1024 * 1024;

void BM_Keystroke(benchmark::State &state)
{
    Editor editor(state.range(0));
    for (auto _ : state)
        editor.keystroke();
    state.counters["runs"] = double(editor.storage.runCount());
    state.SetLabel(state.range(0) == kShort ? "1 KB note" : "1 MB note");
}
BENCHMARK(BM_Keystroke)->Arg(kShort)->Arg(kLong)->Unit(benchmark::kMicrosecond);

// Keystrokes in both notes, interleaved so that both meet the same machine load.
void BM_KeystrokeLongAgainstShort(benchmark::State &state)
{
    Editor shortNote(kShort);
    Editor longNote(kLong);
    using Clock = std::chrono::steady_clock;
    Clock::duration inShort {};
    Clock::duration inLong {};
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            const auto start = Clock::now();
            shortNote.keystroke();
            const auto middle = Clock::now();
            longNote.keystroke();
            inShort += middle - start;
            inLong += Clock::now() - middle;
        }
    }
    state.counters["ratio"] = double(inLong.count()) / double(std::max<Clock::rep>(inShort.count(), 1));
}
BENCHMARK(BM_KeystrokeLongAgainstShort)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
