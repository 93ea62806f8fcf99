#pragma once
// Classifies the lines of a text by how they begin, one PToken per call, for the paragraph
// model's line types. Works on Unicode scalars and never fails.

#include "QHCore/Lexer/PToken.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class ParagraphTokenScanner {
public:
    explicit ParagraphTokenScanner(const QString &input);

    // The next token; end once the text is used up, and end on every call after that.
    PToken nextToken();

    // Every token of a text in order, up to and including end.
    static QList<PToken> tokens(const QString &text);

private:
    using Pos = qsizetype;

    char32_t at(Pos p) const { return p < m_size ? m_input[static_cast<size_t>(p)] : 0; }
    bool atEnd(Pos p) const { return p >= m_size; }

    qint64 tabLevelScan();
    void scanLine();
    std::optional<PToken> htmlCommentTest();
    std::optional<PToken> lineStartDispatch();
    PToken headingTest();
    PToken dashTest();
    std::optional<PToken> taskBoxTest();
    PToken orderedTest();
    std::optional<PToken> quoteTest();
    PToken ruleTest(char32_t c);
    PToken fenceTest();
    std::optional<PToken> footnoteDefinitionTest();
    Pos digitRunEnd(Pos first);
    std::optional<qint64> digitRunValue(Pos first, Pos runEnd);

    std::u32string m_input;
    Pos m_size = 0;
    Pos m_index = 0;
    bool m_startLine = true;
    bool m_tabScanned = false;
    bool m_isIndented = false;

    // Several line-start results leave the line start open, so one line can be tested again
    // and again (a run of digits, a run of "#", quote markers between items). What those tests
    // read of the line is worked out once per line here, so a pass stays linear however long
    // the line is.
    Pos m_lineEnd = 0;
    // Starts of every "<!--" and "-->" on the current line, ascending.
    std::vector<Pos> m_commentOpens;
    std::vector<Pos> m_commentCloses;
    // The last run of decimal digits walked: [start, end), the last digit in it outside "0" to
    // "9" (-1 when none), and the first scalar other than "0" at or after a point in it.
    Pos m_runStart = -1;
    Pos m_runEnd = -1;
    Pos m_runLastNonAscii = -1;
    Pos m_runNonZero = -1;
};
