/*
 * Converts a scroll place between three forms: rows known by id, row positions in one page, and
 * pixels in the page's script. Towards the page, a place becomes a target by looking up its ids,
 * and a target becomes a script call. Back from the page, a posted message is checked number by
 * number and its positions are turned into ids through the list of rows. The scroll call works
 * only in a page that carries the page script, since that script defines the function it calls.
 */
#include "QHPreviewPlace.h"

#include "QHPreviewRows.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

double clampedUnit(double value)
{
    // The negated test sends NaN to 0 together with negative values.
    if (!(value > 0))
        return 0;
    return value > 1 ? 1 : value;
}

QString shortest(double value)
{
    // Handled apart so that negative zero does not come out with a sign.
    if (value == 0)
        return QStringLiteral("0.0");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers keep a decimal point ("1.0"), as the platform writes them.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// Markers are cached until the content's first child element changes. A move and a report are
// inverses through the same 8 pixels: with rows at 100 and 300, f 0.5 and s 0, the move aims at
// 200 and scrolls to 192, and a report at 192 adds 8 and finds 0.5 again. Reports pause for 250 ms
// after a move, so that it is not sent back as the user's scrolling. The binary search relies on
// marker tops that ascend in document order, and scroll events are gathered into one report per
// animation frame.
const char *const pageScriptBody = R"(
  function content() { return document.getElementById('qh-content') || document.body; }
  var cache = null;
  function markers() {
    var first = content() ? content().firstElementChild : null;
    if (cache && cache.first === first) return cache;
    var list = Array.prototype.slice.call(document.querySelectorAll('[data-qh-line]'));
    var byRow = {};
    list.forEach(function(el) { byRow[el.getAttribute('data-qh-line')] = el; });
    cache = { first: first, list: list, byRow: byRow };
    return cache;
  }
  function top(el) { return el.getBoundingClientRect().top + window.scrollY; }
  function contentEnd() { return content().getBoundingClientRect().bottom + window.scrollY; }
  function rowTop(i, isEnd) {
    if (i < 0) return isEnd ? contentEnd() : top(content());
    var el = markers().byRow[String(i)];
    return el ? top(el) : null;
  }
  window.qhRowPlace = function(a, b, f, s) {
    var ya = rowTop(a, false), yb = rowTop(b, true);
    if (ya === null || yb === null) return;
    var y = ya + f * Math.max(0, yb - ya) - s * window.innerHeight;
    window.qhIgnoreScrollUntil = Date.now() + 250;
    window.scrollTo({ top: Math.max(0, y - 8), left: 0, behavior: 'instant' });
  };
  var pending = false;
  function report() {
    pending = false;
    if (Date.now() < (window.qhIgnoreScrollUntil || 0)) return;
@CONDITION@    if (!window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.@HANDLER@) return;
    var y = window.scrollY + 8;
    var list = markers().list;
    var lo = 0, hi = list.length - 1, k = -1;
    while (lo <= hi) {
      var mid = (lo + hi) >> 1;
      if (top(list[mid]) <= y) { k = mid; lo = mid + 1; } else { hi = mid - 1; }
    }
    var ya = k < 0 ? top(content()) : top(list[k]);
    var yb = k + 1 < list.length ? top(list[k + 1]) : contentEnd();
    var f = yb > ya ? (y - ya) / (yb - ya) : 0;
    window.webkit.messageHandlers.@HANDLER@.postMessage({
      a: k < 0 ? -1 : parseInt(list[k].getAttribute('data-qh-line'), 10),
      b: k + 1 < list.length ? parseInt(list[k + 1].getAttribute('data-qh-line'), 10) : -1,
      f: Math.min(1, Math.max(0, f))
    });
  }
  window.addEventListener('scroll', function() {
    if (pending) return;
    pending = true;
    window.requestAnimationFrame(report);
  }, { passive: true });
)";

} // namespace

bool QHPreviewPlace::PageTarget::isSame(const PageTarget &other) const
{
    // The tolerance applies to the fractions alone; a different row always makes a different
    // target.
    return from == other.from && to == other.to && std::abs(progress - other.progress) < 0.0001
        && std::abs(screenFraction - other.screenFraction) < 0.0001;
}

QHPreviewPlace::Landmarks QHPreviewPlace::landmarks(qsizetype around, const QList<Paragraph> &rows)
{
    // The explicit reference return type matters: a lambda returning by value would leave the
    // function's reference bound to a dead temporary.
    return landmarks(around, rows.size(), [&rows](qsizetype i) -> const Paragraph & { return rows[i]; });
}

QHPreviewPlace::Landmarks QHPreviewPlace::landmarks(
    qsizetype around, qsizetype count, const std::function<const Paragraph &(qsizetype)> &row)
{
    Landmarks result;
    // An empty list must leave here, as the clamp below needs an upper bound that is not under 0.
    if (count <= 0)
        return result;
    const qsizetype position = std::clamp<qsizetype>(around, 0, count - 1);
    // The row at the position itself counts as `from`, and the search for `to` starts one later,
    // so the two never name the same row. With markers at 2 and 5, position 3 gives 2 and 5, while
    // position 5 gives 5 and no `to`.
    for (qsizetype i = position; i >= 0; --i)
        if (QHPreviewRows::carriesMarker(row(i))) {
            result.from = i;
            break;
        }
    for (qsizetype i = position + 1; i < count; ++i)
        if (QHPreviewRows::carriesMarker(row(i))) {
            result.to = i;
            break;
        }
    return result;
}

double QHPreviewPlace::progressOf(double top, double from, double to)
{
    // Also avoids a division by zero when both edges coincide. Otherwise 150 between 100 and 300
    // gives 0.25.
    if (!(from < to))
        return 0;
    return std::clamp((top - from) / (to - from), 0.0, 1.0);
}

std::optional<QHPreviewPlace::PageTarget> QHPreviewPlace::pageTarget(const QHash<QUuid, qsizetype> &rowIndexByID) const
{
    PageTarget target;
    for (const auto &[row, index] : { std::pair { &from, &target.from }, std::pair { &to, &target.to } }) {
        // An absent row keeps the target's default of -1, which the page script reads as the top
        // or the end of the content.
        if (!*row)
            continue;
        // The lookup goes by id and ignores the stored index, which may belong to a different
        // list.
        const auto found = rowIndexByID.constFind((*row)->id);
        if (found == rowIndexByID.constEnd())
            return std::nullopt;
        *index = found.value();
    }
    target.progress = clampedUnit(progress);
    target.screenFraction = clampedUnit(screenFraction);
    return target;
}

std::optional<QHPreviewPlace> QHPreviewPlace::pagePlace(
    qsizetype from, qsizetype to, double progress, const QList<QUuid> &rowIDs)
{
    // Only the upper bound is tested here; negative positions pass and become absent rows below.
    if (from >= rowIDs.size() || to >= rowIDs.size())
        return std::nullopt;
    const auto row = [&](qsizetype p) -> std::optional<Row> {
        if (p < 0)
            return std::nullopt;
        return Row { rowIDs[p], p };
    };
    // The screen fraction is 0 because the page measures its report at the top of the window.
    return QHPreviewPlace { row(from), row(to), clampedUnit(progress), 0 };
}

std::optional<QHPreviewPlace> QHPreviewPlace::pagePlace(const QVariantMap &message, const QList<QUuid> &rowIDs)
{
    const auto number = [&](const char *key) -> std::optional<double> {
        const QVariant value = message.value(QString::fromLatin1(key));
        bool ok = false;
        const double n = value.toDouble(&ok);
        const int type = value.typeId();
        const bool numeric = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
            || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
        if (!numeric || !ok || !std::isfinite(n))
            return std::nullopt;
        return n;
    };
    const auto rowNumber = [&](const char *key) -> std::optional<qsizetype> {
        const std::optional<double> n = number(key);
        // Whole numbers are required before the cast, which would silently drop a fraction. With
        // three rows, -1, 0, 1 and 2 pass while 1.5 and 3 do not; with no rows just -1 passes.
        if (!n || *n != std::floor(*n) || *n < -1 || *n >= static_cast<double>(rowIDs.size()))
            return std::nullopt;
        return static_cast<qsizetype>(*n);
    };
    const std::optional<qsizetype> a = rowNumber("a");
    const std::optional<qsizetype> b = rowNumber("b");
    const std::optional<double> f = number("f");
    if (!a || !b || !f || *f < 0 || *f > 1)
        return std::nullopt;
    return pagePlace(*a, *b, *f, rowIDs);
}

QString QHPreviewPlace::scrollScript(const PageTarget &target)
{
    // The leading test makes the script do nothing in a page that lacks the function. A target
    // from row 4 to the end reads qhRowPlace(4, -1, 0.25, 0.0).
    return QStringLiteral("window.qhRowPlace && window.qhRowPlace(") + QString::number(target.from)
        + QStringLiteral(", ") + QString::number(target.to) + QStringLiteral(", ") + shortest(target.progress)
        + QStringLiteral(", ") + shortest(target.screenFraction) + QStringLiteral(");");
}

QString QHPreviewPlace::pageScript(const QString &handlerName, const std::optional<QString> &condition)
{
    QString body = QString::fromUtf8(pageScriptBody);
    // The condition is tested at each report rather than once at load, and without one its
    // placeholder leaves nothing behind. It goes in before the handler name, so a handler
    // placeholder inside the condition is filled in too.
    body.replace(QStringLiteral("@CONDITION@"),
        condition ? QStringLiteral("    if (!(") + *condition + QStringLiteral(")) return;\n") : QString());
    body.replace(QStringLiteral("@HANDLER@"), handlerName);
    return QStringLiteral("<script>\n(function() {") + body + QStringLiteral("})();\n</script>");
}
