#pragma once
// The update feed: an RSS 2.0 document whose items announce versions of Quillhive, trusted only
// when a detached Ed25519 signature over its exact bytes verifies with the configured public key.
//
//   <rss version="2.0" xmlns:quillhive="urn:quillhive:update-feed"><channel><title>Quillhive</title>
//     <item><title>Quillhive 1.2</title><quillhive:version>1.2</quillhive:version>
//       <quillhive:build>1.2.0</quillhive:build><link>https://example.org/notes/1.2</link></item>
//   </channel></rss>
//
// Nothing in a feed is downloaded or run: an item only names a version and a page about it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

struct QHUpdateItem {
    QString title;
    // The version users see ("1.2"); the build when the item names none.
    QString displayVersion;
    // What versions are compared by ("1.2.0"): dot-separated numbers, any suffix ignored.
    QString build;
    // The item's <link>; empty when it has none or it is not an absolute address.
    QUrl releaseNotesLink;

    friend bool operator==(const QHUpdateItem &, const QHUpdateItem &) = default;
};

namespace QHUpdateFeed {

inline constexpr const char *itemNamespace = "urn:quillhive:update-feed";
// Larger answers are refused before they are read whole.
inline constexpr qint64 maximumFeedBytes = 1 << 20;
inline constexpr qint64 maximumSignatureBytes = 1024;

// Whether the signature file (the Base64 text of the 64-byte signature, blanks around it allowed)
// verifies the feed's bytes with the public key (the Base64 text of its 32 raw bytes).
bool verify(const QByteArray &feed, const QByteArray &signatureText, const QString &publicKeyText);

// The items of the feed, in document order; items without a usable build are left out. None, with
// the reason in error, when the bytes are not an RSS 2.0 document (a document type declaration
// included: a feed needs none).
std::optional<QList<QHUpdateItem>> parse(const QByteArray &feed, QString *error = nullptr);

// Whether the build is a later version than the current one; false when either is no version.
bool isNewer(const QString &build, const QString &currentBuild);
// The latest item that is newer than the current build; the first of equals.
std::optional<QHUpdateItem> newestAfter(const QList<QHUpdateItem> &items, const QString &currentBuild);

} // namespace QHUpdateFeed
