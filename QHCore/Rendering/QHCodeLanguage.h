#pragma once
// What the code highlighter knows of one language: which scanner family reads it, its comment and
// string delimiters, its word sets and a few switches for constructs of particular languages.
// The languages and their aliases sit in immutable tables built once; lookups run on any thread.

#include "QHCore/Rendering/QHCodeToken.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

struct QHCodeLanguage {
    enum class Family : quint8 { code, json, markup, css, yaml, ini, diff };

    struct Quote {
        QString open;
        QString close;
        // A backslash escapes the next code unit.
        bool escapes = false;
        // Left open at the line end, the string goes on in the next line.
        bool multiline = false;
        // A character literal: one character or one escape.
        bool isShort = false;
    };

    QString id;
    Family family = Family::code;
    QList<QString> lineComments;
    // A "#" comment starts only at the line start or after a blank.
    bool hashCommentsAtWordStart = false;
    QList<std::pair<QString, QString>> blockComments;
    bool nestsComments = false;
    // Longest opening delimiter first, so that a longer opener wins over its prefix.
    QList<Quote> quotes;
    QSet<QString> keywords;
    QSet<QString> types;
    QSet<QString> literals;
    // The word sets hold lower-cased words; identifiers are lower-cased before lookup.
    bool ignoresCase = false;
    QSet<char16_t> variablePrefixes;
    // The kind of "@" followed by a word; none when the language has no such words.
    std::optional<QHCodeTokenKind> atWords;
    // "#" directives at the line start.
    bool preprocessor = false;
    // Attributes written "#[...]" and "#![...]".
    bool rustAttributes = false;
    // An identifier no word set holds that starts with a capital is a class name.
    bool capitalisedTypes = false;
    // A name followed by ":" at the line start is a target.
    bool lineStartTargets = false;
    // An identifier glued to "!" (not "!=") is a call.
    bool bangCalls = false;

    // Every language, keyed by its lower-case id.
    static const QHash<QString, QHCodeLanguage> &table();
    // Alias to id; the ids themselves are not aliases.
    static const QHash<QString, QString> &aliases();
};
