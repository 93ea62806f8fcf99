/*
 * Prepares an exported page's pictures and files along one of two routes. For a self-contained
 * page, the local sources are listed, their files are encoded on a small thread pool, and the
 * resulting addresses are put into the HTML within a size limit. For a page with a folder beside
 * it, the files are copied and the links rewritten to the copies. Both routes compare sources in
 * percent-decoded form, and nothing is kept between calls apart from the compiled expressions.
 */
#include "QHCore/Export/QHPagePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>

namespace {

bool isWebOrData(const QString &source)
{
    return source.startsWith(QStringLiteral("http://")) || source.startsWith(QStringLiteral("https://"))
        || source.startsWith(QStringLiteral("data:"));
}

QString decoded(const QString &text)
{
    // "a%20b.png" becomes "a b.png". Escapes that aren't valid UTF-8, such as "%FF", decode to the
    // replacement character; the text is then kept as written, unless it held that character
    // already.
    const QString result = QUrl::fromPercentEncoding(text.toUtf8());
    return result.contains(QChar::ReplacementCharacter) && !text.contains(QChar::ReplacementCharacter) ? text : result;
}

} // namespace

QStringList QHPagePictures::localPictureSources(const QString &html)
{
    QStringList sources;
    if (!html.contains(QStringLiteral("<img")))
        return sources;
    static const QRegularExpression picture(QStringLiteral(R"re(<img\s[^>]*?src="([^"]*)")re"));
    for (auto it = picture.globalMatch(html); it.hasNext();) {
        const QString source = it.next().captured(1);
        if (source.isEmpty() || isWebOrData(source))
            continue;
        // Decoded before the duplicate test, so "a%20b.png" and "a b.png" count as one source.
        const QString plain = decoded(source);
        if (!sources.contains(plain))
            sources.append(plain);
    }
    return sources;
}

std::optional<QByteArray> QHPagePictures::dataURI(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even when reading stops early, so the error check keeps a
    // cut-off picture from being embedded.
    if (file.error() != QFile::NoError)
        return std::nullopt;
    // Judged by the file name's extension alone, not the contents. An unknown extension gives the
    // default type and so no address.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    const QByteArray prefix = "data:" + type.name().toLatin1() + ";base64,";
    QByteArray uri;
    // Base64 writes four characters for each started group of three bytes: 10 bytes give (10 + 2)
    // / 3 * 4 = 16.
    uri.reserve(prefix.size() + (bytes.size() + 2) / 3 * 4);
    uri += prefix;
    uri += bytes.toBase64();
    return uri;
}

QHash<QString, QByteArray> QHPagePictures::dataURIs(const QMap<QString, QString> &filesBySource)
{
    using Pair = std::pair<QString, QString>;
    QList<Pair> pairs;
    for (auto it = filesBySource.constBegin(); it != filesBySource.constEnd(); ++it)
        pairs.append({ it.key(), it.value() });
    QHash<QString, QByteArray> result;
    if (pairs.isEmpty())
        return result;
    // A pool of its own holds the limit without changing the global pool. The call blocks until
    // the last file is encoded, so it mustn't be made on the main thread.
    QThreadPool pool;
    pool.setMaxThreadCount(filesAtOnce);
    const QList<std::optional<QByteArray>> encoded = QtConcurrent::blockingMapped<QList<std::optional<QByteArray>>>(
        &pool, pairs, [](const Pair &pair) { return dataURI(pair.second); });
    // The mapped results come back in the order of the input, so the index ties each address to
    // its source.
    for (qsizetype i = 0; i < pairs.size(); ++i)
        if (encoded[i])
            result.insert(pairs[i].first, *encoded[i]);
    return result;
}

QByteArray QHPagePictures::replacingPictureSources(
    const QString &html, const QHash<QString, QByteArray> &dataURIs, qsizetype limit)
{
    if (!html.contains(QStringLiteral("<img")))
        return html.toUtf8();
    // First the page's own text with a mark in each src that gets an address, so that the
    // empty pictures are taken out of a small text; then the addresses go in as bytes.
    static const QRegularExpression attribute(QStringLiteral(R"re(src="([^"]*)")re"));
    // The random part keeps the mark from matching anything the page itself says.
    const QString mark = QStringLiteral("qh-embed-") + QUuid::createUuid().toString(QUuid::Id128) + u'-';
    // These point into the caller's hash, which must stay unchanged until the bytes are copied at
    // the end.
    QList<const QByteArray *> embeddedURIs;
    QString marked;
    marked.reserve(html.size());
    qsizetype copied = 0;
    qsizetype embedded = 0;
    for (auto it = attribute.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        marked += QStringView(html).mid(copied, m.capturedStart() - copied);
        copied = m.capturedEnd();
        const QString source = m.captured(1);
        if (isWebOrData(source)) {
            marked += m.captured(0);
            continue;
        }
        auto found = dataURIs.constFind(decoded(source));
        if (found == dataURIs.constEnd())
            found = dataURIs.constFind(source);
        // The limit counts every occurrence, since a repeated picture is copied in each time. With
        // a limit of 100 and addresses of 60, 50 and 30, the first goes in, the second exceeds the
        // 40 left, and the third still fits, for 90 in all. Subtracting rather than adding keeps
        // the test from overflowing.
        if (found == dataURIs.constEnd() || found->size() > limit - embedded) {
            marked += QStringLiteral("src=\"\"");
            continue;
        }
        embedded += found->size();
        marked += QStringLiteral("src=\"") + mark + QString::number(embeddedURIs.size()) + u'"';
        embeddedURIs.append(&*found);
    }
    marked += QStringView(html).mid(copied);
    if (marked.contains(QStringLiteral("src=\"\""))) {
        // The lookaheads stop a match from running past one figure's end into the next. A dot
        // doesn't match a line break, so only figures written on one line are taken.
        static const QRegularExpression figure(
            QStringLiteral(R"re(<figure class="qh-figure">(?:(?!</figure>).)*?src=""(?:(?!</figure>).)*?</figure>)re"));
        static const QRegularExpression emptyPicture(QStringLiteral(R"re(<img\s[^>]*src=""[^>]*>)re"));
        // Figures go before single pictures; the other way round, the empty src that identifies a
        // figure would be gone and its caption would stay behind.
        marked.replace(figure, QString());
        marked.replace(emptyPicture, QString());
    }
    const QByteArray page = marked.toUtf8();
    const QByteArray markBytes = mark.toLatin1();
    QByteArray out;
    out.reserve(std::min<qsizetype>(page.size() + embedded, std::max<qsizetype>(limit, page.size())));
    qsizetype from = 0;
    // Each mark carries its own number, so the remaining ones still find their addresses after a
    // removed figure took some marks with it. The digits end at the closing quote written after
    // them.
    for (qsizetype at = page.indexOf(markBytes); at >= 0; at = page.indexOf(markBytes, from)) {
        out.append(page.constData() + from, at - from);
        qsizetype digits = at + markBytes.size();
        qsizetype index = 0;
        while (digits < page.size() && page[digits] >= '0' && page[digits] <= '9')
            index = index * 10 + (page[digits++] - '0');
        if (index < embeddedURIs.size())
            out += *embeddedURIs[index];
        from = digits;
    }
    out.append(page.constData() + from, page.size() - from);
    return out;
}

QString QHPagePictures::assetPath(const QString &filePath)
{
    const QString name = QFileInfo(filePath).fileName();
    // The listed characters stay as they are; others that a URL path can't hold are encoded, so "a
    // b#1.png" gives "assets/a%20b%231.png". A double quote is encoded too and can't end the
    // attribute.
    const QByteArray encoded = QUrl::toPercentEncoding(name, "!$&'()*+,;=:@-._~");
    return QStringLiteral("assets/") + (encoded.isEmpty() ? name : QString::fromLatin1(encoded));
}

QString QHPagePictures::rewritingAssetLinks(const QString &html, const QHash<QString, QString> &mapping)
{
    static const QRegularExpression link(QStringLiteral(R"re((src|href)="([^"]+)")re"));
    QString out;
    qsizetype copied = 0;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(copied, m.capturedStart() - copied);
        copied = m.capturedEnd();
        const QString value = m.captured(2);
        // The lookup leaves out the fragment: "notes/a%20b.pdf#p2" is tried as "notes/a b.pdf",
        // then "notes/a%20b.pdf", then "a b.pdf". The first hit wins, so a full path goes before a
        // bare file name.
        const QString path = value.left(value.indexOf(u'#') < 0 ? value.size() : value.indexOf(u'#'));
        const QString plain = decoded(path);
        auto found = mapping.constFind(plain);
        if (found == mapping.constEnd())
            found = mapping.constFind(path);
        if (found == mapping.constEnd())
            found = mapping.constFind(plain.section(u'/', -1));
        if (found == mapping.constEnd()) {
            out += m.captured(0);
            continue;
        }
        out += m.captured(1) + QStringLiteral("=\"") + *found + u'"';
    }
    out += QStringView(html).mid(copied);
    return out;
}

QString QHPagePictures::copyingAssets(
    const QString &folder, const QString &html, const QMap<QString, QString> &references, QStringList *failures)
{
    const QDir assets(QDir(folder).filePath(QStringLiteral("assets")));
    QDir().mkpath(assets.path());
    QHash<QString, QString> links;
    for (auto it = references.constBegin(); it != references.constEnd(); ++it) {
        const QString destination = assets.filePath(QFileInfo(it.value()).fileName());
        // Two references to one file share a copy: the second finds it there and is linked as
        // well. If the folder couldn't be made, each copy fails here and is reported.
        if (!QFileInfo::exists(destination) && !QFile::copy(it.value(), destination)) {
            if (failures && !failures->contains(QFileInfo(it.value()).fileName()))
                failures->append(QFileInfo(it.value()).fileName());
            // Without an entry in the links, the page keeps this reference as it was written.
            continue;
        }
        links.insert(it.key(), assetPath(it.value()));
    }
    return rewritingAssetLinks(html, links);
}
