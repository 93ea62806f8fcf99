/*
 * Runs one update check at a time as a chain of network replies. startCycle() reads the address
 * and fetches the feed, feedArrived() keeps its bytes and fetches the signature, and
 * signatureArrived() verifies, parses and picks the newest item. Every outcome, failures included,
 * goes through finish(), which reports to the delegate, shows an alert if the user asked, and
 * frees the updater for the next check. m_inSession guards the members that hold the cycle's
 * state, so a second check cannot start until the first has ended.
 */
#include "QHUpdater.h"

#include "Quillhive/Widgets/QHAlert.h"
#include "QHBuildInfo.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

constexpr int kTransferTimeoutMS = 30'000;
// Marks a reply that get() cut off for its size. The network error alone would only say that the
// operation was cancelled, which does not tell the user why.
const char *const kTooLarge = "qhTooLarge";

// isNoUpdate() compares the domain as well as the code, so a result built without this domain
// would be shown as a failure.
QHUpdateError updaterError(QHUpdateError::Code code, const QString &description)
{
    return { QHUpdateError::updaterDomain(), code, description };
}

// A missing or blank setting comes back as an empty string, which hasFeed() counts as no feed.
QString setting(const QString &key)
{
    return QHUserDefaults::standard().stringForKey(key).value_or(QString()).trimmed();
}

} // namespace

// The level leaves debug messages off unless logging rules turn them on; warnings are still
// written.
const QLoggingCategory &qhUpdatesLog()
{
    static const QLoggingCategory category("com.quillhive.updates", QtInfoMsg);
    return category;
}

void QHUpdater::registerDefaults()
{
    QJsonObject defaults { { automaticChecksKey(), true } };
    // What the packager chose; an empty build setting puts no default in place.
    if (const QString feed = QHBuildInfo::defaultUpdateFeedURL(); !feed.isEmpty())
        defaults.insert(feedURLKey(), feed);
    if (const QString key = QHBuildInfo::defaultUpdatePublicKey(); !key.isEmpty())
        defaults.insert(publicKeyKey(), key);
    QHUserDefaults::standard().registerDefaults(defaults);
}

bool QHUpdater::hasFeed()
{
    return !setting(feedURLKey()).isEmpty();
}

QHUpdater::QHUpdater(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    registerDefaults();
}

QHUpdater::~QHUpdater() = default;

void QHUpdater::startUpdater()
{
    m_started = true;
}

// Nothing in the updater acts on this switch; whoever starts a silent check has to ask first.
bool QHUpdater::automaticallyChecksForUpdates() const
{
    return QHUserDefaults::standard().boolForKey(automaticChecksKey());
}

void QHUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    QHUserDefaults::standard().setBool(automaticChecksKey(), on);
}

bool QHUpdater::canCheckForUpdates() const
{
    return m_started && !m_inSession;
}

bool QHUpdater::sessionInProgress() const
{
    return m_inSession;
}

void QHUpdater::checkForUpdateInformation()
{
    startCycle(QHUpdaterDelegate::Check::updateInformation);
}

void QHUpdater::checkForUpdates()
{
    startCycle(QHUpdaterDelegate::Check::userInitiated);
}

void QHUpdater::startCycle(QHUpdaterDelegate::Check check)
{
    // A refused start sends the delegate no report at all, not even the end of a cycle, so a
    // caller that waits for one must ask canCheckForUpdates() beforehand.
    if (!canCheckForUpdates()) {
        qCDebug(qhUpdatesLog) << "update check not started: the updater is not started or is busy";
        return;
    }
    m_inSession = true;
    m_check = check;
    m_feed.clear();
    m_feedURL = QUrl(setting(feedURLKey()), QUrl::StrictMode);
    if (!m_feedURL.isValid() || (m_feedURL.scheme() != u"https" && m_feedURL.scheme() != u"http")) {
        // Reported from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, [this] {
            finish(std::nullopt,
                updaterError(QHUpdateError::invalidSettings,
                    QStringLiteral("The update feed address is not an http or https address.")));
        });
        return;
    }
    QNetworkReply *reply = get(m_feedURL, QHUpdateFeed::maximumFeedBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { feedArrived(reply); });
}

QNetworkReply *QHUpdater::get(const QUrl &address, qint64 limit)
{
    QNetworkRequest request(address);
    request.setTransferTimeout(kTransferTimeoutMS);
    // Redirects may go from http to https but not from https back to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quillhive/") + QHBuildInfo::version());
    QNetworkReply *reply = m_network->get(request);
    // An answer larger than any feed is cut off as it arrives, not read whole first.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        // The total is -1 when the server does not announce a size; then only the bytes received
        // count. An answer of exactly the limit passes.
        if (received > limit || total > limit) {
            // Set before abort(), which emits finished() while it runs: the handler connected
            // there already reads this property.
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    return reply;
}

void QHUpdater::feedArrived(QNetworkReply *reply)
{
    // Deleted later because this runs inside the reply's own signal; its data can still be read
    // below.
    reply->deleteLater();
    if (reply->property(kTooLarge).toBool() || reply->error() != QNetworkReply::NoError) {
        const QString reason
            = reply->property(kTooLarge).toBool() ? QStringLiteral("it is too large") : reply->errorString();
        finish(std::nullopt,
            updaterError(QHUpdateError::feedUnavailable,
                QStringLiteral("The update feed could not be loaded: %1.").arg(reason)));
        return;
    }
    m_feed = reply->readAll();
    // Only the path changes and a query stays: "/feed.xml?a=1" becomes "/feed.xml.sig?a=1". The
    // configured address is used, not one the feed was redirected to.
    QUrl signatureURL = m_feedURL;
    signatureURL.setPath(m_feedURL.path() + QStringLiteral(".sig"));
    QNetworkReply *signature = get(signatureURL, QHUpdateFeed::maximumSignatureBytes);
    connect(signature, &QNetworkReply::finished, this, [this, signature] { signatureArrived(signature); });
}

void QHUpdater::signatureArrived(QNetworkReply *reply)
{
    reply->deleteLater();
    const auto refuse = [this](const QString &why) {
        qCWarning(qhUpdatesLog).noquote() << "update feed refused:" << why;
        finish(std::nullopt,
            updaterError(QHUpdateError::signatureRefused, QStringLiteral("The update feed was refused: %1.").arg(why)));
    };
    if (reply->property(kTooLarge).toBool() || reply->error() != QNetworkReply::NoError) {
        refuse(QStringLiteral("it has no signature at %1 (%2)")
                   .arg(reply->url().toDisplayString(),
                       reply->property(kTooLarge).toBool() ? QStringLiteral("too large") : reply->errorString()));
        return;
    }
    // The check covers the raw bytes and comes before parsing, so a feed that fails it never
    // reaches the parser.
    if (!QHUpdateFeed::verify(m_feed, reply->readAll(), setting(publicKeyKey()))) {
        refuse(QStringLiteral("its signature does not verify with the configured public key"));
        return;
    }
    QString problem;
    const std::optional<QList<QHUpdateItem>> items = QHUpdateFeed::parse(m_feed, &problem);
    if (!items) {
        finish(std::nullopt,
            updaterError(
                QHUpdateError::feedUnreadable, QStringLiteral("The update feed could not be read: %1.").arg(problem)));
        return;
    }
    if (m_delegate)
        m_delegate->didFinishLoadingFeed(*items);
    const std::optional<QHUpdateItem> newest = QHUpdateFeed::newestAfter(*items, QHBuildInfo::build());
    // Exactly one of the two arguments is set. A feed without items is no failure and ends as
    // noUpdateFound.
    finish(newest,
        newest ? std::nullopt
               : std::optional(updaterError(
                   QHUpdateError::noUpdateFound, QStringLiteral("You already have the newest version of Quillhive."))));
}

void QHUpdater::finish(const std::optional<QHUpdateItem> &found, const std::optional<QHUpdateError> &error)
{
    // The delegate may start the next check from its last report; the state is settled first.
    const QPointer<QHUpdater> alive(this);
    if (m_delegate) {
        if (found)
            m_delegate->didFindValidUpdate(*found);
        else if (error && error->isNoUpdate())
            m_delegate->didNotFindUpdate();
        // "No update" is sent here as well, after didNotFindUpdate(), so delegates have to tell it
        // from a failure with isNoUpdate().
        if (error)
            m_delegate->didAbortWithError(*error);
    }
    // The alert runs its own event loop, in which the updater may be destroyed, hence the second
    // test of alive below. m_inSession is still true, so no other check starts behind the alert.
    if (alive && m_check == QHUpdaterDelegate::Check::userInitiated)
        presentResult(found, error);
    if (!alive)
        return;
    // Cleared before the last report, from which the launch probe's escalation starts a
    // user-initiated check; it would otherwise find the updater busy.
    m_inSession = false;
    if (m_delegate)
        m_delegate->didFinishUpdateCycle(m_check, error);
}

void QHUpdater::presentResult(const std::optional<QHUpdateItem> &found, const std::optional<QHUpdateError> &error)
{
    if (found) {
        const bool notes = found->releaseNotesLink.scheme() == u"https";
        const QHAlert alert { QStringLiteral("A new version of Quillhive is available"),
            QStringLiteral("Quillhive %1 is available; you have %2. Quillhive does not download or install "
                           "updates: get the new version the way you installed this one.")
                .arg(found->displayVersion, QHBuildInfo::version()),
            QHAlert::Style::informational,
            notes ? QStringList { QStringLiteral("OK"), QStringLiteral("Release Notes") }
                  : QStringList { QStringLiteral("OK") } };
        // Index 1 is the second button, Release Notes, which is offered only for an https link.
        if (alert.runModal() == 1 && notes)
            QDesktopServices::openUrl(found->releaseNotesLink);
        return;
    }
    if (!error || error->isNoUpdate()) {
        QHAlert {
            QStringLiteral("No Updates Available"), QStringLiteral("Quillhive is up to date."),
            QHAlert::Style::informational, {}
        }.runModal();
        return;
    }
    QHAlert { QStringLiteral("Update Error"), error->localizedDescription, QHAlert::Style::warning, {} }.runModal();
}
