/*
 * Words the refusal of a property name for the user; neither text looks at errorCase(), so a
 * second case would need its own here.
 */
#include "QHFrontMatterError.h"

QString QHFrontMatterError::errorDescription() const
{
    return QStringLiteral("The property name \u201C%1\u201D can\u2019t be saved in the note.").arg(m_key);
}

QString QHFrontMatterError::recoverySuggestion() const
{
    return QStringLiteral("Choose a name without a colon that doesn\u2019t begin with a space, \u201C- \u201D or "
                          "\u201C---\u201D and isn\u2019t id, created, title or a name beginning with qh-.");
}
