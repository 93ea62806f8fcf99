#include "QHPlatform/QHSpanList.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <vector>

namespace {

// Spans of a colour; neighbours of one colour join. Blocks of four spans, so that a few dozen
// spans already spread over many blocks and every edit meets block edges.
struct Colour {
    qsizetype length = 0;
    int colour = 0;
};

struct SmallBlocks {
    using Span = Colour;
    static constexpr qsizetype kMaxSpansPerBlock = 4;
    static qsizetype length(const Colour &span) { return span.length; }
    static Colour cut(const Colour &span, qsizetype, qsizetype length) { return { length, span.colour }; }
    static bool join(Colour &left, const Colour &right)
    {
        if (left.colour != right.colour)
            return false;
        left.length += right.length;
        return true;
    }
};

// The list as one colour per character.
std::vector<int> characters(const QHSpanList<SmallBlocks> &list)
{
    std::vector<int> out;
    list.forEach([&](const Colour &span) { out.insert(out.end(), size_t(span.length), span.colour); });
    return out;
}

// One random replacement of up to eight characters by up to three spans, in the list and the model.
void replaceRandomly(QHSpanList<SmallBlocks> &list, std::vector<int> &model, QRandomGenerator &random)
{
    const qsizetype size = qsizetype(model.size());
    const qsizetype from = random.bounded(int(size + 1));
    const qsizetype to = from + random.bounded(int(std::min<qsizetype>(size - from, 8) + 1));
    std::vector<Colour> spans;
    std::vector<int> inserted;
    for (int i = random.bounded(4); i > 0; --i) {
        const Colour span { random.bounded(1, 6), random.bounded(3) };
        spans.push_back(span);
        inserted.insert(inserted.end(), size_t(span.length), span.colour);
    }
    list.replace(from, to, spans);
    model.erase(model.begin() + from, model.begin() + to);
    model.insert(model.begin() + from, inserted.begin(), inserted.end());
}

} // namespace

// Random replacements, and spans put in place of others, against a plain vector of colours: every
// lookup, walk and slice agrees with it, and spans stay joined, so the block bookkeeping and the
// Fenwick index hold across splits and merges of blocks.
TEST(QHSpanList, RandomReplacementsAgreeWithOneColourPerCharacter)
{
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QRandomGenerator random(seed);
        QHSpanList<SmallBlocks> list;
        std::vector<int> model;
        qsizetype mostSpans = 0;
        for (int step = 0; step < 400; ++step) {
            const qsizetype size = qsizetype(model.size());
            if (size > 0 && random.bounded(4) == 0) {
                // A span of the same colour in place of one, as long or longer: it joins no neighbour.
                const auto at = list.find(random.bounded(int(size)));
                const Colour span { list.at(at).length + random.bounded(3), list.at(at).colour };
                model.erase(model.begin() + at.start, model.begin() + list.end(at));
                model.insert(model.begin() + at.start, size_t(span.length), span.colour);
                list.replaceAt(at, span);
            } else {
                replaceRandomly(list, model, random);
            }

            ASSERT_EQ(list.length(), qsizetype(model.size())) << "seed " << seed << " step " << step;
            ASSERT_EQ(characters(list), model) << "seed " << seed << " step " << step;
            qsizetype count = 0;
            int previous = -1;
            list.forEach([&](const Colour &span) {
                EXPECT_GT(span.length, 0);
                EXPECT_NE(span.colour, previous) << "neighbours of one colour left apart";
                previous = span.colour;
                ++count;
            });
            ASSERT_EQ(list.spanCount(), count);
            mostSpans = std::max(mostSpans, count);
            if (model.empty())
                continue;
            const qsizetype probe = random.bounded(int(model.size()));
            auto position = list.find(probe);
            ASSERT_LE(position.start, probe);
            ASSERT_GT(list.end(position), probe);
            ASSERT_EQ(list.at(position).colour, model[size_t(probe)]);
            // Walking back to the first span and forward to the last keeps the spans end to end.
            auto first = position;
            for (auto back = position; list.previous(back); first = back)
                ASSERT_EQ(list.end(back), first.start);
            ASSERT_EQ(first.start, 0);
            auto last = position;
            for (auto forward = position; list.next(forward); last = forward)
                ASSERT_EQ(forward.start, list.end(last));
            ASSERT_EQ(list.end(last), qsizetype(model.size()));
            qsizetype sliced = 0;
            for (const Colour &span : list.slice(probe, qsizetype(model.size()))) {
                for (qsizetype i = 0; i < span.length; ++i)
                    ASSERT_EQ(span.colour, model[size_t(probe + sliced + i)]);
                sliced += span.length;
            }
            ASSERT_EQ(sliced, qsizetype(model.size()) - probe);
        }
        EXPECT_GT(mostSpans, 40) << "the spans never filled ten blocks";
    }
}
