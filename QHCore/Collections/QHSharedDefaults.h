#pragma once
// The settings the intents helper must honour without the application running: the application
// copies three of its settings into a store in the group folder on every change, and the helper
// reads them from there.

#include <QString>
#include <QStringList>

class QHUserDefaults;

class QHSharedDefaults {
public:
    // The store in the group folder, opened on first use; null when the folder cannot be made.
    static QHUserDefaults *suite();
    // "showInSpotlightAndSiri", "keepCommentsPrivate", "dailyNoteSeed", in this order.
    static const QStringList &mirroredKeys();

    // Application only: copies once, then again after every change of the user's settings.
    // Each call adds another observation.
    static void startMirroringFromStandard();
    // One copying pass: the suite takes each mirrored value of the user's settings, loses each
    // key those no longer hold, and is not written where it already holds an equal value.
    static void copyToSuite();
    // Intents helper only: the privacy switches are read from the suite from now on.
    static void useSharedSuiteInExtension();
    // The daily-note seed: from the suite in the helper (when there is one), from the user's
    // settings in the application; 0 when absent.
    static qint64 dailyNoteSeedRawValue();
};
