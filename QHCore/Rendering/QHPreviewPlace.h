#pragma once
// A scroll place that the editor and its preview page share: the marked rows around a reading
// point, how far the point lies between them and where on the screen it sits; with the
// conversions to the numbers a page works with and the page's two scroll scripts.

#include "QHCore/Lexer/Paragraph.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

struct QHPreviewPlace {
    struct Row {
        QUuid id;
        // The row's position in the list the place was made from; rows are matched by id.
        qsizetype index = 0;

        friend bool operator==(const Row &, const Row &) = default;
    };

    // Row positions of a page, −1 for an absent row.
    struct PageTarget {
        qsizetype from = -1;
        qsizetype to = -1;
        double progress = 0;
        double screenFraction = 0;

        // Equal rows, and progress and screen fraction within 0.0001.
        bool isSame(const PageTarget &other) const;
        friend bool operator==(const PageTarget &, const PageTarget &) = default;
    };

    struct Landmarks {
        std::optional<qsizetype> from;
        std::optional<qsizetype> to;

        friend bool operator==(const Landmarks &, const Landmarks &) = default;
    };

    // Absent `from` is the top of the content, absent `to` its end.
    std::optional<Row> from;
    std::optional<Row> to;
    double progress = 0;
    double screenFraction = 0;

    static constexpr double caretScreenLimit = 0.75;

    friend bool operator==(const QHPreviewPlace &, const QHPreviewPlace &) = default;

    // The marked rows at or before and after a row position (clamped into the list).
    static Landmarks landmarks(qsizetype around, const QList<Paragraph> &rows);
    // The same over any list of count rows that `row` reads by position.
    static Landmarks landmarks(qsizetype around, qsizetype count, const std::function<const Paragraph &(qsizetype)> &row);
    // Where top lies between from and to, clamped to 0…1; 0 unless from < to.
    static double progressOf(double top, double from, double to);
    // The place in a page's row positions; none when one of its rows is not on the page.
    std::optional<PageTarget> pageTarget(const QHash<QUuid, qsizetype> &rowIndexByID) const;
    // A place the page reported, in the rows it was built from; none for a position past them.
    static std::optional<QHPreviewPlace> pagePlace(
        qsizetype from, qsizetype to, double progress, const QList<QUuid> &rowIDs);
    // A report message as the page's script posts it ({a, b, f}), checked before it is used:
    // a and b whole numbers from −1 to below the number of rows, f a number in 0…1. Anything
    // else gives none.
    static std::optional<QHPreviewPlace> pagePlace(const QVariantMap &message, const QList<QUuid> &rowIDs);

    // A script that moves a page carrying the page script to a target.
    static QString scrollScript(const PageTarget &target);
    // The page script that keeps the page's row places and reports its user's scrolling to the
    // named message handler (an identifier), when the condition (a script expression) holds.
    static QString pageScript(const QString &handlerName, const std::optional<QString> &condition);
};
