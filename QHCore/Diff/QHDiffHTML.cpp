/*
 * Turns the results of a line diff and a property diff into HTML by joining strings from top to
 * bottom. `generate` writes a whole page that holds both line layouts; the script in it moves the
 * `active` class between them, so a switch needs no new page. `generateMergePreview` writes only a
 * fragment, whose click handlers call functions of that same script by name, so the two have to
 * change together. Note text goes through `escapeHTML` on its way into the markup, and a key bound
 * for a handler goes through `escapeScriptString` before that.
 */
#include "QHCore/Diff/QHDiffHTML.h"

#include "QHCore/Diff/QHDiffCSS.h"
#include "QHPlatform/QHDateFormatter.h"

#include <QLocale>

#include <algorithm>

namespace {

using Type = QHLineDiff::ChangeType;
using Kind = QHPropertyDiff::PropertyChange::Kind;

// The minus sign U+2212, not the ASCII hyphen, shared so that removals look alike in the summary,
// the property table and the unified rows.
const QString minus = QStringLiteral("\u2212");

// Nothing but this page's own inline script and style may run or load, and it may not be
// turned into a form or have its base moved.
const char *const policyText
    = "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

// Radios of a property are found by their name, never by a selector built from the key, so any
// key stays one plain string.
const char *const pageScript = R"JS(
function postToHost(message) {
  if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.diffAction) {
    window.webkit.messageHandlers.diffAction.postMessage(message);
  }
}
function toggleView(mode) {
  var unified = document.getElementById('unified-view');
  var sideBySide = document.getElementById('sidebyside-view');
  if (mode === 'sidebyside') {
    if (unified) unified.classList.remove('active');
    if (sideBySide) sideBySide.classList.add('active');
  } else {
    if (sideBySide) sideBySide.classList.remove('active');
    if (unified) unified.classList.add('active');
  }
  postToHost({ action: 'toggleView', mode: mode });
}
function resolveAction(action) {
  postToHost({ action: action });
}
function selectRadio(radios, choice) {
  for (var i = 0; i < radios.length; i++) {
    var option = radios[i].closest('.merge-conflict-option');
    if (option) option.classList.remove('selected');
  }
  for (var j = 0; j < radios.length; j++) {
    if (radios[j].value === choice) {
      radios[j].checked = true;
      var chosen = radios[j].closest('.merge-conflict-option');
      if (chosen) chosen.classList.add('selected');
    }
  }
}
function selectConflictOption(conflictIndex, choice) {
  var block = document.getElementById('conflict-' + conflictIndex);
  if (block) {
    var options = block.querySelectorAll('.merge-conflict-option');
    for (var i = 0; i < options.length; i++) options[i].classList.remove('selected');
    selectRadio(block.querySelectorAll('input[type="radio"]'), choice);
  }
  postToHost({ action: 'conflictChoice', index: conflictIndex, choice: choice });
}
function selectPropertyChoice(key, choice) {
  selectRadio(document.getElementsByName('prop-' + key), choice);
  postToHost({ action: 'propertyChoice', key: key, choice: choice });
}
function toggleMergePreview(show) {
  var preview = document.getElementById('merge-preview');
  if (!preview) return;
  if (show) preview.classList.add('active'); else preview.classList.remove('active');
}
function updateMergePreview(htmlContent) {
  var content = document.querySelector('.merge-content');
  if (content) content.innerHTML = htmlContent;
  toggleMergePreview(true);
}
function updateResultPreview(text) {
  var preview = document.getElementById('merge-result-preview');
  if (preview) preview.textContent = text;
}
)JS";

// Cuts the line at its word changes and escapes the pieces one by one. Escaping must come after
// cutting, because the ranges count characters of the raw text and a single ampersand grows to
// five characters once escaped.
QString lineContent(const QHLineDiff::DiffLine &line)
{
    if (!line.wordChanges || line.wordChanges->isEmpty())
        return QHDiffHTML::escapeHTML(line.text);
    // A sorted copy, as the walk below goes from left to right. Ranges with the same start keep
    // the order of the list.
    QList<QHLineDiff::WordChange> changes = *line.wordChanges;
    std::stable_sort(changes.begin(), changes.end(),
        [](const auto &a, const auto &b) { return a.range.location < b.range.location; });
    QString out;
    qsizetype cursor = 0;
    for (const auto &change : changes) {
        // Clamping to what is left of the line keeps overlaps and overlong ranges from repeating
        // text. In a line of 10 characters, a range 0 to 4 followed by one from 2 to 6 gives 0 to
        // 4 and then 4 to 6, and one from 8 to 15 ends at 10. The cursor stays within the line's
        // size, which `std::clamp` needs, as its lower bound must not exceed the upper one.
        const qsizetype start = std::clamp<qsizetype>(change.range.location, cursor, line.text.size());
        const qsizetype end = std::clamp<qsizetype>(change.range.end(), start, line.text.size());
        out += QHDiffHTML::escapeHTML(line.text.mid(cursor, start - cursor));
        const QString word = QHDiffHTML::escapeHTML(line.text.mid(start, end - start));
        // A change of another type still adds its word, only without a span, so no text drops out
        // of the line.
        if (change.type == Type::insert)
            out += QStringLiteral("<span class=\"diff-word-insert\">") + word + QStringLiteral("</span>");
        else if (change.type == Type::delete_)
            out += QStringLiteral("<span class=\"diff-word-delete\">") + word + QStringLiteral("</span>");
        else
            out += word;
        cursor = end;
    }
    return out + QHDiffHTML::escapeHTML(line.text.mid(cursor));
}

// A missing number gives an empty string, which leaves the gutter cell blank.
QString number(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

// Describes where theirs comes from. Device and date may each be missing, and with neither the
// line under the title is left out.
QString header(const QString &title, const QHDiffHTML::VersionInfo &theirs)
{
    QString origin;
    if (theirs.device)
        origin
            += QStringLiteral("From <strong>") + QHDiffHTML::escapeHTML(*theirs.device) + QStringLiteral("</strong>");
    if (theirs.date) {
        // The dash only joins two parts, so a date without a device stands alone.
        if (!origin.isEmpty())
            origin += QStringLiteral(" \u2014 ");
        const auto formatter = QHDateFormatter::withStyles(
            QHDateFormatter::Style::medium, QHDateFormatter::Style::shortStyle, QLocale().name());
        origin += QHDiffHTML::escapeHTML(formatter.format(*theirs.date));
    }
    QString out = QStringLiteral("<div class=\"diff-header\">\n<h1>Changes in ") + QHDiffHTML::escapeHTML(title)
        + QStringLiteral("</h1>\n");
    if (!origin.isEmpty())
        out += QStringLiteral("<div class=\"diff-meta\">") + origin + QStringLiteral("</div>\n");
    return out + QStringLiteral("</div>\n");
}

// Counts of zero are left out: 3 added lines and nothing else give just "+3 added". Text and
// properties are judged apart, so identical text with differing properties still gets a summary
// instead of the message that nothing differs.
QString summaryLine(const QHLineDiff::DiffSummary &summary, const QHPropertyDiff::PropertyDiffSummary &properties)
{
    if (summary.identical && properties.identical)
        return QStringLiteral("<div class=\"diff-empty\">No differences found</div>\n");
    QString out = QStringLiteral("<div class=\"diff-summary\">");
    if (summary.linesAdded > 0)
        out += QStringLiteral("<span class=\"stat-added\">+%1 added</span>").arg(summary.linesAdded);
    if (summary.linesDeleted > 0)
        out += QStringLiteral("<span class=\"stat-deleted\">%1%2 deleted</span>").arg(minus).arg(summary.linesDeleted);
    if (summary.linesModified > 0)
        out += QStringLiteral("<span class=\"stat-modified\">~%1 modified</span>").arg(summary.linesModified);
    if (!properties.identical) {
        // The second placeholder is only the word's ending: a total of 1 gives "1 property
        // changed", a total of 3 gives "3 properties changed".
        const int total = properties.added + properties.removed + properties.modified;
        out += QStringLiteral("<span class=\"stat-modified\">%1 propert%2 changed</span>")
                   .arg(total)
                   .arg(total == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
    }
    return out + QStringLiteral("</div>\n");
}

// An added property shows its value as theirs, a removed one as mine, and a modified one shows
// both with an arrow between them.
QString propertySection(const QList<QHPropertyDiff::PropertyChange> &changes)
{
    QString rows;
    for (const auto &change : changes) {
        const QString key = QHDiffHTML::escapeHTML(change.key);
        switch (change.kind) {
        case Kind::added:
            rows += QStringLiteral("<tr class=\"prop-added\"><td class=\"prop-key\">+ ") + key
                + QStringLiteral("</td><td class=\"prop-theirs\">") + QHDiffHTML::escapeHTML(change.value)
                + QStringLiteral("</td></tr>\n");
            break;
        case Kind::removed:
            rows += QStringLiteral("<tr class=\"prop-removed\"><td class=\"prop-key\">") + minus + QLatin1Char(' ')
                + key + QStringLiteral("</td><td class=\"prop-mine\">") + QHDiffHTML::escapeHTML(change.value)
                + QStringLiteral("</td></tr>\n");
            break;
        case Kind::modified:
            rows += QStringLiteral("<tr class=\"prop-modified\"><td class=\"prop-key\">~ ") + key
                + QStringLiteral("</td><td><span class=\"prop-mine\">") + QHDiffHTML::escapeHTML(change.mine)
                + QStringLiteral("</span><span class=\"prop-arrow\">\u2192</span><span class=\"prop-theirs\">")
                + QHDiffHTML::escapeHTML(change.theirs) + QStringLiteral("</span></td></tr>\n");
            break;
        // No row for these, so a list of nothing but unchanged properties leaves `rows` empty and
        // the section is dropped together with its heading.
        case Kind::unchanged:
            break;
        }
    }
    if (rows.isEmpty())
        return {};
    return QStringLiteral("<div class=\"diff-properties\">\n<h2>Properties</h2>\n<table class=\"prop-table\">\n") + rows
        + QStringLiteral("</table>\n</div>\n");
}

// Both layouts return this for an empty list of lines, so neither view is a blank box.
const QString noContent = QStringLiteral("<div class=\"diff-empty\">No content to compare</div>\n");

QString unifiedRows(const QList<QHLineDiff::DiffLine> &lines)
{
    if (lines.isEmpty())
        return noContent;
    QString out;
    for (const auto &line : lines) {
        // What a case below does not set stays empty, so an inserted line has a blank gutter for
        // mine and a deleted one a blank gutter for theirs.
        QString kind, mine, theirs, prefix;
        switch (line.type) {
        case Type::equal:
            kind = QStringLiteral("diff-line-equal"), mine = number(line.myLineNumber),
            theirs = number(line.theirLineNumber), prefix = QStringLiteral(" ");
            break;
        case Type::insert:
            kind = QStringLiteral("diff-line-insert"), theirs = number(line.theirLineNumber),
            prefix = QStringLiteral("+");
            break;
        case Type::delete_:
            kind = QStringLiteral("diff-line-delete"), mine = number(line.myLineNumber), prefix = minus;
            break;
        case Type::replace:
            // Both halves of a replacement have the same type and are told apart by their numbers:
            // an entry with a number in mine is the old text, one without it is the new text.
            if (line.myLineNumber)
                kind = QStringLiteral("diff-line-replace-mine"), mine = number(line.myLineNumber), prefix = minus;
            else
                kind = QStringLiteral("diff-line-replace-theirs"), theirs = number(line.theirLineNumber),
                prefix = QStringLiteral("+");
            break;
        }
        // One call of `arg` with five strings fills the places in a single pass, so a percent sign
        // and digit in a note line are not taken for a placeholder.
        out += QStringLiteral(
            "<div class=\"diff-line %1\"><div class=\"diff-gutter diff-gutter-mine\">%2</div>"
            "<div class=\"diff-gutter diff-gutter-theirs\">%3</div><div class=\"diff-prefix\">%4</div>"
            "<div class=\"diff-content\">%5</div></div>\n")
                   .arg(kind, mine, theirs, prefix, lineContent(line));
    }
    return out;
}

// The content goes in as it is, so it must be escaped already, as the result of `lineContent` is.
QString sideRow(const QString &kind, const QString &gutter, const QString &content)
{
    return QStringLiteral(
        "<div class=\"diff-line %1\"><div class=\"diff-gutter\">%2</div><div class=\"diff-content\">%3</div></div>\n")
        .arg(kind, gutter, content);
}

// Each turn of the loop adds one row to the left and one to the right. That alone keeps the
// columns level, so a changed or new case has to do the same.
QString sideBySideColumns(const QList<QHLineDiff::DiffLine> &lines, const QHDiffHTML::VersionInfo &mineInfo,
    const QHDiffHTML::VersionInfo &theirsInfo)
{
    if (lines.isEmpty())
        return noContent;
    const QString filler = sideRow(QStringLiteral("diff-line-equal"), {}, {});
    QString left, right;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto &line = lines[i];
        switch (line.type) {
        case Type::equal:
            left += sideRow(QStringLiteral("diff-line-equal"), number(line.myLineNumber), lineContent(line));
            right += sideRow(QStringLiteral("diff-line-equal"), number(line.theirLineNumber), lineContent(line));
            break;
        case Type::insert:
            left += filler;
            right += sideRow(QStringLiteral("diff-line-insert"), number(line.theirLineNumber), lineContent(line));
            break;
        case Type::delete_:
            left += sideRow(QStringLiteral("diff-line-delete"), number(line.myLineNumber), lineContent(line));
            right += filler;
            break;
        case Type::replace:
            // A replacement is expected as two neighbouring entries, mine first, and the type of
            // the second is not looked at. With the pair at indexes 4 and 5, this turn puts 4 on
            // the left and 5 on the right, and the loop goes on at 6.
            left += sideRow(QStringLiteral("diff-line-replace-mine"), number(line.myLineNumber), lineContent(line));
            if (i + 1 < lines.size()) {
                ++i;
                right += sideRow(QStringLiteral("diff-line-replace-theirs"), number(lines[i].theirLineNumber),
                    lineContent(lines[i]));
            } else {
                // The list ended on the first half, so the right column gets a blank row to stay
                // level.
                right += filler;
            }
            break;
        }
    }
    return QStringLiteral("<div class=\"diff-side\">\n<div class=\"diff-side-header\">")
        + QHDiffHTML::escapeHTML(mineInfo.label) + QStringLiteral("</div>\n") + left
        + QStringLiteral("</div>\n<div class=\"diff-side\">\n<div class=\"diff-side-header\">")
        + QHDiffHTML::escapeHTML(theirsInfo.label) + QStringLiteral("</div>\n") + right + QStringLiteral("</div>\n");
}

// The strings land in the markup unchanged, so the caller has to escape them; `label` may hold
// tags. The `selected` class and the checked state are set together, as `selectRadio` does after a
// click. Options that exclude each other need the same `radioName`.
QString option(
    bool selected, const QString &onclick, const QString &radioName, const QString &value, const QString &label)
{
    return QStringLiteral("<div class=\"merge-conflict-option%1\" onclick=\"%2\"><input type=\"radio\" name=\"%3\" "
                          "value=\"%4\"%5>%6</div>\n")
        .arg(selected ? QStringLiteral(" selected") : QString(), onclick, radioName, value,
            selected ? QStringLiteral(" checked") : QString(), label);
}

} // namespace

// Goes through the text once and never looks at its own output, so an ampersand it has just
// written is not escaped again. Applied twice, it would show the entities themselves to the
// reader. Both quote marks are covered, so the result fits attributes quoted either way.
QString QHDiffHTML::escapeHTML(const QString &text)
{
    QString out;
    // Only a lower bound, as entities make the text longer.
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        // The parser would read a bare carriage return as a line feed.
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The backslash needs escaping as much as the quote does, or a text that ends in one would swallow
// the closing quote of the literal. Double quotes and angle brackets stay as they are, so a result
// bound for an attribute must still go through `escapeHTML` afterwards.
QString QHDiffHTML::escapeScriptString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        // Each of these also ends a script string.
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0x2028:
            out += QLatin1String("\\u2028");
            break;
        case 0x2029:
            out += QLatin1String("\\u2029");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reads the same constant as the meta tag in `generate`, so the two cannot drift apart.
QString QHDiffHTML::contentSecurityPolicy()
{
    return QLatin1String(policyText);
}

QString QHDiffHTML::generate(const QString &title, const QList<QHLineDiff::DiffLine> &diffLines,
    const QHLineDiff::DiffSummary &summary, const QList<QHPropertyDiff::PropertyChange> &propertyChanges,
    const QHPropertyDiff::PropertyDiffSummary &propertySummary, const VersionInfo &mineInfo,
    const VersionInfo &theirsInfo, bool isDark, bool showResolutionButtons,
    const std::optional<QString> &mergePreviewText, const QString &viewMode)
{
    Q_UNUSED(showResolutionButtons);
    // Both layouts are written whatever the mode, and at most one starts out active. Any other
    // mode string leaves both without the class.
    const QString unifiedActive = viewMode == QLatin1String("unified") ? QStringLiteral(" active") : QString();
    const QString sideActive = viewMode == QLatin1String("sidebyside") ? QStringLiteral(" active") : QString();

    // The policy stands ahead of the style and the script because a policy in a meta tag governs
    // only what comes after it.
    QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
                                  "<meta http-equiv=\"Content-Security-Policy\" content=\"")
        + QLatin1String(policyText)
        + QStringLiteral(
            "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n<title>Diff \u2014 ")
        + escapeHTML(title) + QStringLiteral("</title>\n<style>\n") + QHDiffCSS::generate(isDark)
        + QStringLiteral("</style>\n</head>\n<body>\n");
    page += header(title, theirsInfo);
    page += summaryLine(summary, propertySummary);
    page += propertySection(propertyChanges);
    // `arg` works on the opening tag alone, before the rows are joined to it, so percent signs in
    // the note stay out of its reach.
    page += QStringLiteral("<div class=\"diff-unified%1\" id=\"unified-view\">\n").arg(unifiedActive)
        + unifiedRows(diffLines) + QStringLiteral("</div>\n");
    page += QStringLiteral("<div class=\"diff-sidebyside%1\" id=\"sidebyside-view\">\n").arg(sideActive)
        + sideBySideColumns(diffLines, mineInfo, theirsInfo) + QStringLiteral("</div>\n");
    // An element with this id is written either way, so that `toggleMergePreview` finds it. What
    // counts is whether a text was given: an empty one still opens the preview.
    if (mergePreviewText) {
        page += QStringLiteral("<div class=\"merge-preview active\" id=\"merge-preview\">\n<div "
                               "class=\"merge-preview-header\">Merge "
                               "Preview</div>\n<div class=\"merge-content\">")
            + escapeHTML(*mergePreviewText) + QStringLiteral("</div>\n</div>\n");
    } else {
        page += QStringLiteral("<div class=\"merge-preview\" id=\"merge-preview\"></div>\n");
    }
    // The script goes in unescaped, since a browser does not decode entities inside a script
    // element. For the same reason it must never contain a closing script tag, which would end it
    // early.
    page += QStringLiteral("<script>") + QLatin1String(pageScript) + QStringLiteral("</script>\n</body>\n</html>\n");
    return page;
}

// The marked options come from the two maps alone. A click changes the page and posts a message,
// so a caller that wants the choice to last has to pass it in the next time.
QString QHDiffHTML::generateMergePreview(const QList<QHLineDiff::MergeChunk> &chunks, const QMap<int, QString> &choices,
    const QList<QHPropertyDiff::Conflict> &propertyConflicts, const QMap<QString, QString> &propertyChoices,
    bool isDark)
{
    Q_UNUSED(isDark);
    QString out;
    if (!propertyConflicts.isEmpty()) {
        out += QStringLiteral("<div class=\"merge-section\">\n<h3>Property Conflicts</h3>\n");
        for (const auto &conflict : propertyConflicts) {
            // A recorded choice that is neither side leaves both radios unchecked.
            const QString choice = propertyChoices.value(conflict.key, QStringLiteral("mine"));
            // The order matters: the browser first undoes the HTML escaping of the attribute and
            // only then reads the script. The key it's becomes it\'s for the script and it\&#39;s
            // in the page; the parser turns that back into it\'s, and the script reads it's.
            const QString key = escapeHTML(escapeScriptString(conflict.key));
            // Needs the HTML escaping only, since `getElementsByName` compares the parsed name
            // with the plain key.
            const QString name = escapeHTML(QStringLiteral("prop-") + conflict.key);
            out += QStringLiteral("<div class=\"merge-conflict\">\n<div class=\"merge-conflict-header\">Property: ")
                + escapeHTML(conflict.key) + QStringLiteral("</div>\n");
            for (const QString &side : { QStringLiteral("mine"), QStringLiteral("theirs") }) {
                const bool isMine = side == QLatin1String("mine");
                // Key and side go in by one call. With chained calls, the key a%2 would have its
                // own %2 replaced by the side as well, and the script would receive the key amine.
                out += option(choice == side, QStringLiteral("selectPropertyChoice('%1', '%2')").arg(key, side), name,
                    side,
                    QStringLiteral("<strong>%1</strong> %2")
                        .arg(isMine ? QStringLiteral("Mine:") : QStringLiteral("Theirs:"),
                            escapeHTML(isMine ? conflict.mine : conflict.theirs)));
            }
            out += QStringLiteral("</div>\n");
        }
        out += QStringLiteral("</div>\n");
    }

    // Collected apart from `out`, because the heading depends on whether a conflict turns up,
    // which is known only after the loop.
    QString rendered;
    bool anyConflict = false;
    for (const auto &chunk : chunks) {
        if (!chunk.isConflict()) {
            rendered += QStringLiteral("<div class=\"merge-resolved\">") + escapeHTML(chunk.text)
                + QStringLiteral("</div>\n");
            continue;
        }
        anyConflict = true;
        const QString choice = choices.value(chunk.index, QStringLiteral("mine"));
        const QString index = QString::number(chunk.index);
        // The id carries the index itself, for `selectConflictOption` to look up, and the heading
        // one more: index 0 gives the id conflict-0 and reads "Conflict 1".
        rendered += QStringLiteral("<div class=\"merge-conflict\" id=\"conflict-%1\">\n<div "
                                   "class=\"merge-conflict-header\">Conflict %2</div>\n")
                        .arg(index)
                        .arg(chunk.index + 1);
        // The labels hold tags, so the note's text is escaped before it is joined to them.
        const struct {
            QString value, label;
        } options[] = {
            { QStringLiteral("mine"),
                QStringLiteral("<strong>Mine:</strong> <code>") + escapeHTML(chunk.mine) + QStringLiteral("</code>") },
            { QStringLiteral("theirs"),
                QStringLiteral("<strong>Theirs:</strong> <code>") + escapeHTML(chunk.theirs)
                    + QStringLiteral("</code>") },
            { QStringLiteral("both"), QStringLiteral("<strong>Keep Both</strong>") },
        };
        for (const auto &o : options) {
            // The index is a number and the value one of three fixed words, so neither needs
            // escaping.
            rendered += option(choice == o.value, QStringLiteral("selectConflictOption(%1, '%2')").arg(index, o.value),
                QStringLiteral("conflict-") + index, o.value, o.label);
        }
        rendered += QStringLiteral("</div>\n");
    }
    if (anyConflict)
        out += QStringLiteral("<div class=\"merge-section\">\n<h3>Text Conflicts</h3>\n") + rendered
            + QStringLiteral("</div>\n");
    else
        out += rendered;

    // Takes the same choices as the radios above. For a conflict without a recorded choice,
    // `buildText` has to agree with the "mine" marked there, or the text and the radio would
    // differ.
    const QString merged = QHLineDiff::MergeResult { chunks }.buildText(choices);
    // Escaped here because it is parsed as markup, while `updateResultPreview` later sets plain
    // text on the element with this id.
    out += QStringLiteral("<div class=\"merge-section\">\n<h3>Result Preview</h3>\n<div class=\"merge-result-preview\" "
                          "id=\"merge-result-preview\">")
        + escapeHTML(merged) + QStringLiteral("</div>\n</div>\n");
    return out;
}
