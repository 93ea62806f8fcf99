#pragma once
// What a link card shows of its page: the title and the picture's reference in the picture
// source.

#include <QString>

#include <optional>

struct QHLinkPreview {
    std::optional<QString> title;
    std::optional<QString> imagePath;
    friend bool operator==(const QHLinkPreview &, const QHLinkPreview &) = default;
};

namespace QHWebAddress {
// The text as a web address when, trimmed, it is exactly one: no space inside, http or https (a
// text beginning with "www." gets "https://" in front), a host with a dot that neither begins nor
// ends it. None otherwise.
std::optional<QString> single(const QString &text);
// The video's identifier when the address points at a YouTube video, else none.
std::optional<QString> youTubeVideoID(const QString &address);
// The host as written, less a leading "www."; the text itself when it has no host.
QString site(const QString &address);
} // namespace QHWebAddress
