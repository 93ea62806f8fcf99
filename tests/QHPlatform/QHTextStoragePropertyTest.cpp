// Random edit scripts on a text storage with two hooks and two layouts, every edit recorded for
// undo, checked step by step against a naive model: the text and one attribute map per character.

#include "QHPlatform/QHTextStorage.h"
#include "QHPlatform/QHTypingUndo.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHStyledText.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include <vector>

namespace {

using Attributes = std::vector<QVariantMap>;

// The paragraphs (lines with their line feed) from the one holding range's start to the one
// holding its end, as one range: a line feed typed at the end of range starts a paragraph there.
QHRange paragraphsAround(const QString &text, QHRange range)
{
    // The search starts one before the location, so a line feed standing at the location still
    // belongs to the paragraph it ends. In "ab\ncd" location 2 gives start 0 and location 3 gives
    // start 3. Location 0 is apart because a search from -1 would begin at the last character.
    const qsizetype start = range.location == 0 ? 0 : text.lastIndexOf(u'\n', range.location - 1) + 1;
    // The search begins at the range's end, not at its last character. In "ab\ncd" the range 0+2
    // ends at 3, but 0+3 reaches into the next paragraph and ends at 5.
    const qsizetype lastEnd = text.indexOf(u'\n', range.end());
    const qsizetype end = lastEnd < 0 ? text.size() : lastEnd + 1;
    return { start, end - start };
}

// What the hooks keep on every paragraph: "w" the code of its first character (set before
// processing), "d" its length (set after). Both follow from the text alone.
template <typename Set> void styleParagraphs(const QString &text, QHRange range, const char *name, Set set)
{
    const QHRange around = paragraphsAround(text, range);
    // Below the end of the text a paragraph holds at least one character, so each turn moves on
    // and text.at(at) is valid. An empty text gives an empty range and no turn.
    for (qsizetype at = around.location; at < around.end();) {
        const QHRange paragraph = paragraphsAround(text, { at, 0 });
        set(QString::fromLatin1(name), name[0] == 'w' ? int(text.at(at).unicode()) : int(paragraph.length), paragraph);
        at = paragraph.end();
    }
}

// The plain counterpart of the storage. The two members must stay equally long, because a position
// in the text is also the index of its attribute map.
struct Model {
    QString text;
    Attributes attributes;

    // The attributes that unstyled replacement text takes on: those of the first replaced
    // character, or for a pure insertion those of the character before it. Range 3+2 reads index
    // 3, 3+0 reads index 2, and 0+0 has nothing before it and reads index 0. It has to be asked
    // before replace() changes the maps.
    QVariantMap forReplacing(QHRange range) const
    {
        if (text.isEmpty())
            return {};
        return attributes[size_t(range.length > 0 || range.location == 0 ? range.location : range.location - 1)];
    }
    // Needs one map in inserted for each character of string, or text and attributes drift apart.
    void replace(QHRange range, const QString &string, const Attributes &inserted)
    {
        text.replace(range.location, range.length, string);
        attributes.erase(attributes.begin() + range.location, attributes.begin() + range.end());
        attributes.insert(attributes.begin() + range.location, inserted.begin(), inserted.end());
    }
    // Restyles the whole text, however small the edit was. That makes it the measure for the
    // storage's delegate, which sees only the edited range.
    void hooks()
    {
        for (const char *name : { "w", "d" })
            styleParagraphs(text, { 0, text.size() }, name, [&](const QString &key, int value, QHRange paragraph) {
                for (qsizetype i = paragraph.location; i < paragraph.end(); ++i)
                    attributes[size_t(i)].insert(key, value);
            });
    }
};

// Spreads runs out so that two differently split but equal stylings compare equal; isCanonical()
// checks the splitting separately.
Attributes perCharacter(const QHMutableAttributedString &text)
{
    Attributes out;
    for (const QHAttributedString::Run &run : text.runs())
        out.insert(out.end(), size_t(run.range.length), run.attributes);
    return out;
}

// The way back from perCharacter(); attributes must have an entry for each character of text.
QHMutableAttributedString styled(const QString &text, const Attributes &attributes)
{
    QHMutableAttributedString out(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        out.setAttributes(attributes[size_t(i)], { i, 1 });
    return out;
}

// Restyles just the paragraphs around the edited range. Deleting the line feed of "ab\ncd" leaves
// one paragraph whose "d" must become 4 on all its characters, where it was 3 and 2, so widening
// to whole paragraphs is what keeps this in step with Model::hooks().
class Hooks : public QHTextStorageDelegate {
public:
    void willProcessEditing(QHTextStorage &storage, QHTextStorage::EditedMask, QHRange range, qsizetype) override
    {
        styleParagraphs(storage.string(), range, "w",
            [&](const QString &key, int value, QHRange paragraph) { storage.addAttribute(key, value, paragraph); });
    }
    void didProcessEditing(QHTextStorage &storage, QHTextStorage::EditedMask, QHRange range, qsizetype) override
    {
        styleParagraphs(storage.string(), range, "d",
            [&](const QString &key, int value, QHRange paragraph) { storage.addAttribute(key, value, paragraph); });
    }
};

// Records each round and checks that it accounts for the change: outside the edited range the
// text and its attributes are those of the last round, moved by the change in length.
class Layout : public QHTextStorageLayout {
public:
    struct Round {
        int mask;
        QHRange range;
        qsizetype changeInLength;
        friend bool operator==(const Round &, const Round &) = default;
    };

    // Takes the state the first round is compared with, so it must run once the storage is filled
    // and before any edit.
    void start(const QHTextStorage &storage)
    {
        m_text = storage.string();
        m_attributes = perCharacter(storage.attributedString());
    }

    void processEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange range, qsizetype changeInLength) override
    {
        rounds.push_back({ int(mask), range, changeInLength });
        const QString text = storage.string();
        const Attributes attributes = perCharacter(storage.attributedString());
        // Where the edited range ended in the previous text. A round 3+4 with change +2 ends at 7
        // now and ended at 5 before, so the text from 7 on must equal the old text from 5 on.
        const qsizetype oldEnd = range.end() - changeInLength;
        const bool fits = range.location >= 0 && range.end() <= text.size() && oldEnd >= range.location
            && text.size() == m_text.size() + changeInLength;
        // The bounds are tested first and the chain stops there, so the iterator arithmetic below
        // never runs with a range that does not fit. The last condition holds rounds without the
        // character flag to an unchanged text.
        if (!fits || text.left(range.location) != m_text.left(range.location)
            || text.mid(range.end()) != m_text.mid(oldEnd)
            || !std::equal(attributes.begin(), attributes.begin() + range.location, m_attributes.begin())
            || !std::equal(attributes.begin() + range.end(), attributes.end(), m_attributes.begin() + oldEnd)
            || (!(mask & QHTextStorage::editedCharacters) && (changeInLength != 0 || text != m_text)))
            unaccounted.append(QStringLiteral("round at %1+%2 change %3 mask %4")
                                   .arg(range.location)
                                   .arg(range.length)
                                   .arg(changeInLength)
                                   .arg(int(mask)));
        // The state moves on even after a bad round, so each later round is judged against its own
        // predecessor.
        m_text = text;
        m_attributes = attributes;
    }

    std::vector<Round> rounds;
    QStringList unaccounted;

private:
    QString m_text;
    Attributes m_attributes;
};

// Plays one seeded sequence of edits on the model and the storage alike and keeps a readable log
// of it. Positions are drawn from the model's text, so they fit the storage only as long as the
// two agree; the test therefore stops at the first difference.
class Script {
public:
    explicit Script(quint32 seed)
        : m_random(seed)
    {
        QString text;
        for (int i = m_random.bounded(1, 30); i > 0; --i)
            text += someText(8) + u'\n';
        // Set before the loop below, because someRange() draws within the model's text.
        m_model.text = text;
        m_model.attributes.assign(size_t(text.size()), {});
        for (int i = 0; i < 6 && !text.isEmpty(); ++i) {
            const QHRange range = someRange(20);
            const QVariantMap values = someAttributes();
            for (qsizetype at = range.location; at < range.end(); ++at)
                m_model.attributes[size_t(at)] = values;
        }
        // The storage must start out with "w" and "d" in place: its delegate restyles only around
        // edits, so paragraphs not yet touched would otherwise differ from the model after the
        // first step.
        m_model.hooks();
        m_storage = std::make_unique<QHTextStorage>(styled(m_model.text, m_model.attributes));
        m_storage->setDelegate(&m_hooks);
        m_storage->addLayout(&first);
        m_storage->addLayout(&second);
        first.start(*m_storage);
        second.start(*m_storage);
        m_typing = std::make_unique<QHTypingUndo>(*m_storage, m_undo);
    }

    const Model &model() const { return m_model; }
    QHTextStorage &storage() { return *m_storage; }
    QHUndoManager &undo() { return m_undo; }
    const QStringList &lines() const { return m_lines; }

    // One random step: an edit, or a batch of a few, ended like an event-loop turn.
    void step()
    {
        // One step in eight is a batch of two to four edits. Within it the model's hook attributes
        // stay stale until the batch has ended, when they are all computed afresh.
        if (m_random.bounded(8) == 0) {
            m_lines.append("batch {");
            m_storage->beginEditing();
            for (int i = m_random.bounded(2, 5); i > 0; --i)
                edit();
            m_storage->endEditing();
            m_lines.append("}");
        } else {
            edit();
        }
        m_model.hooks();
        // Delivers what the step posted to this thread, so that it is done before the checks and
        // before the next step.
        QCoreApplication::sendPostedEvents();
    }

    Layout first;
    Layout second;

private:
    // Gives 1 to most characters. The alphabet holds a line feed, so even short typing can split a
    // paragraph.
    QString someText(int most)
    {
        static const QString alphabet = QStringLiteral("abcxyz  é\n");
        QString out;
        for (int i = m_random.bounded(1, most + 1); i > 0; --i)
            out += alphabet.at(m_random.bounded(int(alphabet.size())));
        return out;
    }
    // The location may be the very end and the length may be 0. With 10 characters, location 8 and
    // longest 20, the length is 0 to 2, so the range never passes the end.
    QHRange someRange(int longest)
    {
        const qsizetype location = m_random.bounded(int(m_model.text.size() + 1));
        const qsizetype rest = m_model.text.size() - location;
        return { location, m_random.bounded(int(std::min<qsizetype>(rest, longest) + 1)) };
    }
    // Two names with three values each, and an empty map a quarter of the time: so few choices
    // that equal neighbours, which have to join into one run, come up often.
    QVariantMap someAttributes()
    {
        QVariantMap out;
        if (m_random.bounded(2))
            out.insert("a", m_random.bounded(3));
        if (m_random.bounded(2))
            out.insert("b", m_random.bounded(3));
        return out;
    }

    void edit()
    {
        // Longer texts lean towards deleting, so that a script neither dies out nor grows without end.
        const bool long_ = m_model.text.size() > 2000;
        switch (m_random.bounded(9)) {
        case 0:
        case 1: { // typing at the caret, or after a caret jump
            // Edits other than typing leave the caret where it was, so a deletion can strand it
            // past the end; it is then drawn anew. Otherwise typing goes on where the last one
            // stopped.
            if (m_random.bounded(3) == 0 || m_caret > m_model.text.size())
                m_caret = m_random.bounded(int(m_model.text.size() + 1));
            const QString text = long_ ? QString() : someText(2);
            // Now and then over a selection.
            const qsizetype selected = m_random.bounded(6) == 0
                ? std::min<qsizetype>(m_random.bounded(1, 5), m_model.text.size() - m_caret)
                : 0;
            type({ m_caret, selected }, text);
            break;
        }
        case 2: // backspace
            // The upper bound skips a caret stranded past the end by an earlier deletion.
            if (m_caret > 0 && m_caret <= m_model.text.size())
                type({ m_caret - 1, 1 }, QString());
            break;
        case 3: // deletion
            change(someRange(long_ ? 400 : 40), QString(), {}, "Delete");
            break;
        case 4: { // several lines in place of a range
            QString lines;
            for (int i = m_random.bounded(1, 4); i > 0; --i)
                lines += someText(12) + u'\n';
            change(someRange(60), long_ ? QString() : lines, {}, "Replace");
            break;
        }
        case 5: { // styled text in place of a range
            const QString text = long_ ? QString() : someText(10);
            Attributes attributes;
            // No character has the code -1, so a pasted "w" that the hook failed to overwrite
            // would show in the comparison. With an empty text the list stays empty too, and
            // change() takes its unstyled path.
            for (qsizetype i = 0; i < text.size(); ++i)
                attributes.push_back(m_random.bounded(3) == 0 ? someAttributes() : QVariantMap { { "w", -1 } });
            change(someRange(20), text, attributes, "Paste");
            break;
        }
        // Three of the nine draws land here.
        default: { // attributes
            const QHRange range = someRange(80);
            const int kind = m_random.bounded(3);
            const QString name = m_random.bounded(2) ? "a" : "b";
            const int value = m_random.bounded(3);
            const QVariantMap values = someAttributes();
            // Recorded before the storage is touched, as in type() and change(), while the old
            // attributes are still there. The new length equals the old one because no character
            // changes.
            m_typing->recordChange(range, range.length, "Style");
            for (qsizetype at = range.location; at < range.end(); ++at) {
                QVariantMap &map = m_model.attributes[size_t(at)];
                // Setting replaces the whole map and so drops "w" and "d" as well; the hooks put
                // them back on both sides before the comparison.
                if (kind == 0)
                    map = values;
                else if (kind == 1)
                    map.insert(name, value);
                else
                    map.remove(name);
            }
            if (kind == 0)
                m_storage->setAttributes(values, range);
            else if (kind == 1)
                m_storage->addAttribute(name, value, range);
            else
                m_storage->removeAttribute(name, range);
            const QString what = kind == 0 ? "set " + QHStyledText::describe(values)
                : kind == 1                ? QStringLiteral("add %1=%2").arg(name).arg(value)
                                           : "remove " + name;
            m_lines.append(QStringLiteral("%1 at %2+%3").arg(what).arg(range.location).arg(range.length));
            break;
        }
        }
    }

    void type(QHRange range, const QString &text)
    {
        m_lines.append(QStringLiteral("type \"%1\" at %2+%3").arg(text).arg(range.location).arg(range.length));
        m_typing->recordTyping(range, text.size());
        // Read before the model's replace(), which may erase the very map it comes from.
        const QVariantMap inherited = m_model.forReplacing(range);
        m_model.replace(range, text, Attributes(size_t(text.size()), inherited));
        m_storage->replaceCharacters(range, text);
        // After typing "ab" at 5 the caret is 7; a backspace from 7 replaces 6+1 with nothing and
        // leaves it at 6.
        m_caret = range.location + text.size();
    }

    void change(QHRange range, const QString &text, const Attributes &attributes, const QString &name)
    {
        m_lines.append(QStringLiteral("%1 \"%2\"%3 at %4+%5")
                           .arg(name, text, attributes.empty() ? "" : " styled")
                           .arg(range.location)
                           .arg(range.length));
        m_typing->recordChange(range, text.size(), name);
        // Without attributes the new text inherits from its surroundings, and the storage has to
        // work out the same inheritance by itself from the plain replaceCharacters().
        if (attributes.empty()) {
            const QVariantMap inherited = m_model.forReplacing(range);
            m_model.replace(range, text, Attributes(size_t(text.size()), inherited));
            m_storage->replaceCharacters(range, text);
        } else {
            m_model.replace(range, text, attributes);
            m_storage->replaceCharacters(range, styled(text, attributes));
        }
    }

    // Members are destroyed in reverse order, so the typing recorder and the undo manager go
    // before the storage, and the storage before its delegate and the two layouts. Keep that order
    // when adding members.
    QRandomGenerator m_random;
    Model m_model;
    Hooks m_hooks;
    std::unique_ptr<QHTextStorage> m_storage;
    QHUndoManager m_undo;
    std::unique_ptr<QHTypingUndo> m_typing;
    QStringList m_lines;
    qsizetype m_caret = 0;
};

// True when the runs lie end to end from 0 to the text's length, none is empty and no two
// neighbours are equal. Runs 0+2 and 2+3 with the same attributes fail, since they should be one
// run 0+5; an empty text passes with no runs.
bool isCanonical(const QHMutableAttributedString &text)
{
    const QList<QHAttributedString::Run> runs = text.runs();
    qsizetype at = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (runs[i].range.location != at || runs[i].range.length <= 0)
            return false;
        if (i > 0 && runs[i].attributes == runs[i - 1].attributes)
            return false;
        at = runs[i].range.end();
    }
    return at == text.length();
}

} // namespace

TEST(QHTextStorage, RandomEditScriptsAgreeWithANaiveModelAndUndoToTheFirstText)
{
    for (quint32 seed = 1; seed <= 60; ++seed) {
        Script script(seed);
        const QString firstText = script.storage().string();
        const QList<QHAttributedString::Run> firstRuns = script.storage().runs();
        // Streamed messages are evaluated only when an assertion fails, so the log is joined just
        // then and shows the steps up to that point.
        const auto where = [&] { return QStringLiteral("seed %1:\n%2").arg(seed).arg(script.lines().join(u'\n')); };
        for (int step = 0; step < 120; ++step) {
            script.step();
            QHTextStorage &storage = script.storage();
            ASSERT_EQ(storage.string(), script.model().text) << where().toStdString();
            const Attributes actual = perCharacter(storage.attributedString());
            // This form of std::mismatch has no end for the second sequence, so the model must
            // hold at least as many maps; the text comparison above comes first for that reason.
            const auto differs = std::mismatch(actual.begin(), actual.end(), script.model().attributes.begin());
            ASSERT_TRUE(differs.first == actual.end())
                << "attributes differ at " << (differs.first - actual.begin()) << ": "
                << QHStyledText::describe(*differs.first).toStdString() << " where the model has "
                << QHStyledText::describe(*differs.second).toStdString() << "\n"
                << where().toStdString();
            ASSERT_TRUE(isCanonical(storage.attributedString())) << where().toStdString();
            ASSERT_TRUE(script.first.unaccounted.isEmpty())
                << script.first.unaccounted.join(u'\n').toStdString() << "\n"
                << where().toStdString();
            // Both layouts must have been told the same rounds in the same order.
            ASSERT_TRUE(script.first.rounds == script.second.rounds) << where().toStdString();
        }
        const QString lastText = script.storage().string();
        const QList<QHAttributedString::Run> lastRuns = script.storage().runs();
        const auto sameRuns = [](const QList<QHAttributedString::Run> &a, const QList<QHAttributedString::Run> &b) {
            // Given both ends, std::equal also answers false when the number of runs differs.
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                [](const auto &x, const auto &y) { return x.range == y.range && x.attributes == y.attributes; });
        };
        // The model takes no part from here on: undoing everything is compared with the state
        // saved before the first step, and redoing everything with the state after the last.
        while (script.undo().canUndo())
            script.undo().undo();
        ASSERT_EQ(script.storage().string(), firstText) << where().toStdString();
        ASSERT_TRUE(sameRuns(script.storage().runs(), firstRuns)) << where().toStdString();
        while (script.undo().canRedo())
            script.undo().redo();
        ASSERT_EQ(script.storage().string(), lastText) << where().toStdString();
        ASSERT_TRUE(sameRuns(script.storage().runs(), lastRuns)) << where().toStdString();
        // Undo and redo also send rounds to the layouts, so this covers those made since the last
        // step.
        ASSERT_TRUE(script.first.unaccounted.isEmpty()) << script.first.unaccounted.join(u'\n').toStdString() << "\n"
                                                        << where().toStdString();
    }
}
