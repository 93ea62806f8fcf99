#pragma once
// The application delegate's own menu commands, the last responder of every command: closing an
// auxiliary window, cycling and raising windows, the editor's font size, the About box, the help
// pages and support mail, the command-line tool's install line, the preview theme, the settings
// window and the welcome pages. Commands that other folders provide (updates, index rebuild,
// moving the collection) are registered on the same object by the launch. Main thread only.

#include <QObject>
#include <QUrl>

#include <optional>

class QWidget;

class QHApplicationCommands : public QObject {
    Q_OBJECT

public:
    // The help commands' endpoints: settings, empty unless set (an empty one opens nothing).
    static const QString documentationSiteKey;
    static const QString websiteKey;
    static const QString newsletterKey;
    static const QString supportAddressKey;

    // Registers the commands and becomes the router's application delegate.
    explicit QHApplicationCommands(QObject *parent = nullptr);
    ~QHApplicationCommands() override;

    // ---- Windows ----
    // The windows cycling visits, in the order they were created.
    static QList<QWidget *> cyclableWindows();
    // Makes the next (or previous) window key; beeps with fewer than two.
    static void cycleWindows(bool backward);
    static void bringAllWindowsToFront();
    // Whether Close may close the key window: none, a sheet or a main window of notes may not.
    static bool canCloseKeyWindow();
    static void closeKeyWindow();

    // ---- Font size ----
    struct FontSizes {
        double body = 0;
        double code = 0;
        friend bool operator==(const FontSizes &, const FontSizes &) = default;
    };
    // One point up (+1) or down (-1) within 8 to 72; none when the body size is at its bound.
    // A code size of 0 or less follows the body: it becomes a fixed size.
    static std::optional<FontSizes> steppedFontSizes(FontSizes current, int direction);
    static void stepEditorFontSize(int direction);

    // ---- Help and support ----
    // The page of the endpoint setting with the path or query; empty when the setting is empty.
    static QUrl endpointPage(const QString &key, const QString &path = {}, const QString &query = {});
    // The support mail's body: three empty lines, then the device details.
    static QString supportMailBody(const QString &version, const QString &build, const QString &system);
    static QUrl supportMailURL(const QString &address, const QString &body);
    // The build number shown in the support mail; the version unless the launch sets another.
    static void setBuildNumber(const QString &build);

    // ---- The command-line tool ----
    // The tool beside the program; none in a build without it.
    static std::optional<QString> commandLineToolPath();
    // The line that links the tool into the search path, its path quoted for the shell.
    static QString installCommand(const QString &toolPath);
    static QString shellQuoted(const QString &text);
    static void installCommandLineTool(QWidget *window);

private:
    void registerCommands();
};
