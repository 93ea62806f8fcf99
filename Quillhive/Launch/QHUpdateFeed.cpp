/*
 * Checks the signature of an update feed, reads its RSS items and picks the one with the highest
 * build above the current one. parse does not look at any signature, so a caller that needs a
 * signed feed must call verify on the same bytes first. Builds go through one version helper, both
 * when readItem accepts an item and when isNewer ranks two. A malformed document fails as a whole,
 * whereas an item without a usable build is only left out.
 */
#include "QHUpdateFeed.h"

#include <QVersionNumber>
#include <QXmlStreamReader>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int kPublicKeyBytes = 32;
constexpr int kSignatureBytes = 64;

std::optional<QByteArray> base64(const QByteArray &text)
{
    // Whitespace around the text is trimmed, but a foreign character inside it, such as a line
    // break, gives none instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional(*decoded) : std::nullopt;
}

std::optional<QVersionNumber> version(const QString &text)
{
    // Trailing zeros carry no meaning: 1.2 and 1.2.0 are the same version.
    const QVersionNumber number = QVersionNumber::fromString(text.trimmed());
    // Tested before normalizing: "0" is a valid number, yet stripping its zeros leaves a null
    // version.
    if (number.isNull())
        return std::nullopt;
    return number.normalized();
}

// The text of the current element, which must hold nothing but text.
QString elementText(QXmlStreamReader &reader)
{
    // A child element raises an error in the reader, which later makes parse fail the whole
    // document.
    return reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
}

std::optional<QHUpdateItem> readItem(QXmlStreamReader &reader)
{
    QHUpdateItem item;
    while (reader.readNextStartElement()) {
        // The namespace decides, not the prefix, so a version or build element outside it is
        // skipped.
        const bool ours = reader.namespaceUri() == QLatin1String(QHUpdateFeed::itemNamespace);
        const bool plain = reader.namespaceUri().isEmpty();
        if (plain && reader.name() == u"title") {
            item.title = elementText(reader);
        } else if (plain && reader.name() == u"link") {
            // A broken or relative link is not stored, but the item stays.
            const QUrl link(elementText(reader), QUrl::StrictMode);
            if (link.isValid() && !link.isRelative())
                item.releaseNotesLink = link;
        } else if (ours && reader.name() == u"version") {
            item.displayVersion = elementText(reader);
        } else if (ours && reader.name() == u"build") {
            item.build = elementText(reader);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError() || !version(item.build))
        return std::nullopt;
    if (item.displayVersion.isEmpty())
        item.displayVersion = item.build;
    return item;
}

} // namespace

bool QHUpdateFeed::verify(const QByteArray &feed, const QByteArray &signatureText, const QString &publicKeyText)
{
    const std::optional<QByteArray> signature = base64(signatureText);
    const std::optional<QByteArray> key = base64(publicKeyText.toLatin1());
    // The lengths must be checked before the calls below, which are told to read 32 and 64 bytes
    // through bare pointers.
    if (!signature || signature->size() != kSignatureBytes || !key || key->size() != kPublicKeyBytes)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(
            EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key->constData()), kPublicKeyBytes),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!publicKey || !context)
        return false;
    // Ed25519 signs the message itself: no digest is named.
    return EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature->constData()),
               kSignatureBytes, reinterpret_cast<const unsigned char *>(feed.constData()), size_t(feed.size()))
        == 1;
}

std::optional<QList<QHUpdateItem>> QHUpdateFeed::parse(const QByteArray &feed, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QXmlStreamReader reader(feed);
    QList<QHUpdateItem> items;
    bool sawChannel = false;
    // Walks to the root element by hand, so that a document type declaration is refused before
    // anything could expand its entities.
    while (!reader.atEnd() && !reader.isStartElement()) {
        if (reader.readNext() == QXmlStreamReader::DTD)
            return fail(QStringLiteral("the feed declares a document type"));
    }
    if (reader.hasError())
        return fail(reader.errorString());
    if (reader.name() != u"rss" || !reader.namespaceUri().isEmpty())
        return fail(QStringLiteral("the feed is not an RSS document"));
    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel" || !reader.namespaceUri().isEmpty()) {
            reader.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (reader.readNextStartElement()) {
            if (reader.name() == u"item" && reader.namespaceUri().isEmpty()) {
                if (std::optional<QHUpdateItem> item = readItem(reader))
                    items.append(std::move(*item));
            } else {
                reader.skipCurrentElement();
            }
        }
    }
    // Reads to the end, so that anything broken after the channel still fails the document.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return fail(reader.errorString());
    // A feed with a channel but no usable item gives an empty list, which is not a failure.
    if (!sawChannel)
        return fail(QStringLiteral("the feed has no channel"));
    return items;
}

// Segments are compared as numbers: 1.10 is newer than 1.9, and 1.2.0 is not newer than 1.2. When
// either text has no leading number, the answer is false.
bool QHUpdateFeed::isNewer(const QString &build, const QString &currentBuild)
{
    const std::optional<QVersionNumber> offered = version(build);
    const std::optional<QVersionNumber> current = version(currentBuild);
    return offered && current && QVersionNumber::compare(*offered, *current) > 0;
}

std::optional<QHUpdateItem> QHUpdateFeed::newestAfter(const QList<QHUpdateItem> &items, const QString &currentBuild)
{
    std::optional<QHUpdateItem> newest;
    for (const QHUpdateItem &item : items) {
        // The best item so far is the bar for the next. With current build 5 and items 4, 7, 6 and
        // 7, the 4 fails against 5, the first 7 is taken, 6 fails, and the second 7 is not newer,
        // so the first stays.
        if (isNewer(item.build, newest ? newest->build : currentBuild))
            newest = item;
    }
    return newest;
}
