#pragma once
// Pasted HTML (a fragment or a whole page) back into note Markdown: the application's own preview
// markup first (tags, dates, task metadata, note links, callouts), then blocks, inline elements,
// and what is left of the markup removed. Costs time linear in the text however many elements
// are left unclosed.

#include <QString>

namespace QHHTMLToMarkdown {

QString convert(const QString &html);

} // namespace QHHTMLToMarkdown
