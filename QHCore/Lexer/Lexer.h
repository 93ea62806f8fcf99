#pragma once
// The inline lexer of the note dialect: turns a text (a paragraph or a whole body) into a flat
// list of LToken values. It never fails: whatever does not fit a rule comes out as plain text.

#include "QHCore/Lexer/LToken.h"
#include "QHCore/Properties/QHProjectTerms.h"

#include <QList>
#include <QString>

#include <memory>
#include <string>

class QHLineTable;

class Lexer {
public:
    // Takes the project terms in force now; they stay fixed for this lexer's text.
    explicit Lexer(const QString &string);
    Lexer(const QString &string, const QHProjectTermsSnapshot &projectTerms);
    Lexer(const Lexer &) = delete;
    Lexer &operator=(const Lexer &) = delete;
    ~Lexer();

    // Every token of the text in order, ending with end; a lexer is lexed once.
    QList<LToken> lex();
    // The next token; end once the text is used up.
    LToken nextToken();
    // Where the next token begins, in scalars of the text: the last token came from the scalars
    // between the positions before and after it, which its text form may write differently
    // (indentation as tabs, a task box's "X" as "x", line ends as line feeds).
    qsizetype position() const { return m_currentIndex; }

    // Convenience: the tokens of a text under the current project terms.
    static QList<LToken> tokens(const QString &text);
    // Joins the text forms of tokens.
    static QString describe(const QList<LToken> &tokens);

    // The opening delimiters still waiting for their closer on the current line.
    const QList<LToken> &leftDelimiters() const { return m_leftDelimiters; }

private:
    friend class QHLineTable;
    friend class LexerDelimiterProbe; // lets tests compare the line table with a direct reading
    using Pos = qsizetype;

    // Scalar access; past the end reads as 0, which no rule treats as anything but "none".
    char32_t at(Pos p) const { return p >= 0 && p < m_size ? m_input[static_cast<size_t>(p)] : 0; }
    bool atEnd(Pos p) const { return p >= m_size; }
    void advance(Pos count = 1);
    QString slice(Pos from, Pos to) const;

    LToken tabLevelScan();
    std::optional<LToken> lineStart();
    LToken headingRule();
    LToken tagRule();
    LToken dashRule();
    LToken orderedRule();
    LToken quoteRule();
    LToken fenceRule();
    std::optional<LToken> inlineComment();
    LToken scanSpecial();
    LToken hashSpecial();
    LToken atSpecial();
    LToken bracketSpecial();
    LToken backtickSpecial();
    std::optional<LToken> imageTest();
    std::optional<LToken> linkTextTest();
    std::optional<LToken> linkTargetTest();
    std::optional<LToken> wikiLinkTest();
    std::optional<LToken> footnoteTest();
    std::optional<LToken> codeSpanTest();
    std::optional<LToken> taskMetaTest();
    LToken tagScan();
    LToken wordAfterAt();
    std::pair<QString, bool> walkWord();
    Pos closerOnLine(Pos textStart, std::u32string_view closer, bool bracketFails = false);
    std::optional<LToken> enclosedToken(LToken::Kind kind, Pos openerWidth, std::u32string_view closer, bool bracketFails);
    LToken plainRun(Pos takeFirst = 0);
    LToken starRule();
    LToken pairRule(char32_t c);

    // Delimiter matching, answered from the current line's table.
    bool canOpen(Pos p);
    bool canClose(Pos p);
    bool hasEmphasisCloser(Pos from);
    bool hasDoubleCloser(Pos from, char32_t marker);
    QHLineTable &lineTable();
    bool hasOpen(LToken::Kind opening) const;
    void removeOpen(LToken::Kind opening);

    bool isWordStart(Pos p) const;
    bool beginsWord(Pos p, bool afterSpecial) const;
    // First position at or after from, on the current line, holding c; -1 when there is none.
    Pos findOnLine(Pos from, char32_t c);

    std::u32string m_input;
    Pos m_size = 0;
    Pos m_currentIndex = 0;
    QList<LToken> m_leftDelimiters;
    bool m_startLine = true;
    bool m_tabScanned = false;
    bool m_isIndented = false;
    bool m_endOfText = false;
    bool m_currentLineIsTask = false;
    QHProjectTermsSnapshot m_projectTerms;
    Pos m_lineStart = 0;
    std::unique_ptr<QHLineTable> m_table;
};
