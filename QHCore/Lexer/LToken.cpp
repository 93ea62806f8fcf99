/*
 * Turns lexer tokens back into text and compares them. appendDescription writes a Markdown form of
 * one token, so calling it over a run of tokens with the same string joins them into text;
 * debugString names the kind and its payload instead. Two comparisons exist side by side:
 * operator== goes by kind alone and holds only for some kinds, while isIdentical compares kind,
 * number, text and value. A new kind has to be added to both switches that have no default, and a
 * paired delimiter also to family and isDelimiterFamily.
 */
#include "LToken.h"

namespace {

using Kind = LToken::Kind;

// Left and right delimiters of one family compare equal; every other kind stands for itself.
Kind family(Kind kind)
{
    switch (kind) {
    case Kind::rightEmphasis:
        return Kind::leftEmphasis;
    case Kind::rightBold:
        return Kind::leftBold;
    case Kind::rightHighlight:
        return Kind::leftHighlight;
    case Kind::legacyRightHighlight:
        return Kind::legacyLeftHighlight;
    case Kind::rightStrikethrough:
        return Kind::leftStrikethrough;
    default:
        return kind;
    }
}

bool isDelimiterFamily(Kind kind)
{
    // Only the left forms are listed, as family has already turned right ones into them.
    switch (family(kind)) {
    case Kind::leftEmphasis:
    case Kind::leftBold:
    case Kind::leftHighlight:
    case Kind::legacyLeftHighlight:
    case Kind::leftStrikethrough:
        return true;
    default:
        return false;
    }
}

} // namespace

void LToken::appendDescription(QString &out) const
{
    switch (kind) {
    case Kind::tabLevel:
        // A negative level counts as 0 and writes no tab.
        out.append(QString(static_cast<qsizetype>(qMax<qint64>(number, 0)), u'\t'));
        break;
    case Kind::string:
    case Kind::tag:
    case Kind::blockQuote:
    case Kind::dateRef:
        out.append(text);
        break;
    case Kind::heading:
        // Level 2 writes two hash signs and a space; the space is written even when the level is 0
        // or less.
        out.append(QString(static_cast<qsizetype>(qMax<qint64>(number, 0)), u'#'));
        out.append(u' ');
        break;
    case Kind::admonition:
        out.append(text);
        out.append(QLatin1String(" [!"));
        out.append(value);
        out.append(u']');
        break;
    case Kind::unordered:
        out.append(text);
        out.append(u' ');
        break;
    case Kind::ordered:
        out.append(QString::number(number));
        out.append(QLatin1String(". "));
        break;
    case Kind::codeBlockFence:
        out.append(QLatin1String("```"));
        out.append(text);
        break;
    case Kind::inlineCode:
        out.append(u'`');
        out.append(text);
        out.append(u'`');
        break;
    case Kind::bracket:
        out.append(u'[');
        out.append(text);
        out.append(u']');
        break;
    case Kind::backLink:
        out.append(QLatin1String("[["));
        out.append(text);
        out.append(QLatin1String("]]"));
        break;
    case Kind::url:
        // A url token brings its own round brackets, so a bracket token followed by one reads as a
        // whole link.
        out.append(u'(');
        out.append(text);
        out.append(u')');
        break;
    case Kind::image:
        out.append(QLatin1String("!["));
        out.append(text);
        out.append(u']');
        break;
    case Kind::taskMeta:
        out.append(text);
        out.append(u':');
        out.append(value);
        break;
    case Kind::footnoteRef:
        out.append(QLatin1String("[^"));
        out.append(text);
        out.append(u']');
        break;
    case Kind::htmlComment:
        out.append(QLatin1String("<!--"));
        out.append(text);
        out.append(QLatin1String("-->"));
        break;
    case Kind::task:
        // The list dash, the box and the space after it belong to the token, so the task's text
        // can follow directly.
        out.append(QLatin1String("- [ ] "));
        break;
    case Kind::doneTask:
        out.append(QLatin1String("- [x] "));
        break;
    case Kind::inProgressTask:
        out.append(QLatin1String("- [/] "));
        break;
    case Kind::cancelledTask:
        out.append(QLatin1String("- [-] "));
        break;
    case Kind::leftEmphasis:
    case Kind::rightEmphasis:
        // Opening and closing delimiters are written alike, so the text alone no longer tells
        // which side it was.
        out.append(u'*');
        break;
    case Kind::leftBold:
    case Kind::rightBold:
        out.append(QLatin1String("**"));
        break;
    case Kind::leftHighlight:
    case Kind::rightHighlight:
        out.append(QLatin1String("=="));
        break;
    case Kind::legacyLeftHighlight:
    case Kind::legacyRightHighlight:
        out.append(QLatin1String("::"));
        break;
    case Kind::leftStrikethrough:
    case Kind::rightStrikethrough:
        out.append(QLatin1String("~~"));
        break;
    case Kind::eol:
        out.append(u'\n');
        break;
    case Kind::end:
    case Kind::ignore:
        break;
    }
}

QString LToken::description() const
{
    QString out;
    appendDescription(out);
    return out;
}

// Not a full equality. Tab levels match whatever their number, end and ignore match their own
// kind, and a left delimiter matches its right one, so leftBold equals rightBold. Any other kind,
// such as string or eol, is unequal even to itself, so a search that relies on == will not find
// it.
bool operator==(const LToken &a, const LToken &b)
{
    if (a.kind == Kind::tabLevel || a.kind == Kind::end || a.kind == Kind::ignore)
        return a.kind == b.kind;
    return isDelimiterFamily(a.kind) && family(a.kind) == family(b.kind);
}

// Strict where == is loose: tab levels 1 and 2 are equal there but not here, and two strings with
// the same text are identical only here.
bool LToken::isIdentical(const LToken &other) const
{
    return kind == other.kind && number == other.number && text == other.text && value == other.value;
}

const char *toString(LToken::Kind kind)
{
    // No default, so a compiler that checks enum switches can point out a kind left out; the
    // question mark below is for a value outside the enum.
    switch (kind) {
    case Kind::tabLevel: return "tabLevel";
    case Kind::string: return "string";
    case Kind::heading: return "heading";
    case Kind::tag: return "tag";
    case Kind::blockQuote: return "blockQuote";
    case Kind::admonition: return "admonition";
    case Kind::dateRef: return "dateRef";
    case Kind::unordered: return "unordered";
    case Kind::ordered: return "ordered";
    case Kind::codeBlockFence: return "codeBlockFence";
    case Kind::inlineCode: return "inlineCode";
    case Kind::bracket: return "bracket";
    case Kind::backLink: return "backLink";
    case Kind::url: return "url";
    case Kind::image: return "image";
    case Kind::taskMeta: return "taskMeta";
    case Kind::footnoteRef: return "footnoteRef";
    case Kind::htmlComment: return "htmlComment";
    case Kind::task: return "task";
    case Kind::doneTask: return "doneTask";
    case Kind::inProgressTask: return "inProgressTask";
    case Kind::cancelledTask: return "cancelledTask";
    case Kind::leftEmphasis: return "leftEmphasis";
    case Kind::rightEmphasis: return "rightEmphasis";
    case Kind::leftBold: return "leftBold";
    case Kind::rightBold: return "rightBold";
    case Kind::leftHighlight: return "leftHighlight";
    case Kind::rightHighlight: return "rightHighlight";
    case Kind::legacyLeftHighlight: return "legacyLeftHighlight";
    case Kind::legacyRightHighlight: return "legacyRightHighlight";
    case Kind::leftStrikethrough: return "leftStrikethrough";
    case Kind::rightStrikethrough: return "rightStrikethrough";
    case Kind::eol: return "eol";
    case Kind::end: return "end";
    case Kind::ignore: return "ignore";
    }
    return "?";
}

QString LToken::debugString() const
{
    QString out = QString::fromLatin1(toString(kind));
    switch (kind) {
    case Kind::tabLevel:
    case Kind::heading:
    case Kind::ordered:
        out += QStringLiteral("(%1)").arg(number);
        break;
    case Kind::admonition:
    case Kind::taskMeta:
        // Both values go in with one arg call, so a %2 inside text stays as it is and is not
        // replaced by value.
        out += QStringLiteral("(%1, %2)").arg(text, value);
        break;
    case Kind::string:
    case Kind::tag:
    case Kind::blockQuote:
    case Kind::dateRef:
    case Kind::unordered:
    case Kind::codeBlockFence:
    case Kind::inlineCode:
    case Kind::bracket:
    case Kind::backLink:
    case Kind::url:
    case Kind::image:
    case Kind::footnoteRef:
    case Kind::htmlComment:
        out += QStringLiteral("(%1)").arg(text);
        break;
    // The other kinds, such as the delimiters and task boxes, print as their name alone.
    default:
        break;
    }
    return out;
}
