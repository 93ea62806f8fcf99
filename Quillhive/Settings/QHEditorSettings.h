#pragma once
// The user's preferences, one settings key each, held in memory so that reading one is a field
// access. A change is written to its key at once; observers of the single preference hear of it,
// and most visual preferences also post "QHEditorSettingsChanged". A write that leaves the value
// as it was does nothing at all. Used on the main thread.

#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHPreviewFonts.h"
#include "QHCore/Tasks/QHTaskNotificationTiming.h"
#include "QHPlatform/QHObservation.h"
#include "Quillhive/Settings/QHDocumentWidth.h"
#include "Quillhive/Settings/QHExportFrequency.h"

#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class QHUserDefaults;

// Posted with no object after a change of a preference that views draw with.
inline const QString qhEditorSettingsChanged = QStringLiteral("QHEditorSettingsChanged");
// Posted with no object after "QHEditorSettingsChanged" when keepCommentsPrivate changed.
inline const QString qhKeepCommentsPrivateChanged = QStringLiteral("QHKeepCommentsPrivateChanged");

// The writable preferences: type, name, setter, settings key, whether a change posts
// "QHEditorSettingsChanged". Sizes are doubles in memory and 32-bit floats in the settings file.
#define QH_EDITOR_PREFERENCES(X)                                                                                       \
    X(QString, fontName, setFontName, QStringLiteral("editorFontName"), true)                                          \
    X(double, fontSize, setFontSize, QStringLiteral("editorFontSize"), true)                                           \
    X(QString, headingFontName, setHeadingFontName, QStringLiteral("editorHeadingFontName"), true)                     \
    X(QString, codeFontName, setCodeFontName, QStringLiteral("editorCodeFontName"), true)                              \
    X(double, codeFontSize, setCodeFontSize, QStringLiteral("editorCodeFontSize"), true)                               \
    X(QString, commentFontName, setCommentFontName, QStringLiteral("editorCommentFontName"), true)                     \
    X(double, commentFontSize, setCommentFontSize, QStringLiteral("editorCommentFontSize"), true)                      \
    X(double, lineSpacing, setLineSpacing, QStringLiteral("editorLineSpacing"), true)                                  \
    X(double, paragraphSpacing, setParagraphSpacing, QStringLiteral("editorParagraphSpacing"), true)                   \
    X(QHDocumentWidth, documentWidth, setDocumentWidth, QStringLiteral("editorDocumentWidth"), true)                   \
    X(bool, strikethroughDoneTasks, setStrikethroughDoneTasks, QStringLiteral("strikethroughTasks"), true)             \
    X(bool, followSystemAppearance, setFollowSystemAppearance, QStringLiteral("followSystemAppearance"), true)         \
    X(bool, paragraphDragButtons, setParagraphDragButtons, QStringLiteral("paragraphDragButtons"), true)               \
    X(bool, gotoLastEditedPosition, setGotoLastEditedPosition, QStringLiteral("gotoLastEditedPosition"), true)         \
    X(bool, flashRestoredPosition, setFlashRestoredPosition, QStringLiteral("flashRestoredPosition"), true)            \
    X(bool, preferZenMode, setPreferZenMode, QStringLiteral("preferZenMode"), true)                                    \
    X(qint64, zenIntensity, setZenIntensity, QStringLiteral("zenIntensity"), true)                                     \
    X(bool, showToolbarInZen, setShowToolbarInZen, QStringLiteral("showToolbarInZen"), true)                           \
    X(bool, collapseLibrarySectionsOnLaunch, setCollapseLibrarySectionsOnLaunch,                                       \
        QStringLiteral("collapseLibrarySectionsOnLaunch"), true)                                                       \
    X(bool, dailyNotesNewestFirst, setDailyNotesNewestFirst, QStringLiteral("dailyNotesNewestFirst"), true)            \
    X(QHDailyNoteService::DailySeed, dailyNoteSeed, setDailyNoteSeed, QStringLiteral("dailyNoteSeed"), true)           \
    X(qint64, docListTextSize, setDocListTextSize, QStringLiteral("docListTextSize"), true)                            \
    X(bool, showInlineImages, setShowInlineImages, QStringLiteral("showInlineImages"), true)                           \
    X(bool, showExternalImages, setShowExternalImages, QStringLiteral("showExternalImages"), true)                     \
    X(bool, showIndentGuides, setShowIndentGuides, QStringLiteral("showIndentGuides"), true)                           \
    X(bool, taskHelper, setTaskHelper, QStringLiteral("taskHelper"), true)                                             \
    X(bool, autoCreateBacklinkNotes, setAutoCreateBacklinkNotes, QStringLiteral("autoCreateBacklinkNotes"), true)      \
    X(bool, autoTagNewNotes, setAutoTagNewNotes, QStringLiteral("autoTagNewNotes"), false)                             \
    X(bool, coloredHeadings, setColoredHeadings, QStringLiteral("coloredHeadings"), true)                              \
    X(QString, lightThemeName, setLightThemeName, QStringLiteral("lightThemeName"), true)                              \
    X(QString, darkThemeName, setDarkThemeName, QStringLiteral("darkThemeName"), true)                                 \
    X(bool, partsOfSpeechEnabled, setPartsOfSpeechEnabled, QStringLiteral("partsOfSpeechEnabled"), false)              \
    X(QSet<QString>, partsOfSpeechSelections, setPartsOfSpeechSelections, QStringLiteral("partsOfSpeechSelections"),   \
        false)                                                                                                         \
    X(bool, typewriterScrollingEnabled, setTypewriterScrollingEnabled, QStringLiteral("typewriterScrollingEnabled"),   \
        false)                                                                                                         \
    X(qint64, typewriterPositionStep, setTypewriterPositionStep, QStringLiteral("typewriterPositionStep"), false)      \
    X(qint64, focusDimmingMode, setFocusDimmingMode, QStringLiteral("focusDimmingMode"), false)                        \
    X(bool, statusBarVisible, setStatusBarVisible, QStringLiteral("statusBarVisible"), true)                           \
    X(bool, taskNotificationsEnabled, setTaskNotificationsEnabled, QHNotificationSettingsKeys::enabled, false)         \
    X(QHTaskNotificationTiming, taskNotificationTiming, setTaskNotificationTiming, QHNotificationSettingsKeys::timing, \
        false)                                                                                                         \
    X(bool, scheduledExportEnabled, setScheduledExportEnabled, QStringLiteral("scheduledExportEnabled"), false)        \
    X(QHExportFrequency, exportFrequency, setExportFrequency, QStringLiteral("exportFrequency"), false)                \
    X(std::optional<QByteArray>, exportDestinationBookmark, setExportDestinationBookmark,                              \
        QStringLiteral("exportDestinationBookmark"), false)                                                            \
    X(qint64, exportRetentionCount, setExportRetentionCount, QStringLiteral("exportRetentionCount"), false)            \
    X(bool, exportAllCollections, setExportAllCollections, QStringLiteral("exportAllCollections"), false)              \
    X(std::optional<QDateTime>, lastScheduledExportDate, setLastScheduledExportDate,                                   \
        QStringLiteral("lastScheduledExportDate"), false)                                                              \
    X(bool, sharingStripTags, setSharingStripTags, QStringLiteral("sharingStripTags"), false)                          \
    X(bool, sharingFlattenBacklinks, setSharingFlattenBacklinks, QStringLiteral("sharingFlattenBacklinks"), false)     \
    X(QHMarkdownToHTML::TaskExportMode, sharingTaskMode, setSharingTaskMode, QStringLiteral("sharingTaskMode"), false) \
    X(bool, defaultToGalleryView, setDefaultToGalleryView, QStringLiteral("defaultToGalleryView"), false)              \
    X(bool, keepCommentsPrivate, setKeepCommentsPrivate, QStringLiteral("keepCommentsPrivate"), true)                  \
    X(bool, showInSpotlightAndSiri, setShowInSpotlightAndSiri, QStringLiteral("showInSpotlightAndSiri"), true)

class QHEditorSettings {
public:
    // Every preference, as observation names it. showFoldIndicator is read at creation only: the
    // editor's layout reads its key itself.
    enum class Preference {
#define QH_PREFERENCE_CASE(Type, name, setter, key, posts) name,
        QH_EDITOR_PREFERENCES(QH_PREFERENCE_CASE)
#undef QH_PREFERENCE_CASE
            showFoldIndicator,
    };

    // The one instance of the application, made on first use from the user's settings after
    // registerDefaults() has run; it lives until the process ends.
    static QHEditorSettings &shared();

    // Reads every preference from the store. The application makes only the shared one; this is
    // for code that works on a settings file of its own. Sizes out of range stay until
    // correctStoredSizes() runs.
    explicit QHEditorSettings(QHUserDefaults &defaults);
    QHEditorSettings(const QHEditorSettings &) = delete;
    QHEditorSettings &operator=(const QHEditorSettings &) = delete;

    // A body size below 8 becomes 15, a line spacing below 0 becomes 3 and a paragraph spacing
    // below 0 becomes 4, each through its setter, so the key is rewritten and the change posted.
    // Runs once the object is complete, so observers that read the settings find them whole.
    void correctStoredSizes();

#define QH_PREFERENCE_ACCESSORS(Type, name, setter, key, posts)                                                        \
    const Type &name() const                                                                                           \
    {                                                                                                                  \
        m_registrar.access(static_cast<int>(Preference::name));                                                        \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void setter(const Type &value);
    QH_EDITOR_PREFERENCES(QH_PREFERENCE_ACCESSORS)
#undef QH_PREFERENCE_ACCESSORS

    bool showFoldIndicator() const
    {
        m_registrar.access(static_cast<int>(Preference::showFoldIndicator));
        return m_showFoldIndicator;
    }

    // Observers of single preferences (see QHObservation::track for following what a view read).
    QHObservationRegistrar &observationRegistrar()
    {
        return m_registrar;
    }

    // The folder of the scheduled export, from its bookmark; a stale bookmark is renewed when it
    // can be. The caller starts and stops access to the folder itself.
    std::optional<QString> exportDestinationPath();
    // The options for shared and exported text.
    QHMarkdownToHTML::SharingOptions sharingOptions() const;

    // Fonts from the preferences; sizes are in logical pixels.
    // "" and "system", "serif", "rounded", "mono", or the family of an installed font (exact
    // name); none when no such font is installed.
    static std::optional<QFont> resolveFont(const QString &name, double size);
    QFont bodyFont() const;
    QFont headingFont(int level, const QFont &baseFont) const;
    QFont codeFont() const;
    QFont commentFont() const;
    QHPreviewFonts previewFonts() const;

    // Places the default values in the store's registration domain, then migrates the theme
    // preferences once. Runs at every launch, before the first use of shared().
    static void registerDefaults(QHUserDefaults &defaults);
    static void registerDefaults();
    static void migrateThemePreferences(QHUserDefaults &defaults);

    // Kept in the settings only: neither observable nor announced.
    // None when the stored text is no UUID; the key then stays until it is next written.
    static std::optional<QUuid> lastOpenedNoteID(const QHUserDefaults &defaults);
    static std::optional<QUuid> lastOpenedNoteID();
    static void setLastOpenedNoteID(QHUserDefaults &defaults, const std::optional<QUuid> &noteID);
    static void setLastOpenedNoteID(const std::optional<QUuid> &noteID);
    // Every write stores the set sorted and posts the badge notification, changed or not.
    static QSet<QString> hiddenBikeBadges(const QHUserDefaults &defaults);
    static QSet<QString> hiddenBikeBadges();
    static void setHiddenBikeBadges(QHUserDefaults &defaults, const QSet<QString> &badges);
    static void setHiddenBikeBadges(const QSet<QString> &badges);

private:
    template <typename T> void assign(Preference preference, const QString &key, bool posts, T &field, const T &value);
    void afterChange(Preference preference);

    QHUserDefaults &m_defaults;
    mutable QHObservationRegistrar m_registrar;

#define QH_PREFERENCE_FIELD(Type, name, setter, key, posts) Type m_##name {};
    QH_EDITOR_PREFERENCES(QH_PREFERENCE_FIELD)
#undef QH_PREFERENCE_FIELD
    bool m_showFoldIndicator = true;
};
