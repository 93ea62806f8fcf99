#pragma once
// The bytes of pictures that notes show from the web: one network access manager on a thread of
// its own, with a disk cache of its own ("qh-remote-images" in the cache folder, 128 MiB) behind a
// memory tier of 8 MiB. A cached answer is used whatever its age; the network is asked only on a
// miss. A request gives up after 15 seconds, and a body is refused while it streams as soon as
// it declares or passes 20 MiB. Every failure gives the same absent result.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace QHRemoteImageFetch {

inline constexpr qint64 maxBytes = 20971520;
inline constexpr int timeoutMilliseconds = 15000;
inline constexpr qint64 diskCacheBytes = 134217728;
inline constexpr qint64 memoryCacheBytes = 8388608;

// The text begins "http://" or "https://", exactly as written.
bool isRemote(const QString &address);

// How much one fetch may take: the largest body and the transfer time-out.
struct Limits {
    qint64 maxBytes = QHRemoteImageFetch::maxBytes;
    int timeoutMilliseconds = QHRemoteImageFetch::timeoutMilliseconds;
};

// A fetched body with the "Content-Type" the server gave (empty when none).
struct Response {
    QByteArray bytes;
    QString contentType;
};

// As data() below, under the given limits and with the content type.
void fetch(const QString &address, const Limits &limits, std::function<void(std::optional<Response>)> completion);

// Fetches the address; the completion runs once, on the fetch thread, with the bytes or none (an
// address that is not remote or not a URL, a network error or time-out, a status outside
// 200-299, an empty or oversized body).
void data(const QString &address, std::function<void(std::optional<QByteArray>)> completion);

// Empties the memory tier, so that the next request goes to the disk cache.
void dropMemoryTier();

} // namespace QHRemoteImageFetch
