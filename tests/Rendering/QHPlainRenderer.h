#pragma once
// A renderer that styles nothing: each paragraph's text, followed by a line feed, with its kind
// and level as attributes, so tests can see what the loader asked for.

#include "QHCore/Rendering/QHMarkupRenderer.h"

class QHPlainRenderer : public QHMarkupRenderer {
public:
    const QHRenderTheme &theme() const override { return m_theme; }
    QHAttributedString render(const QString &text, const ParagraphType &type, int tabLevel) const override
    {
        return QHAttributedString(
            text + u'\n', { { QStringLiteral("type"), toString(type) }, { QStringLiteral("tabLevel"), tabLevel } });
    }

private:
    QHRenderTheme m_theme;
};
