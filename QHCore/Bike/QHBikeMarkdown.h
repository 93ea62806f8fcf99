#pragma once
// An outline read as Markdown, for the features that search or show an outline's text. The
// outline format's reader registers itself here; while none is registered no outline has text.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace QHBikeMarkdown {

// The Markdown of the outline in the bytes (a ".bike" or ".html" file, or a package's text file);
// none when the bytes are no outline. Called from any thread.
using Reader = std::function<std::optional<QString>(const QByteArray &data)>;

void setReader(Reader reader);
// None when no reader is registered or it refuses the bytes.
std::optional<QString> markdown(const QByteArray &data);

} // namespace QHBikeMarkdown
