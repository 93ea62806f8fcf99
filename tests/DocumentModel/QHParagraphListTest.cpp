// The row list behaves as a plain list of paragraphs whose later locations move with each shift,
// however its gap and pending shift lie, and keeps its sets of ids and its fold flags right, also
// when stretches of rows are taken out and put back with their line states.

#include "QHDocumentModelTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace QHDocumentModelTest;

// No text stands behind these rows, so their ranges are free numbers that may overlap, leave gaps
// or turn negative after shifts.
Paragraph at(qsizetype location, qsizetype length, bool folded = false)
{
    Paragraph paragraph(QHRange { location, length }, std::nullopt);
    paragraph.childrenAreFolded = folded;
    return paragraph;
}

// Reading rows applies pending shifts, so most steps compare without reading them.
QString compare(const QHParagraphList &list, const QList<Paragraph> &model, bool readRows)
{
    // Sizes are compared first because the loop reads both lists by the model's indices.
    if (list.size() != model.size())
        return QStringLiteral("size %1, expected %2").arg(list.size()).arg(model.size());
    qsizetype folded = 0;
    for (qsizetype i = 0; i < model.size(); ++i) {
        // The range is asked for before the row itself, since reading the row would apply a
        // pending shift and hide a wrong answer given while it was still pending.
        if (list.rangeAt(i) != model[i].range)
            return QStringLiteral("range of row %1 before reading").arg(i);
        if (readRows && (list.at(i).id != model[i].id || list.at(i).range != model[i].range))
            return QStringLiteral("row %1").arg(i);
        if (!list.containsID(model[i].id))
            return QStringLiteral("id of row %1 missing from the set").arg(i);
        folded += model[i].childrenAreFolded;
        if (list.isFoldedAt(i) != model[i].childrenAreFolded)
            return QStringLiteral("fold flag of row %1 before reading").arg(i);
        if (model[i].childrenAreFolded != list.hasFoldedRowWithID(model[i].id))
            return QStringLiteral("folded set at row %1").arg(i);
    }
    // The loop asks only about ids the model knows. The total also catches a folded row that the
    // list still counts after it was removed or unfolded.
    if (folded != list.foldedRowCount())
        return QStringLiteral("folded count");
    // An empty string means the two agree; any other result names the first difference.
    return {};
}

TEST(ParagraphList, RandomChangesMatchAPlainList)
{
    // The fixed seed gives the same sequence of steps on every run, so a failing step number can
    // be reproduced.
    std::mt19937_64 random(7);
    // Gives a number from 0 up to but not including the bound. Bounds under 1 are raised to 1,
    // which avoids a division by zero and makes below(0) return 0.
    const auto below = [&](qsizetype bound) { return qsizetype(random() % quint64(std::max<qsizetype>(bound, 1))); };
    QHParagraphList list;
    QList<Paragraph> model;
    for (int step = 0; step < 4000; ++step) {
        const qsizetype size = model.size();
        // Insertion takes two of the eight values, so the list tends to grow although other steps
        // remove rows. The default branch is reached for 7.
        switch (below(8)) {
        case 0:
        case 1: { // rows inserted, now and then more than a block holds, then the later ones moved
            const qsizetype index = below(size + 1);
            // New rows start where the row they push aside starts. Appended rows start at 0, so
            // locations need not rise through the list.
            const qsizetype start = index < size ? model[index].range.location : 0;
            QList<Paragraph> rows;
            // About one insertion in forty brings 300 rows, the others one to three. Each row is
            // five long and starts where the one before it ends.
            for (qsizetype k = below(40) == 0 ? 300 : below(3) + 1; k > 0; --k)
                rows.append(at(start + rows.size() * 5, 5, below(4) == 0));
            list.insert(index, rows);
            model.insert(index, rows.size(), Paragraph());
            for (qsizetype k = 0; k < rows.size(); ++k)
                model[index + k] = rows[k];
            const qsizetype delta = 5 * rows.size();
            // The new rows already have their final locations, so the shift begins behind them.
            // Three rows move the later ones by 15.
            list.shiftLocations(index + rows.size(), delta);
            for (qsizetype k = index + rows.size(); k < model.size(); ++k)
                model[k].range.location += delta;
            break;
        }
        case 2: { // rows removed
            if (size == 0)
                break;
            const qsizetype index = below(size);
            const qsizetype count = std::min(below(3) + 1, size - index);
            // Nothing is shifted after a removal, in the list or the model, so the later rows keep
            // their locations and a gap remains.
            list.remove(index, count);
            model.remove(index, count);
            break;
        }
        case 3: { // a shift alone
            // The index may equal the size, in which case no row moves. The delta runs from -5 to
            // 5 and may be 0.
            const qsizetype index = below(size + 1);
            const qsizetype delta = below(11) - 5;
            list.shiftLocations(index, delta);
            for (qsizetype k = index; k < model.size(); ++k)
                model[k].range.location += delta;
            break;
        }
        case 4: { // a row changed in place
            if (size == 0)
                break;
            const qsizetype index = below(size);
            const bool folded = below(2) == 0;
            const QUuid id = QUuid::createUuid();
            // Id, fold flag and length change in one call, so the list has to bring its sets of
            // ids and folded rows up to date when the callback returns. The longer row does not
            // push the later ones along.
            list.update(index, [&](Paragraph &paragraph) {
                paragraph.id = id;
                paragraph.childrenAreFolded = folded;
                paragraph.range.length += 1;
            });
            model[index].id = id;
            model[index].childrenAreFolded = folded;
            model[index].range.length += 1;
            break;
        }
        case 5: { // the rows from an index laid out end to end again
            const qsizetype index = below(size + 1);
            list.layOutFrom(index);
            // Each row starts where the row before it ends, and row 0 starts at 0. For an index
            // above 0 the row before it stays put and anchors the rest.
            for (qsizetype k = index; k < model.size(); ++k)
                model[k].range.location = k == 0 ? 0 : model[k - 1].range.end();
            break;
        }
        case 6: { // stretches taken out, at times most of the list, and the first put back
            if (size == 0)
                break;
            QHParagraphList::Stretches stretches;
            // Picks up to three stretches in ascending order with at least one row left between
            // them, so they neither overlap nor touch.
            for (qsizetype start = below(size); start < size && stretches.size() < 3;) {
                const qsizetype count = std::min(below(size / 2 + 2) + 1, size - start);
                stretches.emplace_back(start, count);
                start += count + 1 + below(4);
            }
            // Marks one row's line state, to see below that states travel with their rows when
            // these are taken out and put back.
            list.lineState(stretches.front().first).inCodeRegion = true;
            std::vector<QHParagraphList::TakenRows> taken = list.take(stretches);
            ASSERT_EQ(taken.size(), stretches.size());
            // All stretches are given in indices from before the removal. Going from the last to
            // the first keeps the earlier indices valid while the model shrinks.
            for (size_t k = stretches.size(); k-- > 0;) {
                const auto [index, count] = stretches[k];
                ASSERT_EQ(taken[k].rows.size(), count);
                ASSERT_EQ(qsizetype(taken[k].states.size()), count);
                for (qsizetype r = 0; r < count; ++r) {
                    ASSERT_EQ(taken[k].rows[r].id, model[index + r].id);
                    // Rows taken out must carry their shifted ranges, even if the shift was still
                    // pending in the list.
                    ASSERT_EQ(taken[k].rows[r].range, model[index + r].range) << "step " << step;
                }
                model.remove(index, count);
            }
            // The first stretch has no removed rows in front of it, so its old index is still the
            // right place to put it back.
            if (below(2) == 0) {
                const auto [index, count] = stretches.front();
                // The model copies the rows before they are moved into the list on the next step;
                // afterwards they can no longer be read here.
                for (qsizetype r = 0; r < count; ++r)
                    model.insert(index + r, taken.front().rows[r]);
                list.insert(index, std::move(taken.front().rows), taken.front().states);
                EXPECT_TRUE(list.lineState(index).inCodeRegion);
                // The mark is cleared so that it does not linger on a row that stays in the list.
                list.lineState(index).inCodeRegion = false;
            }
            break;
        }
        default: // reads far from the last change
            if (size > 0)
                (void)list.at(below(size));
            break;
        }
        // Rows are read on every sixteenth step only, so shifts can stay pending across several
        // changes in between. The assertion stops at the first difference, before later steps
        // build on it.
        ASSERT_EQ(compare(list, model, step % 16 == 0), QString()) << "step " << step;
    }
    EXPECT_EQ(QHParagraphList(list).toList().size(), model.size());
}

TEST(ParagraphList, ACopyIsIndependent)
{
    QHParagraphList list(QList<Paragraph> { at(0, 2), at(2, 2), at(4, 2) });
    // The rows now start at 0, 12 and 14, and the copy is made before any of them is read.
    list.shiftLocations(1, 10);
    QHParagraphList copy = list;
    copy.remove(0);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(2).range.location, 14);
    // With its first row removed, the copy finds the old row 2 at index 1, still at 14. The
    // original keeps three rows.
    EXPECT_EQ(copy.at(1).range.location, 14);
    EXPECT_FALSE(copy.containsID(list.at(0).id));
}

} // namespace
