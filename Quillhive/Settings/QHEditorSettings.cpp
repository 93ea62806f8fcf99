/*
 * Holds the editor's preferences in memory, loaded once from the user defaults and written back as
 * they change. Registration of the defaults and the theme migration have to come before the first
 * shared(), since the constructor reads the store a single time and later registrations do not
 * reach the fields. The generated setters all go through assign(), which tells the registrar,
 * stores the value, posts the change where asked and runs the side effects in afterChange(). The
 * last opened note and the hidden bike badges are not kept in fields: their static functions read
 * and write the store directly.
 */
#include "QHEditorSettings.h"

#include "QHCore/Bike/QHBikeSettings.h"
#include "QHPlatform/QHUuidText.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Tasks/QHTaskNotificationScheduling.h"
#include "QHPlatform/QHFolderBookmark.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHMacThemeName.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <atomic>

namespace {

// Sizes live in the settings file as 32-bit floats.
double readSize(const QHUserDefaults &defaults, const QString &key)
{
    // Going through float gives the same value whether the number was stored with full or with
    // reduced precision: 0.1 reads as about 0.1000000015.
    return static_cast<double>(static_cast<float>(defaults.doubleForKey(key)));
}

QString readText(const QHUserDefaults &defaults, const QString &key, const QString &fallback = {})
{
    // The fallback stands in only for a missing string; a stored empty one is returned as it is,
    // which for a font name is a meaningful choice.
    return defaults.stringForKey(key).value_or(fallback);
}

// These overloads let assign() store any preference with the same call, the type of the field
// choosing the method of the store. A preference of a new type needs a matching overload.
void writeKey(QHUserDefaults &defaults, const QString &key, const QString &value)
{
    defaults.setString(key, value);
}
void writeKey(QHUserDefaults &defaults, const QString &key, double value)
{
    defaults.setDouble(key, static_cast<double>(static_cast<float>(value)));
}
void writeKey(QHUserDefaults &defaults, const QString &key, bool value)
{
    defaults.setBool(key, value);
}
// Integers have to arrive as qint64: a plain int would convert equally well to double, bool or
// qint64, and the call would be ambiguous.
void writeKey(QHUserDefaults &defaults, const QString &key, qint64 value)
{
    defaults.setInteger(key, value);
}
template <typename Enum>
requires std::is_enum_v<Enum>
void writeKey(QHUserDefaults &defaults, const QString &key, Enum value)
{
    // The enumerator's number is what lands in the settings file, so renumbering an enum changes
    // the meaning of files already written.
    defaults.setInteger(key, static_cast<qint64>(value));
}
void writeKey(QHUserDefaults &defaults, const QString &key, const QSet<QString> &value)
{
    QStringList list(value.begin(), value.end());
    // A QSet has no fixed order; sorting makes equal sets produce the same stored list.
    list.sort();
    defaults.setStringList(key, list);
}
void writeKey(QHUserDefaults &defaults, const QString &key, const std::optional<QByteArray> &value)
{
    // No value removes the key instead of storing empty data, so that a later read can tell the
    // two apart.
    if (value)
        defaults.setData(key, *value);
    else
        defaults.removeObject(key);
}
void writeKey(QHUserDefaults &defaults, const QString &key, const std::optional<QDateTime> &value)
{
    if (value)
        defaults.setDate(key, *value);
    else
        defaults.removeObject(key);
}

} // namespace

QHEditorSettings &QHEditorSettings::shared()
{
    // The object is created on the first call and never deleted, so references to it stay valid
    // until the process ends, even while other static objects are being destroyed.
    static QHEditorSettings *settings = new QHEditorSettings(QHUserDefaults::standard());
    // The corrections post notifications, and their observers may ask for shared() again: they
    // run only after the object is complete and reachable, and a nested call skips them.
    static std::atomic<bool> corrected { false };
    // exchange() raises the flag before the corrections start and returns its old value, so just
    // one caller sees false and runs them.
    if (!corrected.exchange(true))
        settings->correctStoredSizes();
    return *settings;
}

// The fields are filled directly and not through the setters, so loading writes nothing back and
// notifies nobody. Raw numbers that match no enumerator are replaced by a fallback here, but the
// stored number stays until the preference is next set.
QHEditorSettings::QHEditorSettings(QHUserDefaults &defaults)
    : m_defaults(defaults)
{
    m_fontName = readText(defaults, QStringLiteral("editorFontName"));
    m_fontSize = readSize(defaults, QStringLiteral("editorFontSize"));
    m_headingFontName = readText(defaults, QStringLiteral("editorHeadingFontName"));
    m_codeFontName = readText(defaults, QStringLiteral("editorCodeFontName"));
    m_codeFontSize = readSize(defaults, QStringLiteral("editorCodeFontSize"));
    m_commentFontName = readText(defaults, QStringLiteral("editorCommentFontName"));
    m_commentFontSize = readSize(defaults, QStringLiteral("editorCommentFontSize"));
    m_lineSpacing = readSize(defaults, QStringLiteral("editorLineSpacing"));
    m_paragraphSpacing = readSize(defaults, QStringLiteral("editorParagraphSpacing"));
    // A stored 7, for example, is no known width and loads as medium.
    m_documentWidth = QHDocumentWidths::fromRawValue(defaults.integerForKey(QStringLiteral("editorDocumentWidth")))
                          .value_or(QHDocumentWidth::medium);
    m_strikethroughDoneTasks = defaults.boolForKey(QStringLiteral("strikethroughTasks"));
    m_followSystemAppearance = defaults.boolForKey(QStringLiteral("followSystemAppearance"));
    m_paragraphDragButtons = defaults.boolForKey(QStringLiteral("paragraphDragButtons"));
    m_gotoLastEditedPosition = defaults.boolForKey(QStringLiteral("gotoLastEditedPosition"));
    m_flashRestoredPosition = defaults.boolForKey(QStringLiteral("flashRestoredPosition"));
    m_preferZenMode = defaults.boolForKey(QStringLiteral("preferZenMode"));
    // This key is not among the registered defaults, so its presence is checked: a missing key
    // means 1, while a stored 0 stays 0. The typewriter position step below is handled the same
    // way, with 2.
    m_zenIntensity
        = defaults.object(QStringLiteral("zenIntensity")) ? defaults.integerForKey(QStringLiteral("zenIntensity")) : 1;
    m_showToolbarInZen = defaults.boolForKey(QStringLiteral("showToolbarInZen"));
    m_collapseLibrarySectionsOnLaunch = defaults.boolForKey(QStringLiteral("collapseLibrarySectionsOnLaunch"));
    m_dailyNotesNewestFirst = defaults.boolForKey(QStringLiteral("dailyNotesNewestFirst"));
    m_dailyNoteSeed = QHDailyNoteService::dailySeed(defaults.integerForKey(QStringLiteral("dailyNoteSeed")))
                          .value_or(QHDailyNoteService::DailySeed::blank);
    m_docListTextSize = defaults.integerForKey(QStringLiteral("docListTextSize"));
    m_showFoldIndicator = defaults.boolForKey(QStringLiteral("showFoldIndicator"));
    m_showInlineImages = defaults.boolForKey(QStringLiteral("showInlineImages"));
    m_showExternalImages = defaults.boolForKey(QStringLiteral("showExternalImages"));
    m_showIndentGuides = defaults.boolForKey(QStringLiteral("showIndentGuides"));
    m_taskHelper = defaults.boolForKey(QStringLiteral("taskHelper"));
    m_autoCreateBacklinkNotes = defaults.boolForKey(QStringLiteral("autoCreateBacklinkNotes"));
    m_autoTagNewNotes = defaults.boolForKey(QStringLiteral("autoTagNewNotes"));
    m_coloredHeadings = defaults.boolForKey(QStringLiteral("coloredHeadings"));
    m_lightThemeName = readText(defaults, QStringLiteral("lightThemeName"), QStringLiteral("Light"));
    m_darkThemeName = readText(defaults, QStringLiteral("darkThemeName"), QStringLiteral("Dark"));
    m_partsOfSpeechEnabled = defaults.boolForKey(QStringLiteral("partsOfSpeechEnabled"));
    // Without a stored list the set stays empty. Duplicates in the list collapse into one entry.
    if (const std::optional<QStringList> selections
        = defaults.stringListForKey(QStringLiteral("partsOfSpeechSelections")))
        m_partsOfSpeechSelections = QSet<QString>(selections->begin(), selections->end());
    m_typewriterScrollingEnabled = defaults.boolForKey(QStringLiteral("typewriterScrollingEnabled"));
    m_typewriterPositionStep = defaults.object(QStringLiteral("typewriterPositionStep"))
        ? defaults.integerForKey(QStringLiteral("typewriterPositionStep"))
        : 2;
    m_focusDimmingMode = defaults.integerForKey(QStringLiteral("focusDimmingMode"));
    m_statusBarVisible = defaults.boolForKey(QStringLiteral("statusBarVisible"));
    m_taskNotificationsEnabled = defaults.boolForKey(QHNotificationSettingsKeys::enabled);
    m_taskNotificationTiming
        = QHTaskNotificationTimings::fromRawValue(defaults.integerForKey(QHNotificationSettingsKeys::timing))
              .value_or(QHTaskNotificationTiming::morningOf);
    m_scheduledExportEnabled = defaults.boolForKey(QStringLiteral("scheduledExportEnabled"));
    m_exportFrequency = QHExportFrequencies::fromRawValue(defaults.integerForKey(QStringLiteral("exportFrequency")))
                            .value_or(QHExportFrequency::weekly);
    m_exportDestinationBookmark = defaults.dataForKey(QStringLiteral("exportDestinationBookmark"));
    m_exportRetentionCount = defaults.integerForKey(QStringLiteral("exportRetentionCount"));
    m_exportAllCollections = defaults.boolForKey(QStringLiteral("exportAllCollections"));
    m_lastScheduledExportDate = defaults.dateForKey(QStringLiteral("lastScheduledExportDate"));
    m_sharingStripTags = defaults.boolForKey(QStringLiteral("sharingStripTags"));
    m_sharingFlattenBacklinks = defaults.boolForKey(QStringLiteral("sharingFlattenBacklinks"));
    m_sharingTaskMode = QHMarkdownToHTML::taskExportMode(defaults.integerForKey(QStringLiteral("sharingTaskMode")))
                            .value_or(QHMarkdownToHTML::TaskExportMode::stripMetadata);
    m_defaultToGalleryView = defaults.boolForKey(QStringLiteral("defaultToGalleryView"));
    m_keepCommentsPrivate = defaults.boolForKey(QHSearchPrivacy::keepCommentsPrivateKey);
    m_showInSpotlightAndSiri = defaults.boolForKey(QHSearchPrivacy::showInSpotlightAndSiriKey);
}

// Going through the setters stores the corrected sizes as well. A font size of 6 becomes 15 while
// 8 is kept, and a spacing of 0 is valid. The code and comment sizes are not touched, because 0
// there means that the body size is used.
void QHEditorSettings::correctStoredSizes()
{
    // A size that is not a number compares false and stays.
    if (m_fontSize < 8)
        setFontSize(15);
    if (m_lineSpacing < 0)
        setLineSpacing(3);
    if (m_paragraphSpacing < 0)
        setParagraphSpacing(4);
}

// The one path by which a preference changes. The registrar hears of the change before and after
// it, and the store is written before any notification goes out, so an observer that reads the key
// finds the new value.
template <typename T>
void QHEditorSettings::assign(Preference preference, const QString &key, bool posts, T &field, const T &value)
{
    // Equal values can still differ in form, as a null and an empty QString do, so the field takes
    // the new one; nothing is stored or announced.
    if (field == value) {
        field = value;
        return;
    }
    const int member = static_cast<int>(preference);
    m_registrar.willSet(member);
    // Read only after willSet(), since an observer may call a setter from there. If the field was
    // 15, the new value is 18 and the observer has already set 18, old is 18 too and the change is
    // not stored and posted a second time.
    const T old = field;
    field = value;
    // An observer told of the coming change may have set the value back meanwhile.
    if (!(field == old)) {
        writeKey(m_defaults, key, field);
        if (posts)
            QHNotificationCenter::defaultCenter().post(qhEditorSettingsChanged);
        // Runs last, when the field, the store and the general observers are up to date.
        afterChange(preference);
    }
    // Also called when nothing was written, because each willSet() above needs its didSet().
    m_registrar.didSet(member);
}

// Side effects of single preferences, reached only when the value really changed. A preference
// without a case here needs nothing beyond being stored and, where asked, posted.
void QHEditorSettings::afterChange(Preference preference)
{
    switch (preference) {
    case Preference::taskNotificationsEnabled:
        // The scheduler reads the keys itself, so they are written before it is asked.
        if (m_taskNotificationsEnabled) {
            // Permission is requested before the notifications are brought in line with the tasks;
            // both happen each time the preference is turned on.
            QHTaskNotificationScheduling::current().requestAuthorization();
            QHTaskNotificationScheduling::current().reconcile();
        } else {
            QHTaskNotificationScheduling::current().removeAllTaskNotifications();
        }
        break;
    case Preference::taskNotificationTiming:
        // While notifications are off a new timing is only stored. Turning them on later
        // reconciles anyway and so picks it up.
        if (m_taskNotificationsEnabled)
            QHTaskNotificationScheduling::current().reconcile();
        break;
    case Preference::keepCommentsPrivate:
        // Posted whatever the posts argument of assign() says, for observers that care about this
        // preference alone.
        QHNotificationCenter::defaultCenter().post(qhKeepCommentsPrivateChanged);
        break;
    case Preference::showInSpotlightAndSiri:
        QHNotificationCenter::defaultCenter().post(qhShowInSpotlightAndSiriChanged);
        break;
    default:
        break;
    }
}

// Defines one setter for each entry of the preference list. The entry's name has to be both an
// enumerator of Preference and, with m_ in front, a field; a mismatch does not compile.
#define QH_PREFERENCE_SETTER(Type, name, setter, key, posts)                                                           \
    void QHEditorSettings::setter(const Type &value)                                                                   \
    {                                                                                                                  \
        assign(Preference::name, key, posts, m_##name, value);                                                         \
    }
QH_EDITOR_PREFERENCES(QH_PREFERENCE_SETTER)
#undef QH_PREFERENCE_SETTER

std::optional<QString> QHEditorSettings::exportDestinationPath()
{
    const std::optional<QByteArray> bookmark = exportDestinationBookmark();
    if (!bookmark)
        return std::nullopt;
    const std::optional<QHFolderBookmark::Resolved> resolved = QHFolderBookmark::resolve(*bookmark);
    if (!resolved)
        return std::nullopt;
    // A stale bookmark still resolved to a path, so it is renewed from that path and stored
    // through the setter. Asking for the path can thus change a preference and notify observers.
    // If renewal fails, the old bookmark stays and the path is returned all the same.
    if (resolved->isStale) {
        if (const std::optional<QByteArray> renewed = QHFolderBookmark::create(resolved->path))
            setExportDestinationBookmark(renewed);
    }
    return resolved->path;
}

QHMarkdownToHTML::SharingOptions QHEditorSettings::sharingOptions() const
{
    QHMarkdownToHTML::SharingOptions options;
    options.stripTags = sharingStripTags();
    options.flattenBacklinks = sharingFlattenBacklinks();
    // Clickable backlinks and the handling of attachments are fixed here and not open to
    // preference; the remaining options follow the user's settings.
    options.backlinkClickable = true;
    options.taskMode = sharingTaskMode();
    options.stripComments = keepCommentsPrivate();
    options.attachmentHandling = QHMarkdownToHTML::SharingOptions::AttachmentHandling::strip;
    options.attachmentsMayBeAnyType = false;
    return options;
}

void QHEditorSettings::registerDefaults()
{
    registerDefaults(QHUserDefaults::standard());
}

void QHEditorSettings::registerDefaults(QHUserDefaults &defaults)
{
    // Sizes are registered as the 32-bit floats they are stored as; all of them are exact.
    defaults.registerDefaults(QJsonObject {
        { QStringLiteral("editorFontName"), QString() },
        { QStringLiteral("editorFontSize"), 15.0 },
        { QStringLiteral("editorHeadingFontName"), QString() },
        { QStringLiteral("editorCodeFontName"), QString() },
        { QStringLiteral("editorCodeFontSize"), 0.0 },
        { QStringLiteral("editorCommentFontName"), QString() },
        { QStringLiteral("editorCommentFontSize"), 0.0 },
        { QStringLiteral("editorLineSpacing"), 3.0 },
        { QStringLiteral("editorParagraphSpacing"), 4.0 },
        { QStringLiteral("editorDocumentWidth"), static_cast<int>(QHDocumentWidth::medium) },
        { QStringLiteral("strikethroughTasks"), true },
        { QStringLiteral("followSystemAppearance"), true },
        { QStringLiteral("paragraphDragButtons"), false },
        { QStringLiteral("gotoLastEditedPosition"), true },
        { QStringLiteral("flashRestoredPosition"), true },
        { QStringLiteral("collapseLibrarySectionsOnLaunch"), true },
        { QStringLiteral("dailyNotesNewestFirst"), true },
        { QStringLiteral("showFoldIndicator"), true },
        { QStringLiteral("showInlineImages"), true },
        { QStringLiteral("showExternalImages"), false },
        { QStringLiteral("showIndentGuides"), true },
        { QStringLiteral("taskHelper"), true },
        { QStringLiteral("autoCreateBacklinkNotes"), false },
        { QStringLiteral("autoTagNewNotes"), true },
        { QStringLiteral("coloredHeadings"), false },
        { QStringLiteral("lightThemeName"), QStringLiteral("Light") },
        { QStringLiteral("darkThemeName"), QStringLiteral("Dark") },
        { QStringLiteral("partsOfSpeechEnabled"), false },
        { QStringLiteral("partsOfSpeechSelections"), QJsonArray() },
        { QStringLiteral("typewriterScrollingEnabled"), false },
        { QStringLiteral("focusDimmingMode"), 0 },
        { QStringLiteral("statusBarVisible"), true },
        { QHNotificationSettingsKeys::enabled, false },
        { QHNotificationSettingsKeys::timing, static_cast<int>(QHTaskNotificationTiming::morningOf) },
        { QStringLiteral("scheduledExportEnabled"), false },
        { QStringLiteral("exportFrequency"), static_cast<int>(QHExportFrequency::weekly) },
        { QStringLiteral("exportRetentionCount"), 5 },
        { QStringLiteral("exportAllCollections"), false },
        { QStringLiteral("sharingStripTags"), true },
        { QStringLiteral("sharingFlattenBacklinks"), true },
        { QStringLiteral("sharingTaskMode"), static_cast<int>(QHMarkdownToHTML::TaskExportMode::stripMetadata) },
        { QStringLiteral("defaultToGalleryView"), false },
        { QHSearchPrivacy::keepCommentsPrivateKey, true },
        { QHSearchPrivacy::showInSpotlightAndSiriKey, true },
    });
    // Called on every registration, but the flag it keeps in the store lets it do its work only
    // once.
    migrateThemePreferences(defaults);
}

void QHEditorSettings::migrateThemePreferences(QHUserDefaults &defaults)
{
    const QString flag = QStringLiteral("themePreferencesMigratedV1");
    if (defaults.boolForKey(flag))
        return;
    // Set before anything is looked up, so a missing or unknown old theme also counts as migrated.
    // Were it set at the end, those cases would be tried again at each start, and a theme name
    // stored later could overwrite the user's newer choice.
    defaults.setBool(flag, true);
    const std::optional<QString> stored = defaults.stringForKey(QStringLiteral("colourTheme"));
    if (!stored)
        return;
    const std::optional<QHMacThemeName> theme = QHMacThemeNames::fromRawValue(*stored);
    if (!theme)
        return;
    // The single old theme goes to the side it belongs to and the other side gets the standard
    // one: an old dark theme becomes the dark name, with "Light" beside it. The old key itself is
    // left in place.
    if (QHMacThemeNames::isDark(*theme)) {
        defaults.setString(QStringLiteral("darkThemeName"), *stored);
        defaults.setString(QStringLiteral("lightThemeName"), QStringLiteral("Light"));
    } else {
        defaults.setString(QStringLiteral("lightThemeName"), *stored);
        defaults.setString(QStringLiteral("darkThemeName"), QStringLiteral("Dark"));
    }
}

std::optional<QUuid> QHEditorSettings::lastOpenedNoteID(const QHUserDefaults &defaults)
{
    const std::optional<QString> text = defaults.stringForKey(QStringLiteral("lastOpenedNoteID"));
    if (!text)
        return std::nullopt;
    return QHUuidText::parse(*text);
}

std::optional<QUuid> QHEditorSettings::lastOpenedNoteID()
{
    return lastOpenedNoteID(QHUserDefaults::standard());
}

void QHEditorSettings::setLastOpenedNoteID(QHUserDefaults &defaults, const std::optional<QUuid> &noteID)
{
    // Without a note the key is removed, and lastOpenedNoteID() then takes its path for a missing
    // text. No notification is posted in either case.
    if (noteID)
        defaults.setString(QStringLiteral("lastOpenedNoteID"), QHUuidText::canonical(*noteID));
    else
        defaults.removeObject(QStringLiteral("lastOpenedNoteID"));
}

void QHEditorSettings::setLastOpenedNoteID(const std::optional<QUuid> &noteID)
{
    setLastOpenedNoteID(QHUserDefaults::standard(), noteID);
}

QSet<QString> QHEditorSettings::hiddenBikeBadges(const QHUserDefaults &defaults)
{
    const std::optional<QStringList> stored = defaults.stringListForKey(QHBikeSettings::hiddenBadgesKey);
    // Only a missing key gives the default set. A stored empty list is the user's choice to hide
    // no badge and comes back as an empty set.
    if (!stored)
        return QHBikeSettings::defaultHidden();
    return QSet<QString>(stored->begin(), stored->end());
}

QSet<QString> QHEditorSettings::hiddenBikeBadges()
{
    return hiddenBikeBadges(QHUserDefaults::standard());
}

void QHEditorSettings::setHiddenBikeBadges(QHUserDefaults &defaults, const QSet<QString> &badges)
{
    // Written before the notification, so that observers calling hiddenBikeBadges() get the new
    // set. Unlike assign(), this does not compare with the old value: setting the same badges
    // again posts again.
    writeKey(defaults, QHBikeSettings::hiddenBadgesKey, badges);
    QHNotificationCenter::defaultCenter().post(qhBikeBadgeVisibilityChanged);
}

void QHEditorSettings::setHiddenBikeBadges(const QSet<QString> &badges)
{
    setHiddenBikeBadges(QHUserDefaults::standard(), badges);
}
