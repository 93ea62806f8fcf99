/*
 * Builds ranks by halving the distance between digits of a base-36 alphabet. The public methods
 * strip the suffix, step on the bare base and attach a new random suffix. canPlaceBetween() and
 * canInsertBefore() run the same steps, so they foretell exactly when between() and before() would
 * have to fall back.
 */
#include "QHRank.h"

#include <QRandomGenerator>

namespace {

constexpr int radix = 36;
constexpr int middle = radix / 2;

int indexOf(QChar c)
{
    // Gives -1 for a character outside the alphabet, upper-case letters included.
    return QHRank::alphabet.indexOf(c);
}

bool isValidBase(const QString &base)
{
    return std::all_of(base.begin(), base.end(), [](QChar c) { return indexOf(c) >= 0; });
}

int compareText(const QString &a, const QString &b)
{
    // Digits come before lower-case letters in code units too, so plain text order is the
    // alphabet's order.
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

QString QHRank::suffix()
{
    static const QString hex = QStringLiteral("0123456789abcdef");
    QString out(1, u'_');
    for (int i = 0; i < 4; ++i)
        out += hex[int(QRandomGenerator::system()->bounded(16))];
    return out;
}

QString QHRank::base(const QString &rank)
{
    const qsizetype underscore = rank.indexOf(u'_');
    return underscore < 0 ? rank : rank.left(underscore);
}

int QHRank::compare(const QString &a, const QString &b)
{
    // Whole ranks would sort wrongly, because "_" comes after the digits: "i9_..." would land
    // before "i_...", although base "i" precedes "i9".
    if (const int order = compareText(base(a), base(b)))
        return order;
    return compareText(a, b);
}

QString QHRank::stepAfter(const QString &base)
{
    if (base.isEmpty())
        return QString(alphabet[middle]);
    for (qsizetype p = 0; p < base.size(); ++p) {
        const int index = indexOf(base[p]);
        // A character outside the alphabet has no successor in it; extending the whole base
        // still sorts after it, since a prefix comes first.
        if (index < 0)
            return base + alphabet[middle];
        // The first digit that is not "z" moves halfway to the end and the rest is dropped: "i5"
        // has 18, (18 + 36) / 2 is 27, giving "r". "zi" gives "zr", and "zz" is extended to "zzi".
        if (index != radix - 1)
            return base.left(p) + alphabet[(index + radix) / 2];
    }
    return base + alphabet[middle];
}

std::optional<QString> QHRank::stepBefore(const QString &base)
{
    if (!isValidBase(base))
        return std::nullopt;
    for (qsizetype p = 0; p < base.size(); ++p) {
        const int index = indexOf(base[p]);
        // Halving the first digit that is not "0" always lowers it: "i" gives "9", "05" gives
        // "02". An empty base or one of zeros alone has nothing before it.
        if (index != 0)
            return base.left(p) + alphabet[index / 2];
    }
    return std::nullopt;
}

std::optional<QString> QHRank::betweenBase(const QString &a, const QString &b)
{
    if (!isValidBase(a) || !isValidBase(b) || compareText(a, b) >= 0)
        return std::nullopt;
    std::optional<QString> made;
    if (a.isEmpty()) {
        made = stepBefore(b);
    } else {
        qsizetype i = 0;
        while (i < b.size() && i < a.size() && a[i] == b[i])
            ++i;
        // Here a is a prefix of b, so only b's remainder is lowered: between "i" and "i9", "9"
        // becomes "4" and the result is "i4".
        if (i == a.size()) {
            if (const auto rest = stepBefore(b.mid(a.size())))
                made = a + *rest;
        } else {
            // b has a digit here too, for a b that ended first would sort before a.
            const int j = indexOf(a[i]);
            const int k = indexOf(b[i]);
            // With a gap the middle digit is taken: "c" and "i" give "f". Neighbours leave no
            // room, so a is extended: "i" and "j" give "ii".
            if (k - j > 1)
                made = a.left(i) + alphabet[(j + k) / 2];
            else
                made = a.left(i + 1) + stepAfter(a.mid(i + 1));
        }
    }
    // Only a base that really falls between the two is offered; anything else asks the caller
    // to rank the list afresh.
    if (made && compareText(a, *made) < 0 && compareText(*made, b) < 0)
        return made;
    return std::nullopt;
}

QString QHRank::first()
{
    return QString(alphabet[middle]) + suffix();
}

QString QHRank::after(const QString &rank)
{
    return stepAfter(base(rank)) + suffix();
}

QString QHRank::before(const QString &rank)
{
    if (const auto made = stepBefore(base(rank)))
        return *made + suffix();
    return first();
}

QString QHRank::between(const QString &lower, const QString &upper)
{
    if (const auto made = betweenBase(base(lower), base(upper)))
        return *made + suffix();
    return after(lower);
}

bool QHRank::canPlaceBetween(const QString &lower, const QString &upper)
{
    return betweenBase(base(lower), base(upper)).has_value();
}

bool QHRank::canInsertBefore(const QString &rank)
{
    return stepBefore(base(rank)).has_value();
}
