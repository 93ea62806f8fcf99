#pragma once
// Looks for newer versions of Quillhive on the update feed the settings name, and tells. It only
// reads the feed and its signature: nothing is ever downloaded, installed or run. A feed whose
// signature does not verify with the configured public key is refused.
//
// A check is one cycle: fetch the feed and "<feed>.sig", verify, read the items, report to the
// delegate (found or not found, then any error, then the end of the cycle). A silent check shows
// nothing; a user-initiated one ends with an alert that says what it found.

#include "QHUpdateFeed.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

const QLoggingCategory &qhUpdatesLog();

struct QHUpdateError {
    // Our own errors carry this domain; a check that found nothing ends with noUpdateFound.
    static QString updaterDomain() { return QStringLiteral("com.quillhive.updater"); }
    enum Code {
        noUpdateFound = 1001,
        feedUnavailable = 2001,
        signatureRefused = 2002,
        feedUnreadable = 2003,
        invalidSettings = 2004,
    };

    QString domain;
    int code = 0;
    QString localizedDescription;

    bool isNoUpdate() const { return domain == updaterDomain() && code == noUpdateFound; }
};

class QHUpdaterDelegate {
public:
    enum class Check { userInitiated, scheduled, updateInformation };

    virtual ~QHUpdaterDelegate() = default;
    virtual void didFinishLoadingFeed(const QList<QHUpdateItem> &items) { }
    virtual void didFindValidUpdate(const QHUpdateItem &item) { }
    virtual void didNotFindUpdate() { }
    // The last report of every cycle.
    virtual void didFinishUpdateCycle(Check check, const std::optional<QHUpdateError> &error) { }
    virtual void didAbortWithError(const QHUpdateError &error) { }
};

class QHUpdater : public QObject {
    Q_OBJECT
public:
    // Settings keys: the feed's address, its Base64 public key, and the automatic-check switch
    // (on unless the user turned it off).
    static QString feedURLKey() { return QStringLiteral("QHUpdateFeedURL"); }
    static QString publicKeyKey() { return QStringLiteral("QHUpdatePublicKey"); }
    static QString automaticChecksKey() { return QStringLiteral("QHUpdateAutomaticallyChecks"); }

    // Registers the defaults of the settings above (the packager's feed and key when the build
    // names them), once per process.
    static void registerDefaults();
    // Whether a feed address is set.
    static bool hasFeed();

    explicit QHUpdater(QObject *parent = nullptr);
    ~QHUpdater() override;

    QHUpdaterDelegate *delegate() const { return m_delegate; }
    void setDelegate(QHUpdaterDelegate *delegate) { m_delegate = delegate; }

    // Checks can start only once the updater has been started.
    virtual void startUpdater();
    virtual bool automaticallyChecksForUpdates() const;
    virtual void setAutomaticallyChecksForUpdates(bool on);
    // Kept for the caller; the updater schedules no checks of its own.
    double updateCheckInterval() const { return m_interval; }
    void setUpdateCheckInterval(double seconds) { m_interval = seconds; }

    // Started and no cycle under way.
    virtual bool canCheckForUpdates() const;
    virtual bool sessionInProgress() const;

    // Fetches the update information without showing anything.
    virtual void checkForUpdateInformation();
    // The user asked: the cycle ends with an alert of what it found (or of why it failed).
    virtual void checkForUpdates();

private:
    void startCycle(QHUpdaterDelegate::Check check);
    QNetworkReply *get(const QUrl &address, qint64 limit);
    void feedArrived(QNetworkReply *reply);
    void signatureArrived(QNetworkReply *reply);
    void finish(const std::optional<QHUpdateItem> &found, const std::optional<QHUpdateError> &error);
    void presentResult(const std::optional<QHUpdateItem> &found, const std::optional<QHUpdateError> &error);

    QHUpdaterDelegate *m_delegate = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    bool m_started = false;
    bool m_inSession = false;
    QHUpdaterDelegate::Check m_check = QHUpdaterDelegate::Check::updateInformation;
    double m_interval = 0;
    QUrl m_feedURL;
    QByteArray m_feed;
};
