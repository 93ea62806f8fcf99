#pragma once
// Rank strings of a hand-made list order: a base over "0-9a-z" and a random "_xxxx" suffix. New
// ranks fall before, after or between existing ones, so a drop rewrites one note, not the list.

#include <QString>

#include <optional>

class QHRank {
public:
    static QString first();
    // Always defined: a rank that sorts after the given one, whatever the file held.
    static QString after(const QString &rank);
    // Defined when canInsertBefore(rank); otherwise a fresh first() (the caller ranks anew).
    static QString before(const QString &rank);
    // Defined when canPlaceBetween(lower, upper); otherwise after(lower).
    static QString between(const QString &lower, const QString &upper);

    // True only when between() gives a rank that sorts strictly between the two.
    static bool canPlaceBetween(const QString &lower, const QString &upper);
    // True only when before() gives a rank that sorts before the given one.
    static bool canInsertBefore(const QString &rank);

    // The text before the first "_" (the whole text when there is none).
    static QString base(const QString &rank);
    // The order of two ranks: bases first, the suffix only on a tie, each by code unit. Bases
    // compared alone keep the base that `between` extends (i9 between i and ii) in its place.
    static int compare(const QString &a, const QString &b);

    static inline const QString alphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");

private:
    static std::optional<QString> stepBefore(const QString &base);
    static QString stepAfter(const QString &base);
    static std::optional<QString> betweenBase(const QString &lower, const QString &upper);
    static QString suffix();
};
