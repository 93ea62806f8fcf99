#include "QHCore/Collections/QHConfigWatcher.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "QHPlatform/QHNotificationCenter.h"

#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace QHCollectionTest;

namespace {

// Only the minute varies, so at(1) is earlier than at(2). It has to stay within 0 to 59, or the
// QTime is invalid.
QDateTime at(int minute)
{
    return QDateTime(QDate(2025, 3, 2), QTime(10, minute), Qt::UTC);
}

class CountingRegistry final : public QHProjectRegistry {
public:
    void ensureExists(const QSet<QString> &) override { }
    void invalidateCache() override { ++invalidations; }
    int invalidations = 0;
};

class CountingIcons final : public QHTagIconSource {
public:
    QHash<QString, QHTagIconEntry> loadAll() override { return {}; }
    void invalidateCache() override { ++invalidations; }
    int invalidations = 0;
};

class CountingTerms final : public QHProjectTermsSource {
public:
    std::optional<QHProjectTermsSnapshot> load() override
    {
        ++loads;
        return std::nullopt;
    }
    int loads = 0;
};

// Keeps the main thread's event loop turning for the whole time. A plain sleep would hold back the
// jobs and notifications queued for this thread, and the tests would see nothing posted.
void spin(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Records what the watcher announces on the main thread.
class ConfigWatcher : public EmptyRegistry {
protected:
    void SetUp() override
    {
        EmptyRegistry::SetUp();
        QHProjectRegistry::setRegistered(m_registry);
        QHTagIconSource::setRegistered(m_icons);
        QHProjectTerms::shared().setSource(m_terms);
        // Names are appended as they are delivered, so a test can check the order of the
        // notifications as well as their number.
        for (const QString &name : { qhProjectsChanged, qhTagIconsChanged })
            QHNotificationCenter::defaultCenter().addObserver(name, &m_context,
                QHNotificationCenter::Delivery::mainThread,
                [this](const QHNotification &n) { m_posted.append(n.name); });
        // The canonical path has symbolic links resolved. Every path in the tests is built from
        // it, so they all share one spelling of the folder.
        m_root = QDir(m_dir.path()).canonicalPath();
    }

    void TearDown() override
    {
        // These registrations would outlive the test. Withdrawing them keeps the next test from
        // reaching this one's counters.
        QHProjectRegistry::setRegistered(nullptr);
        QHTagIconSource::setRegistered(nullptr);
        QHProjectTerms::shared().setSource(nullptr);
        EmptyRegistry::TearDown();
    }

    // The content is the same "{}" each time, so it is the modification date that tells one write
    // from the next.
    void write(const QString &relative, const QDateTime &modified)
    {
        QHTest::writeFile(m_root + u'/' + relative, "{}", modified);
    }

    // Waits for the watcher's queue, then for the jobs it handed to the main thread.
    void settle(QHConfigWatcher &watcher, int quietMilliseconds = 400)
    {
        // The order matters: the first wait gives the file change time to be noticed. Asking for
        // idleness straight after a write could find the queue still empty. The last short wait
        // runs what the queue then posted to this thread.
        spin(quietMilliseconds);
        watcher.waitUntilIdle();
        spin(50);
    }

    QTemporaryDir m_dir;
    QString m_root;
    QObject m_context;
    QStringList m_posted;
    std::shared_ptr<CountingRegistry> m_registry = std::make_shared<CountingRegistry>();
    std::shared_ptr<CountingIcons> m_icons = std::make_shared<CountingIcons>();
    std::shared_ptr<CountingTerms> m_terms = std::make_shared<CountingTerms>();
};

} // namespace

TEST(ConfigWatcherDecision, PassesOnEachNewDateOfTheWatchedFolderOnce)
{
    const QString folder = QStringLiteral("/c/A/.config");
    // The memory between calls: decide() records here what it passed on, so the calls below depend
    // on their order.
    QHash<QString, QDateTime> passedOn;
    // Two of the six entries are passed on. tag-icons.json is marked as not present and so is
    // listed as a download. notes.json is not a known name, and the last two lie in another folder
    // and in a subfolder. The names come back sorted: projects.json is first although
    // terminology.json is listed first.
    const QList<QHConfigWatcher::Listed> first = {
        { folder + QStringLiteral("/terminology.json"), true, at(1) },
        { folder + QStringLiteral("/projects.json"), true, std::nullopt },
        { folder + QStringLiteral("/tag-icons.json"), false, at(1) },
        { folder + QStringLiteral("/notes.json"), true, at(1) },
        { QStringLiteral("/c/B/.config/projects.json"), true, at(2) },
        { folder + QStringLiteral("/sub/projects.json"), true, at(2) },
    };
    const QHConfigWatcher::Decision decision = QHConfigWatcher::decide(first, folder, passedOn);
    EXPECT_EQ(decision.namesToPassOn, QStringList({ "projects.json", "terminology.json" }));
    EXPECT_EQ(decision.downloads, QStringList({ folder + QStringLiteral("/tag-icons.json") }));

    // The same dates again: nothing; a file without a date is passed on once until it gets one.
    EXPECT_TRUE(QHConfigWatcher::decide(first, folder, passedOn).namesToPassOn.isEmpty());
    // projects.json goes from no date to at(3) and counts as new. tag-icons.json was only a
    // download before, so its at(1) has not been passed on yet. terminology.json still has at(1)
    // and is left out.
    const QList<QHConfigWatcher::Listed> second = {
        { folder + QStringLiteral("/projects.json"), true, at(3) },
        { folder + QStringLiteral("/tag-icons.json"), true, at(1) },
        { folder + QStringLiteral("/terminology.json"), true, at(1) },
    };
    EXPECT_EQ(QHConfigWatcher::decide(second, folder, passedOn).namesToPassOn,
        QStringList({ "projects.json", "tag-icons.json" }));

    EXPECT_TRUE(QHConfigWatcher::decide(second, std::nullopt, passedOn).namesToPassOn.isEmpty());
}

TEST_F(ConfigWatcher, AChangedProjectListIsPassedOnOnceAndNestedFilesAreIgnored)
{
    write(QStringLiteral(".config/projects.json"), at(1));
    write(QStringLiteral(".config/tag-icons.json"), at(1));
    QHConfigWatcher watcher;
    watcher.start(m_root);
    settle(watcher);
    // A start on a new folder passes on whatever is there.
    EXPECT_EQ(m_posted, QStringList({ qhProjectsChanged, qhTagIconsChanged }));
    // A reload both drops the cache and posts the name, so the counters and the posted list have
    // to agree.
    EXPECT_EQ(m_registry->invalidations, 1);
    EXPECT_EQ(m_icons->invalidations, 1);
    m_posted.clear();

    // Only this date moves, from at(1) to at(2). The icon file keeps its date and must not be
    // announced again.
    write(QStringLiteral(".config/projects.json"), at(2));
    settle(watcher);
    EXPECT_EQ(m_posted, QStringList({ qhProjectsChanged }));
    m_posted.clear();

    // Another pass with nothing new posts nothing.
    watcher.start(m_root);
    settle(watcher);
    EXPECT_TRUE(m_posted.isEmpty());

    // The three files have the right name in the wrong place: below .config, in the .config of a
    // subfolder, and in the root itself. The date at(5) is newer than any passed on, so only the
    // place can rule them out.
    write(QStringLiteral(".config/archive/projects.json"), at(5));
    write(QStringLiteral("Notes/.config/projects.json"), at(5));
    write(QStringLiteral("projects.json"), at(5));
    settle(watcher);
    EXPECT_TRUE(m_posted.isEmpty());
    // One for the start and one for the change to at(2).
    EXPECT_EQ(m_registry->invalidations, 2);
}

TEST_F(ConfigWatcher, AConfigFolderMadeLaterIsWatchedAndTermsAreReloadedWithoutANotification)
{
    QHConfigWatcher watcher;
    // There is no .config folder yet, so the watcher has to notice the folder as well as the file
    // made in it later.
    watcher.start(m_root);
    settle(watcher);
    EXPECT_TRUE(m_posted.isEmpty());

    // Counting from here leaves out any loads made before the file was written.
    const int loadsBefore = m_terms->loads;
    write(QStringLiteral(".config/terminology.json"), at(1));
    settle(watcher);
    EXPECT_EQ(m_terms->loads, loadsBefore + 1);
    EXPECT_TRUE(m_posted.isEmpty());
}

TEST_F(ConfigWatcher, StoppingKeepsWhatWasPassedOnAndAnotherCollectionStartsAfresh)
{
    QTemporaryDir otherDir;
    const QString other = QDir(otherDir.path()).canonicalPath();
    // Both collections get a project list with the same date, so the date alone cannot tell them
    // apart.
    write(QStringLiteral(".config/projects.json"), at(1));
    QHTest::writeFile(other + QStringLiteral("/.config/projects.json"), "{}", at(1));

    QHConfigWatcher watcher;
    watcher.start(m_root);
    settle(watcher);
    EXPECT_EQ(m_posted.size(), 1);

    watcher.stop();
    // Changed while stopped: nothing is posted now, but at(2) differs from the remembered at(1)
    // and is passed on by the next start.
    write(QStringLiteral(".config/projects.json"), at(2));
    settle(watcher);
    EXPECT_EQ(m_posted.size(), 1);
    // Back on the same folder: only what changed meanwhile.
    watcher.start(m_root);
    settle(watcher);
    EXPECT_EQ(m_posted.size(), 2);

    // The same date in another collection still counts: that collection's list is new here.
    watcher.start(other);
    settle(watcher);
    EXPECT_EQ(m_posted.size(), 3);
    // The collection watched before is no longer the active one: its changes are not passed on.
    write(QStringLiteral(".config/projects.json"), at(9));
    settle(watcher);
    EXPECT_EQ(m_posted.size(), 3);
}

TEST_F(ConfigWatcher, ReloadOfAnyOtherNameDoesNothing)
{
    // Names are compared with regard to case, so the capital P is enough to make this an unknown
    // name.
    QHConfigWatcher::reload(QStringLiteral("Projects.json"));
    QHConfigWatcher::reload(QStringLiteral("device-1.json"));
    // Gives a notification posted by mistake the time to arrive before the checks for nothing.
    spin(50);
    EXPECT_TRUE(m_posted.isEmpty());
    EXPECT_EQ(m_registry->invalidations, 0);
    EXPECT_EQ(m_icons->invalidations, 0);
}
