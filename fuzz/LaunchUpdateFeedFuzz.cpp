// An update feed as any server may send it: reading it never stops the application, only items
// with a usable build come out, and no signature made up from the feed's own bytes verifies it
// with a real key.

#include "Quillhive/Launch/QHUpdateFeed.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <openssl/evp.h>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "update feed fuzz: %s\n", what);
        std::abort();
    }
}

// The public key of a fixed private key, as the settings hold one.
const QString &publicKey()
{
    static const QString text = [] {
        const QByteArray secret(32, 'q');
        const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            EVP_PKEY_new_raw_private_key(
                EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(secret.constData()), 32),
            &EVP_PKEY_free);
        QByteArray raw(32, Qt::Uninitialized);
        size_t length = 32;
        require(key && EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length),
            "no test key");
        return QString::fromLatin1(raw.toBase64());
    }();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray feed(reinterpret_cast<const char *>(data), qsizetype(size));
    // A signature cut from the input itself: any verdict but "no" would be a forgery.
    require(!QHUpdateFeed::verify(feed, feed.right(64).toBase64(), publicKey()),
        "a feed verified with a made-up signature");

    QString problem;
    const std::optional<QList<QHUpdateItem>> items = QHUpdateFeed::parse(feed, &problem);
    if (!items) {
        require(!problem.isEmpty(), "a refused feed gave no reason");
        return 0;
    }
    for (const QHUpdateItem &item : *items) {
        require(!item.build.isEmpty() && !item.displayVersion.isEmpty(), "an item without a build came out");
        require(item.releaseNotesLink.isEmpty() || !item.releaseNotesLink.isRelative(), "a relative link came out");
    }
    if (const std::optional<QHUpdateItem> newest = QHUpdateFeed::newestAfter(*items, QStringLiteral("0")))
        require(QHUpdateFeed::isNewer(newest->build, QStringLiteral("0")), "the newest item is not newer");
    return 0;
}
