/*
 * Equality and hashing of the highlighter's line states, and ready-made contexts for the common
 * paragraph kinds. Both functions look at the same fields for a given kind, so equal states hash
 * equally, as hash containers need. Each factory starts from default values and sets just what
 * differs, leaving language, line state, selection and focus to the caller.
 */
#include "QHRenderContext.h"

#include <QHashFunctions>

bool operator==(const QHCodeLineState::Inside &a, const QHCodeLineState::Inside &b)
{
    using Kind = QHCodeLineState::Inside::Kind;
    if (a.kind != b.kind)
        return false;
    // Fields that a kind does not use are left out: two strings with the same closer and escapes
    // are equal even at different depths.
    switch (a.kind) {
    case Kind::comment:
        return a.close == b.close && a.depth == b.depth;
    case Kind::string:
        return a.close == b.close && a.escapes == b.escapes;
    case Kind::code:
    case Kind::tag:
        return true;
    }
    return true;
}

size_t qHash(const QHCodeLineState &state, size_t seed) noexcept
{
    using Kind = QHCodeLineState::Inside::Kind;
    const QHCodeLineState::Inside &inside = state.inside;
    // The brace depth is hashed for every kind because state equality compares it for every kind.
    seed = qHashMulti(seed, static_cast<int>(inside.kind), state.braces);
    switch (inside.kind) {
    case Kind::comment:
        return qHashMulti(seed, inside.close, inside.depth);
    case Kind::string:
        return qHashMulti(seed, inside.close, inside.escapes);
    case Kind::code:
    case Kind::tag:
        break;
    }
    return seed;
}

QHRenderContext QHRenderContext::codeBlockFence()
{
    QHRenderContext context;
    context.suppressSpellCheck = true;
    return context;
}

QHRenderContext QHRenderContext::codeBlockFenceUnpaired()
{
    QHRenderContext context = codeBlockFence();
    context.isUnpairedFence = true;
    return context;
}

QHRenderContext QHRenderContext::codeBlockContent()
{
    QHRenderContext context;
    context.suppressSpellCheck = true;
    context.isInsideCodeBlock = true;
    return context;
}

QHRenderContext QHRenderContext::tableRow(TableRole role)
{
    QHRenderContext context;
    context.isInsideTable = true;
    context.tableRole = role;
    return context;
}

QHRenderContext QHRenderContext::blockQuote(int level)
{
    QHRenderContext context;
    context.quoteLevel = level;
    return context;
}

QHRenderContext QHRenderContext::htmlComment()
{
    QHRenderContext context;
    context.suppressSpellCheck = true;
    context.isInsideComment = true;
    return context;
}
