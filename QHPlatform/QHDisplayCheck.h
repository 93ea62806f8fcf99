#pragma once
// Whether a graphical program can start here. Without a platform asked for (QT_QPA_PLATFORM) and
// without a display to reach (DISPLAY, WAYLAND_DISPLAY), Qt would abort in the application's
// constructor; the program says so in one line instead and ends with status 1.

#include <QString>
#include <QtGlobal>

#include <optional>

// The sentence to print, or none when a platform can start.
inline std::optional<QString> qhMissingDisplay(const QString &program)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::nullopt;
    return program
        + QStringLiteral(" needs a graphical desktop: no display was found (DISPLAY and WAYLAND_DISPLAY are not set).");
}
