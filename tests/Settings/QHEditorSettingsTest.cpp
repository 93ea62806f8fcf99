/*
 * Runs the editor settings against real JSON files to check what is read, what is written and who
 * is told. A store is opened on a temporary path, defaults are registered on it, and the settings
 * object is built on top; a separate call then corrects sizes out of range. Tests change
 * preferences through setters and compare the file on disk, the keys the store reports as changed,
 * the posted notifications and the calls to a recording scheduler. Recorders are mostly created
 * after the settings, so that start-up is not counted.
 */
#include "Quillhive/Settings/QHEditorSettings.h"

#include "QHCore/Tasks/QHTaskNotificationScheduling.h"
#include "QHPlatform/QHFolderBookmark.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/QHTestSupport.h"

using QHTest::PostedNames;

namespace {

// The keys written to a store while it lives.
class WrittenKeys {
public:
    // The slot captures this object's address, so the recorder has to stay where it was built. It
    // sees only writes made after this point.
    explicit WrittenKeys(QHUserDefaults &defaults)
    {
        m_connection
            = QObject::connect(&defaults, &QHUserDefaults::changed, [this](const QString &key) { keys.append(key); });
    }
    // The connection has no receiver object that would end it, so without this line a later write
    // to the store would call into a destroyed recorder.
    ~WrittenKeys() { QObject::disconnect(m_connection); }
    // Keys in the order they were written; a key written twice appears twice.
    QStringList keys;

private:
    QMetaObject::Connection m_connection;
};

// Takes the scheduler's place and keeps its calls as text in one list, so a single comparison
// checks which calls came, their order and the stored values at that time.
class RecordingScheduler final : public QHTaskNotificationScheduling {
public:
    explicit RecordingScheduler(QHUserDefaults &defaults)
        : m_defaults(defaults)
    {
    }
    // Each call with the enabled key as the scheduler would read it at that moment.
    void requestAuthorization() override { calls.append(QStringLiteral("authorize")); }
    // Reads the store during the call itself, so a setter that called the scheduler before writing
    // its key would show the old value. For example, reconcile:1:2 means enabled is stored as true
    // and timing as 2.
    void reconcile() override
    {
        calls.append(QStringLiteral("reconcile:")
            + QString::number(m_defaults.boolForKey(QStringLiteral("taskNotificationsEnabled"))) + u':'
            + QString::number(m_defaults.integerForKey(QStringLiteral("taskNotificationTiming"))));
    }
    void removeAllTaskNotifications() override { calls.append(QStringLiteral("removeAll")); }
    QStringList calls;

private:
    // Only a reference, so the store has to outlive the scheduler; in the tests the fixture owns
    // it.
    QHUserDefaults &m_defaults;
};

class EditorSettings : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("settings.json")); }
    // A store as the application finds it at launch: whatever the file holds, defaults registered.
    QHUserDefaults &store()
    {
        // Built on first use, so a test can put a file in place with writeFile before the store
        // opens it. Later calls return the same store and register nothing again.
        if (!m_store) {
            m_store = std::make_unique<QHUserDefaults>(path());
            QHEditorSettings::registerDefaults(*m_store);
        }
        return *m_store;
    }
    // Replaces the whole file. The ASSERT makes this return early but does not stop the calling
    // test, and it needs the void return type.
    void writeFile(const QJsonObject &values)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(values).toJson());
    }
    // Reads from disk on every call, so a comparison shows what has really been saved and not what
    // the store holds in memory. A file that cannot be opened or parsed gives an empty object.
    QJsonObject fileContents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    // Creates the settings and corrects the sizes as two steps, because the constructor only
    // reads. A test that wants to see uncorrected values has to construct the object itself.
    std::unique_ptr<QHEditorSettings> make()
    {
        auto settings = std::make_unique<QHEditorSettings>(store());
        settings->correctStoredSizes();
        return settings;
    }

    QTemporaryDir m_dir;
    // Declared after the directory, so the store is gone before the directory and its file are
    // deleted.
    std::unique_ptr<QHUserDefaults> m_store;
};

} // namespace

TEST_F(EditorSettings, FirstLaunchReadsTheRegisteredValuesAndWritesNothing)
{
    QHUserDefaults &defaults = store();
    // Registration writes only the flag of the theme migration; the registered values themselves
    // stay out of the file. This snapshot is the baseline for the comparison at the end.
    const QJsonObject afterRegistration = fileContents();
    EXPECT_EQ(afterRegistration.keys(), QStringList { QStringLiteral("themePreferencesMigratedV1") });

    // Created before the settings, so a notification posted while they are built or corrected
    // would be caught too.
    PostedNames posted;
    const auto settings = make();
    EXPECT_EQ(settings->fontName(), QString());
    EXPECT_EQ(settings->fontSize(), 15);
    EXPECT_EQ(settings->lineSpacing(), 3);
    EXPECT_EQ(settings->paragraphSpacing(), 4);
    EXPECT_EQ(settings->documentWidth(), QHDocumentWidth::medium);
    EXPECT_EQ(settings->lightThemeName(), QStringLiteral("Light"));
    EXPECT_EQ(settings->darkThemeName(), QStringLiteral("Dark"));
    EXPECT_EQ(settings->zenIntensity(), 1);
    EXPECT_EQ(settings->typewriterPositionStep(), 2);
    EXPECT_EQ(settings->exportRetentionCount(), 5);
    EXPECT_EQ(settings->exportFrequency(), QHExportFrequency::weekly);
    EXPECT_EQ(settings->sharingTaskMode(), QHMarkdownToHTML::TaskExportMode::stripMetadata);
    EXPECT_TRUE(settings->followSystemAppearance());
    EXPECT_TRUE(settings->showFoldIndicator());
    EXPECT_TRUE(settings->keepCommentsPrivate());
    EXPECT_TRUE(settings->showInSpotlightAndSiri());
    EXPECT_FALSE(settings->preferZenMode());
    // Optional preferences have no registered value to fall back on and read as none, not as an
    // empty byte array or an invalid date.
    EXPECT_EQ(settings->exportDestinationBookmark(), std::nullopt);
    EXPECT_EQ(settings->lastScheduledExportDate(), std::nullopt);
    EXPECT_TRUE(settings->partsOfSpeechSelections().isEmpty());
    // Comparing the whole file shows that creation, the size correction and all the reads above
    // left it untouched.
    EXPECT_EQ(fileContents(), afterRegistration);
    EXPECT_TRUE(posted.names.isEmpty());
    // A registered value can be read but does not count as stored.
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("editorFontSize")));
}

// Stored values outside an enumeration's range, absent optional keys and values of another type
// than the preference's read as the fallbacks, and the odd value stays stored.
TEST_F(EditorSettings, StoredValuesReadWithTheirFallbacks)
{
    using Read = std::function<bool(const QHEditorSettings &)>;
    // One row is a key, the raw JSON put under it, and a check on the settings object that reads
    // it.
    struct Case {
        const char *key;
        QJsonValue stored;
        Read expectation;
    };
    // Enumerations are tried on both sides of their range: widths 4 and -1 read as medium, while 3
    // is still narrow. A stored 0 for spacing, zen intensity or typewriter position is a real
    // value and must not be taken for a missing one. A size of 8 is kept as well, so it lies
    // inside the allowed range.
    const std::vector<Case> cases {
        { "editorDocumentWidth", 4, [](auto &s) { return s.documentWidth() == QHDocumentWidth::medium; } },
        { "editorDocumentWidth", -1, [](auto &s) { return s.documentWidth() == QHDocumentWidth::medium; } },
        { "editorDocumentWidth", 3, [](auto &s) { return s.documentWidth() == QHDocumentWidth::narrow; } },
        { "exportFrequency", 7, [](auto &s) { return s.exportFrequency() == QHExportFrequency::weekly; } },
        { "exportFrequency", -1, [](auto &s) { return s.exportFrequency() == QHExportFrequency::weekly; } },
        { "exportFrequency", 2, [](auto &s) { return s.exportFrequency() == QHExportFrequency::onQuit; } },
        { "sharingTaskMode", 3,
            [](auto &s) { return s.sharingTaskMode() == QHMarkdownToHTML::TaskExportMode::stripMetadata; } },
        { "sharingTaskMode", 2,
            [](auto &s) { return s.sharingTaskMode() == QHMarkdownToHTML::TaskExportMode::stripLines; } },
        { "taskNotificationTiming", 9,
            [](auto &s) { return s.taskNotificationTiming() == QHTaskNotificationTiming::morningOf; } },
        { "taskNotificationTiming", 3,
            [](auto &s) { return s.taskNotificationTiming() == QHTaskNotificationTiming::dayBefore; } },
        { "dailyNoteSeed", 5, [](auto &s) { return s.dailyNoteSeed() == QHDailyNoteService::DailySeed::blank; } },
        { "dailyNoteSeed", 1,
            [](auto &s) { return s.dailyNoteSeed() == QHDailyNoteService::DailySeed::overdueTasks; } },
        { "zenIntensity", 0, [](auto &s) { return s.zenIntensity() == 0; } },
        { "typewriterPositionStep", 0, [](auto &s) { return s.typewriterPositionStep() == 0; } },
        { "editorLineSpacing", 0, [](auto &s) { return s.lineSpacing() == 0; } },
        { "editorFontSize", 8, [](auto &s) { return s.fontSize() == 8; } },
        // A size is a 32-bit float in the file, widened when read.
        { "editorFontSize", 15.1, [](auto &s) { return s.fontSize() == double(15.1f); } },
        // What the typed reads cannot convert reads as false, 0, the text fallback or none.
        { "strikethroughTasks", QJsonArray { 1 }, [](auto &s) { return !s.strikethroughDoneTasks(); } },
        { "exportRetentionCount", QJsonObject {}, [](auto &s) { return s.exportRetentionCount() == 0; } },
        { "lightThemeName", QJsonArray {}, [](auto &s) { return s.lightThemeName() == u"Light"; } },
        { "darkThemeName", true, [](auto &s) { return s.darkThemeName() == u"Dark"; } },
        { "editorFontName", QJsonObject {}, [](auto &s) { return s.fontName().isEmpty(); } },
        { "partsOfSpeechSelections", QStringLiteral("noun"),
            [](auto &s) { return s.partsOfSpeechSelections().isEmpty(); } },
        { "partsOfSpeechSelections", QJsonArray { QStringLiteral("noun"), 3 },
            [](auto &s) { return s.partsOfSpeechSelections().isEmpty(); } },
        { "partsOfSpeechSelections", QJsonArray { QStringLiteral("verb"), QStringLiteral("noun") },
            [](auto &s) {
                // Compared as a set, so the stored order, verb before noun, does not matter. In
                // the row above, one number among the strings empties the whole selection instead
                // of being dropped alone.
                return s.partsOfSpeechSelections() == QSet<QString> { "noun", "verb" };
            } },
        { "exportDestinationBookmark", 5, [](auto &s) { return !s.exportDestinationBookmark(); } },
        { "lastScheduledExportDate", QStringLiteral("last week"),
            [](auto &s) { return !s.lastScheduledExportDate(); } },
        { "lastScheduledExportDate", QStringLiteral("2025-03-04T05:06:07.000Z"),
            [](auto &s) {
                // The Z at the end of the text means UTC, so the expected time is built in UTC as
                // well; a local time would pass or fail by the machine's time zone.
                return s.lastScheduledExportDate() == QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
            } },
    };
    for (const Case &c : cases) {
        // A JSON document can only hold an array or an object, so the bare value is wrapped to be
        // printed: 4 shows up as [4] in the trace.
        SCOPED_TRACE(std::string(c.key) + " = " + QJsonDocument(QJsonArray { c.stored }).toJson().toStdString());
        // A directory for each row, because several rows use the same key and must not see each
        // other's values.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.json"));
        {
            // Writes through a plain store, which lets a row put a value of the wrong type under a
            // key. The block closes this store before the next one opens the file.
            QHUserDefaults writer(file);
            writer.setObject(QString::fromLatin1(c.key), c.stored);
        }
        QHUserDefaults defaults(file);
        QHEditorSettings::registerDefaults(defaults);
        QHEditorSettings settings(defaults);
        // Run for every row, so the check below also shows that an allowed value, such as a line
        // spacing of 0, passes through the correction unchanged.
        settings.correctStoredSizes();
        EXPECT_TRUE(c.expectation(settings));
        // Only the font size is exempt from this comparison. For every other key, reading an odd
        // value must not replace it with its fallback.
        if (QLatin1StringView(c.key) != "editorFontSize") {
            EXPECT_EQ(defaults.object(QString::fromLatin1(c.key)), c.stored) << "the stored value is left alone";
        }
    }
}

TEST_F(EditorSettings, SizesOutOfRangeAreCorrectedAfterCreation)
{
    // Zero spacing is allowed, so the spacings here are negative; -0.5 shows that a fraction below
    // zero is caught as well.
    writeFile({ { "editorFontSize", 5 }, { "editorLineSpacing", -1 }, { "editorParagraphSpacing", -0.5 } });
    // Built directly and not through make(), which would already have corrected the sizes before
    // the first check.
    QHEditorSettings settings(store());
    // Creation itself only reads.
    EXPECT_EQ(settings.fontSize(), 5);
    PostedNames posted;
    settings.correctStoredSizes();
    EXPECT_EQ(settings.fontSize(), 15);
    EXPECT_EQ(settings.lineSpacing(), 3);
    EXPECT_EQ(settings.paragraphSpacing(), 4);
    // Each of the three corrected sizes posts its own notification; they are not gathered into
    // one.
    EXPECT_EQ(posted.count(qhEditorSettingsChanged), 3);
    // The corrections are saved and not only applied in memory, so the next launch finds sizes
    // that are in range.
    const QJsonObject file = fileContents();
    EXPECT_EQ(file.value("editorFontSize").toDouble(), 15);
    EXPECT_EQ(file.value("editorLineSpacing").toDouble(), 3);
    EXPECT_EQ(file.value("editorParagraphSpacing").toDouble(), 4);
}

TEST_F(EditorSettings, ObserversOfTheSharedSettingsFindThemWholeWhileSizesAreCorrected)
{
    // The shared object reads the user's own settings file.
    QHUserDefaults &user = QHUserDefaults::standard();
    // Has to be stored before the shared object is first asked for in this process, since the
    // correction is expected to happen during that first call.
    user.setDouble(QStringLiteral("editorFontSize"), 5);
    QHEditorSettings::registerDefaults(user);
    QList<double> seen;
    // Delivery on the posting thread runs the observer inside the correction, before the outer
    // call to shared() has returned. The observer calls shared() again, so the object must be
    // fully constructed by then; entering the initialiser of a function's static variable a second
    // time is undefined in C++.
    const auto observer = QHNotificationCenter::defaultCenter().addObserver(qhEditorSettingsChanged, nullptr,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &) { seen.append(QHEditorSettings::shared().fontSize()); });
    QHEditorSettings &settings = QHEditorSettings::shared();
    // The observer captures the local list by reference, so it is removed before that list goes
    // out of scope.
    QHNotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(&settings, &QHEditorSettings::shared());
    // A single 15 says two things: one correction was posted, and the observer already saw the new
    // size and not the stored 5.
    EXPECT_EQ(seen, QList<double> { 15 });
    EXPECT_EQ(user.doubleForKey(QStringLiteral("editorFontSize")), 15);
}

TEST_F(EditorSettings, UnchangedWritesStaySilentAndChangesNotifyOnce)
{
    const auto settings = make();
    // Both recorders start after make(), so the lists hold only what the setters below cause.
    WrittenKeys written(store());
    PostedNames posted;
    std::vector<QHObservationRegistrar::Phase> phases;
    settings->observationRegistrar().observe(static_cast<int>(QHEditorSettings::Preference::fontSize),
        [&](int, QHObservationRegistrar::Phase phase) { phases.push_back(phase); });

    // None of these four is stored. 15 and Light equal the registered values, and none and the
    // empty set equal an absent key, so a setter has to compare with the value as read, not with
    // the file.
    settings->setFontSize(15);
    settings->setLightThemeName(QStringLiteral("Light"));
    settings->setExportDestinationBookmark(std::nullopt);
    settings->setPartsOfSpeechSelections({});
    EXPECT_TRUE(written.keys.isEmpty());
    EXPECT_TRUE(posted.names.isEmpty());
    EXPECT_TRUE(phases.empty());

    settings->setFontSize(15.1);
    // The running object gives back exactly 15.1, while the file gets the nearest 32-bit float,
    // about 15.1000004. After a relaunch the size therefore reads as that slightly larger number.
    EXPECT_EQ(settings->fontSize(), 15.1);
    EXPECT_EQ(written.keys, QStringList { "editorFontSize" });
    EXPECT_EQ(fileContents().value("editorFontSize").toDouble(), double(15.1f)) << "written as a 32-bit float";
    EXPECT_EQ(posted.names, QStringList { qhEditorSettingsChanged });
    // One change reaches a registered observer twice, once for each phase.
    EXPECT_EQ(phases.size(), 2u);
}

TEST_F(EditorSettings, EachPreferenceWritesItsKeyAndPostsAsItsRowSays)
{
    // All rows work on this one object, so their order counts. The rows that clear the bookmark
    // and the export date must follow the rows that set them, or there would be no key to remove.
    const auto settings = make();
    struct Case {
        const char *key;
        std::function<void(QHEditorSettings &)> change;
        QJsonValue written;
        QStringList posted;
    };
    const QString changed = qhEditorSettingsChanged;
    // Each row gives the key, the change, the JSON expected in the file and the notifications in
    // order. Enumerations are written as numbers, bytes as base64 text and dates as UTC text with
    // milliseconds. An empty last column means the preference changes without posting any of the
    // recorded notifications.
    const std::vector<Case> cases {
        { "autoTagNewNotes", [](auto &s) { s.setAutoTagNewNotes(false); }, false, {} },
        { "exportFrequency", [](auto &s) { s.setExportFrequency(QHExportFrequency::daily); }, 0, {} },
        { "focusDimmingMode", [](auto &s) { s.setFocusDimmingMode(2); }, 2, {} },
        { "editorDocumentWidth", [](auto &s) { s.setDocumentWidth(QHDocumentWidth::wide); }, 1, { changed } },
        { "strikethroughTasks", [](auto &s) { s.setStrikethroughDoneTasks(false); }, false, { changed } },
        { "dailyNoteSeed", [](auto &s) { s.setDailyNoteSeed(QHDailyNoteService::DailySeed::overdueTasks); }, 1,
            { changed } },
        { "partsOfSpeechSelections",
            [](auto &s) {
                // A set has no fixed order, so the words are sorted when written: verb and noun
                // end up as noun, verb, and the same selection always gives the same file.
                s.setPartsOfSpeechSelections({ "verb", "noun" });
            },
            QJsonArray { "noun", "verb" }, {} },
        { "keepCommentsPrivate", [](auto &s) { s.setKeepCommentsPrivate(false); }, false,
            { changed, qhKeepCommentsPrivateChanged } },
        { "showInSpotlightAndSiri", [](auto &s) { s.setShowInSpotlightAndSiri(false); }, false,
            { changed, QStringLiteral("QHShowInSpotlightAndSiriChanged") } },
        { "exportDestinationBookmark", [](auto &s) { s.setExportDestinationBookmark(QByteArray("/tmp")); },
            QStringLiteral("L3RtcA=="), {} },
        { "exportDestinationBookmark", [](auto &s) { s.setExportDestinationBookmark(std::nullopt); }, QJsonValue(),
            {} },
        { "lastScheduledExportDate",
            [](auto &s) { s.setLastScheduledExportDate(QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC)); },
            QStringLiteral("2025-01-02T03:04:00.000Z"), {} },
        { "lastScheduledExportDate", [](auto &s) { s.setLastScheduledExportDate(std::nullopt); }, QJsonValue(), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A new recorder for each row, so the list holds only this row's notifications.
        PostedNames posted;
        c.change(*settings);
        const QJsonObject file = fileContents();
        // A null expected value marks a removed key. It is checked with contains, because a
        // missing key reads as undefined, which is not equal to null.
        if (c.written.isNull())
            EXPECT_FALSE(file.contains(QLatin1StringView(c.key))) << "none removes the key";
        else
            EXPECT_EQ(file.value(QLatin1StringView(c.key)), c.written);
        // Compares the order too: where a preference has a notification of its own, the general
        // one is posted first.
        EXPECT_EQ(posted.names, c.posted);
    }
}

TEST_F(EditorSettings, TaskNotificationSwitchesReachTheSchedulerAfterTheKeyIsWritten)
{
    const auto settings = make();
    RecordingScheduler scheduler(store());
    // Only the address is handed over. The scheduler is a local variable, so it is taken out again
    // below, before the test ends.
    QHTaskNotificationScheduling::install(&scheduler);

    // Stored while notifications are off, this timing still matters: it is the 2 that the first
    // reconcile reads once they are turned on.
    settings->setTaskNotificationTiming(QHTaskNotificationTiming::eveningOf);
    EXPECT_TRUE(scheduler.calls.isEmpty()) << "timing while notifications are off only writes the key";
    settings->setTaskNotificationsEnabled(true);
    settings->setTaskNotificationTiming(QHTaskNotificationTiming::dayBefore);
    settings->setTaskNotificationsEnabled(false);
    QHTaskNotificationScheduling::install(nullptr);

    // Turning notifications on asks for authorization and then reconciles with timing 2. The
    // change to dayBefore reconciles again with timing 3. Turning them off removes everything and
    // does not reconcile.
    EXPECT_EQ(scheduler.calls, (QStringList { "authorize", "reconcile:1:2", "reconcile:1:3", "removeAll" }));
}

TEST_F(EditorSettings, ThemePreferencesMigrateOnceFromTheStoredTheme)
{
    // The last two fields are the names expected after the migration; none means that the key must
    // not have been written.
    struct Case {
        std::optional<QString> colourTheme;
        std::optional<QString> light;
        std::optional<QString> dark;
    };
    // A dark theme such as Nord goes to the dark key and the light key gets Light; a light theme
    // such as Sea Shell does the reverse, with Dark for the other side. The name has to match
    // exactly, so nord in lower case writes neither key.
    const std::vector<Case> cases {
        { QStringLiteral("Nord"), QStringLiteral("Light"), QStringLiteral("Nord") },
        { QStringLiteral("Sea Shell"), QStringLiteral("Sea Shell"), QStringLiteral("Dark") },
        { QStringLiteral("Dynamic"), QStringLiteral("Dynamic"), QStringLiteral("Dark") },
        { QStringLiteral("nord"), std::nullopt, std::nullopt },
        { std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colourTheme.value_or(QStringLiteral("(none)")).toStdString());
        QTemporaryDir dir;
        QHUserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
        if (c.colourTheme)
            defaults.setString(QStringLiteral("colourTheme"), *c.colourTheme);
        // Called on a store without registered defaults; with them, the unwritten keys would read
        // as Light and Dark instead of none.
        QHEditorSettings::migrateThemePreferences(defaults);
        // The flag is set in every row, even when there was no theme to carry over, so an unknown
        // or missing name also counts as migrated.
        EXPECT_TRUE(defaults.boolForKey(QStringLiteral("themePreferencesMigratedV1")));
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("lightThemeName")), c.light);
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("darkThemeName")), c.dark);

        // A later launch never migrates again, whatever it finds.
        defaults.setString(QStringLiteral("colourTheme"), QStringLiteral("Dracula"));
        // The key is cleared and a dark theme is stored, so a second migration would have to write
        // Dracula here. That the key stays absent shows the flag stopped it.
        defaults.removeObject(QStringLiteral("darkThemeName"));
        QHEditorSettings::migrateThemePreferences(defaults);
        EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("darkThemeName")));
    }
}

TEST_F(EditorSettings, LastOpenedNoteAndHiddenBadgesLiveInTheStoreOnly)
{
    // These calls take the store and need no settings object.
    QHUserDefaults &defaults = store();
    const QUuid id = QUuid::createUuid();
    QHEditorSettings::setLastOpenedNoteID(defaults, id);
    EXPECT_EQ(QHEditorSettings::lastOpenedNoteID(defaults), id);
    // The identifier is stored in upper case without braces, so other code that compares the text
    // directly has to use the same form.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("lastOpenedNoteID")), id.toString(QUuid::WithoutBraces).toUpper());
    QHEditorSettings::setLastOpenedNoteID(defaults, std::nullopt);
    EXPECT_EQ(QHEditorSettings::lastOpenedNoteID(defaults), std::nullopt);
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("lastOpenedNoteID")));
    // Text that is no identifier reads as none but is not deleted; only setting none removes the
    // key.
    defaults.setString(QStringLiteral("lastOpenedNoteID"), QStringLiteral("abc"));
    EXPECT_EQ(QHEditorSettings::lastOpenedNoteID(defaults), std::nullopt);
    EXPECT_TRUE(defaults.hasStoredValue(QStringLiteral("lastOpenedNoteID")));

    EXPECT_TRUE(QHEditorSettings::hiddenBikeBadges(defaults).isEmpty());
    PostedNames posted;
    QHEditorSettings::setHiddenBikeBadges(defaults, { "b", "a" });
    EXPECT_EQ(fileContents().value("bikeHiddenBadges"), QJsonArray({ "a", "b" }));
    // Unlike the setters of the settings object, this one does not compare first: the same set
    // written twice posts twice.
    QHEditorSettings::setHiddenBikeBadges(defaults, { "b", "a" });
    EXPECT_EQ(posted.count(QStringLiteral("com.quillhive.bikeBadgeVisibilityChanged")), 2);
    EXPECT_EQ(QHEditorSettings::hiddenBikeBadges(defaults), (QSet<QString> { "a", "b" }));
    // A plain string where an array belongs reads as no hidden badges and is not taken for a
    // single name.
    defaults.setString(QStringLiteral("bikeHiddenBadges"), QStringLiteral("a"));
    EXPECT_TRUE(QHEditorSettings::hiddenBikeBadges(defaults).isEmpty());
}

TEST_F(EditorSettings, SharingOptionsFollowFourPreferences)
{
    const auto settings = make();
    // These are the options a first launch gives: tags, comments and task metadata are stripped,
    // and no backlink resolver is filled in.
    QHMarkdownToHTML::SharingOptions options = settings->sharingOptions();
    EXPECT_TRUE(options.stripTags);
    EXPECT_TRUE(options.flattenBacklinks);
    EXPECT_TRUE(options.backlinkClickable);
    EXPECT_EQ(options.taskMode, QHMarkdownToHTML::TaskExportMode::stripMetadata);
    EXPECT_TRUE(options.stripComments);
    EXPECT_EQ(options.attachmentHandling, QHMarkdownToHTML::SharingOptions::AttachmentHandling::strip);
    EXPECT_FALSE(options.attachmentsMayBeAnyType);
    EXPECT_FALSE(options.backlinkResolver);

    int changes = 0;
    // The first function runs at once, and the preferences it reads are noted; the second runs
    // when one of them changes. If sharingOptions() skipped the observed getters, the count would
    // stay at 0.
    QHObservation::track([&] { options = settings->sharingOptions(); }, [&] { ++changes; });
    settings->setSharingTaskMode(QHMarkdownToHTML::TaskExportMode::keepAll);
    EXPECT_EQ(changes, 1) << "reading the options registers the preferences they come from";
    settings->setKeepCommentsPrivate(false);
    EXPECT_FALSE(settings->sharingOptions().stripComments);
}

TEST_F(EditorSettings, ExportDestinationResolvesItsBookmark)
{
    const auto settings = make();
    EXPECT_EQ(settings->exportDestinationPath(), std::nullopt);
    QTemporaryDir destination;
    settings->setExportDestinationBookmark(QHFolderBookmark::create(destination.path()));
    // Compared with the canonical path, because the temporary directory may be reached through a
    // symbolic link. The path has to be taken while the directory still exists, since it is empty
    // afterwards.
    EXPECT_EQ(settings->exportDestinationPath(), QDir(destination.path()).canonicalPath());
    // The bytes are copied before the directory is deleted, so they can be compared with what is
    // stored afterwards.
    const QByteArray bookmark = *settings->exportDestinationBookmark();
    destination.remove();
    // A folder that is gone gives no path, but asking for it must not clear the preference:
    // reading has no side effect on the stored bookmark.
    EXPECT_EQ(settings->exportDestinationPath(), std::nullopt);
    EXPECT_EQ(settings->exportDestinationBookmark(), bookmark) << "a bookmark that does not resolve stays";
}
