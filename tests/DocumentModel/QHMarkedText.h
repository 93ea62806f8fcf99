#pragma once
// Texts with their caret "|" or selection "«…»" written into them, as the document model's
// command tables show them.

#include "QHPlatform/QHRange.h"

#include <QString>

namespace QHDocumentModelTest {

struct Marked {
    QString text;
    QHRange selection;
};

inline Marked parse(const QString &marked)
{
    Marked out;
    out.text = marked;
    const qsizetype caret = marked.indexOf(u'|');
    if (caret >= 0) {
        out.text.remove(caret, 1);
        out.selection = { caret, 0 };
        return out;
    }
    const qsizetype open = out.text.indexOf(u'«');
    out.text.remove(open, 1);
    const qsizetype close = out.text.indexOf(u'»');
    out.text.remove(close, 1);
    out.selection = { open, close - open };
    return out;
}

inline QString show(const QString &text, QHRange selection)
{
    QString out = text;
    if (selection.length == 0)
        return out.insert(selection.location, u'|');
    out.insert(selection.end(), u'»');
    return out.insert(selection.location, u'«');
}

} // namespace QHDocumentModelTest
