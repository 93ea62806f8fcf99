/*
 * Runs the commands that concern the whole application: switching and closing windows, stepping
 * the editor font size, opening help pages, composing a support mail and offering the command-line
 * tool. The constructor registers a table of named handlers with QHCommandRouter and makes the
 * object the application delegate. The handlers capture no object and call static functions, which
 * look at the open windows, the shared editor settings or the user defaults when a command runs.
 * The build number is the one value kept here between calls; it has to be set before a support
 * mail is composed to appear in it.
 */
#include "QHApplicationCommands.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/Onboarding/QHOnboardingWindowController.h"
#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QSysInfo>
#include <QWindow>

// These are user defaults keys, not addresses. Their values are read each time a command runs, and
// a missing or blank value makes that command do nothing.
const QString QHApplicationCommands::documentationSiteKey = QStringLiteral("documentationSiteURL");
const QString QHApplicationCommands::websiteKey = QStringLiteral("productWebsiteURL");
const QString QHApplicationCommands::newsletterKey = QStringLiteral("newsletterSignupURL");
const QString QHApplicationCommands::supportAddressKey = QStringLiteral("supportEmailAddress");

namespace {

// Both the body and the code size are clamped to this range, ends included.
constexpr double smallestFontSize = 8;
constexpr double largestFontSize = 72;

// Returns a reference to a function-local static, so setBuildNumber() can assign through it. It
// stays empty until then.
QString &buildNumber()
{
    static QString build;
    return build;
}

// A window shown over another one and modal to it: an alert or a panel run as a sheet.
bool isSheet(const QWidget *window)
{
    // Window modality alone is not enough: without a parent there is no window for it to be a
    // sheet of.
    return window->windowType() == Qt::Sheet || (window->parentWidget() && window->windowModality() == Qt::WindowModal);
}

bool isTitledWindow(const QWidget *window)
{
    // The whole window type is compared, so tool windows, popups and splash screens fail the test
    // even though their flags include the Qt::Window bit.
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

bool isExcludedFromWindowsMenu(const QWidget *window)
{
    // A window that never set this dynamic property yields an invalid variant, which converts to
    // false, so windows are included by default.
    return window->property("qhExcludedFromWindowsMenu").toBool();
}

bool canBecomeKey(const QWidget *window)
{
    return !window->testAttribute(Qt::WA_ShowWithoutActivating)
        && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// Our visible top-level windows in the order their native windows were made (the application
// lists its windows newest first).
QList<QWidget *> windowsInCreationOrder()
{
    // Reversed so that a lower index means an older window; the sort below uses these indexes as
    // its key.
    QWindowList order = QGuiApplication::allWindows();
    std::reverse(order.begin(), order.end());
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The sort looks widgets up by their native window, so those without one are left out
        // here.
        if (widget->isVisible() && widget->windowHandle())
            windows.append(widget);
    }
    std::stable_sort(windows.begin(), windows.end(), [&order](QWidget *a, QWidget *b) {
        return order.indexOf(a->windowHandle()) < order.indexOf(b->windowHandle());
    });
    return windows;
}

bool isTableEditorSheetKey()
{
    QWidget *key = QApplication::activeWindow();
    // Compares the class name at run time, which also matches subclasses and needs no header for
    // the sheet.
    return key && key->inherits("QHTableEditorSheet");
}

void openPage(const QUrl &url)
{
    // endpointPage() and supportMailURL() report failure as an empty URL, and this check turns
    // that into no action.
    if (url.isValid() && !url.isEmpty())
        QDesktopServices::openUrl(url);
}

} // namespace

QHApplicationCommands::QHApplicationCommands(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("QHApplicationCommands"));
    registerCommands();
    QHCommandRouter::setApplicationDelegate(this);
}

QHApplicationCommands::~QHApplicationCommands()
{
    // Another object may have become the delegate since construction, so the registration is
    // cleared only if it still points here.
    if (QHCommandRouter::applicationDelegate() == this)
        QHCommandRouter::setApplicationDelegate(nullptr);
}

void QHApplicationCommands::registerCommands()
{
    using Handler = QHCommandRouter::Handler;
    // A Handler pairs the action with a second function that says whether the command applies.
    // Commands wrapped by run leave that second function empty.
    const auto run = [](std::function<void()> body) { return Handler { [body](QAction *) { body(); }, {} }; };
    // The second function also resets the item's title, and it returns false while the table
    // editor sheet is the active window.
    const auto fontSize = [](int direction, const QString &title) {
        return Handler { [direction](QAction *) { stepEditorFontSize(direction); },
            [title](QAction *item) {
                item->setText(title);
                return !isTableEditorSheetKey();
            } };
    };
    QHCommandRouter::registerHandlers(this,
        {
            { QStringLiteral("closeKeyWindow:"),
                { [](QAction *) { closeKeyWindow(); }, [](QAction *) { return canCloseKeyWindow(); } } },
            { QStringLiteral("cycleToNextWindow:"), run([] { cycleWindows(false); }) },
            { QStringLiteral("cycleToPreviousWindow:"), run([] { cycleWindows(true); }) },
            { QStringLiteral("bringAllWindowsToFront:"), run([] { bringAllWindowsToFront(); }) },
            { QStringLiteral("increaseFontSize:"), fontSize(1, QStringLiteral("Increase Font Size")) },
            { QStringLiteral("decreaseFontSize:"), fontSize(-1, QStringLiteral("Decrease Font Size")) },
            { QStringLiteral("terminate:"), run([] { QCoreApplication::quit(); }) },
            { QStringLiteral("showAboutPanel:"), run([] {
                 // The about text is rich text, so the version is escaped to keep any markup
                 // characters in it literal.
                 QMessageBox::about(QApplication::activeWindow(), QStringLiteral("About Quillhive"),
                     QStringLiteral("<b>Quillhive</b> %1<br>Notes kept as plain Markdown files.")
                         .arg(QCoreApplication::applicationVersion().toHtmlEscaped()));
             }) },
            { QStringLiteral("installCLI:"), run([] { installCommandLineTool(QApplication::activeWindow()); }) },
            { QStringLiteral("openDocsWebsite:"), run([] { openPage(endpointPage(documentationSiteKey)); }) },
            { QStringLiteral("openWebsite:"), run([] { openPage(endpointPage(websiteKey)); }) },
            { QStringLiteral("openKeyboardShortcutsPage:"),
                run([] { openPage(endpointPage(documentationSiteKey, QStringLiteral("/keyboard-shortcuts/"))); }) },
            { QStringLiteral("openReleaseNotes:"),
                run([] { openPage(endpointPage(websiteKey, QStringLiteral("/release-notes/"))); }) },
            { QStringLiteral("openNewsletter:"),
                run([] { openPage(endpointPage(newsletterKey, {}, QStringLiteral("tag=Linux"))); }) },
            { QStringLiteral("openSupportEmail:"), run([] {
                 const QString address = QHUserDefaults::standard().stringForKey(supportAddressKey).value_or(QString());
                 if (address.trimmed().isEmpty())
                     return;
                 const QString version = QCoreApplication::applicationVersion();
                 // Without a build number the version stands in for it, so version 2.1 is reported
                 // as "2.1 (2.1)".
                 const QString build = buildNumber().isEmpty() ? version : buildNumber();
                 openPage(supportMailURL(address, supportMailBody(version, build, QSysInfo::prettyProductName())));
             }) },
            { QStringLiteral("showPreferences:"), run([] { QHPreferencesWindowController::show(); }) },
            { QStringLiteral("showOnboarding:"), run([] { QHOnboardingWindowController::show(false); }) },
            { QStringLiteral("selectPreviewThemeFromMenu:"),
                { [](QAction *item) {
                     // The theme travels in the action's data. The type is compared exactly, so a
                     // number is ignored, not converted to a string.
                     if (item && item->data().typeId() == QMetaType::QString)
                         QHPreviewPaneViewController::selectPreviewTheme(item->data().toString());
                 },
                    {} } },
        });
}

// ---- Windows ----

QList<QWidget *> QHApplicationCommands::cyclableWindows()
{
    QList<QWidget *> windows;
    for (QWidget *window : windowsInCreationOrder()) {
        if (isTitledWindow(window) && !isSheet(window) && !isExcludedFromWindowsMenu(window) && canBecomeKey(window))
            windows.append(window);
    }
    return windows;
}

void QHApplicationCommands::cycleWindows(bool backward)
{
    const QList<QWidget *> windows = cyclableWindows();
    // With fewer than two windows there is nothing to switch to, and the modulo below never sees a
    // count of zero.
    if (windows.size() < 2) {
        QApplication::beep();
        return;
    }
    const qsizetype count = windows.size();
    // indexOf() gives -1 when no window is active or the active one is not in the list, such as a
    // sheet; counting then starts from the first window.
    const qsizetype position = std::max<qsizetype>(0, windows.indexOf(QApplication::activeWindow()));
    // Going back adds count - 1 instead of subtracting 1, which keeps the index from turning
    // negative. With three windows, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives (2
    // + 1) % 3 = 0.
    QWidget *target = windows.at((position + (backward ? count - 1 : 1)) % count);
    target->raise();
    target->activateWindow();
}

void QHApplicationCommands::bringAllWindowsToFront()
{
    QList<QWidget *> windows;
    for (QWidget *window : windowsInCreationOrder()) {
        // Unlike cyclableWindows(), this keeps windows that refuse focus, since raising a window
        // does not need it.
        if (isTitledWindow(window) && !isSheet(window) && !isExcludedFromWindowsMenu(window))
            windows.append(window);
    }
    // Raised back to front, the active one last, so that their order among themselves stays.
    QWidget *active = QApplication::activeWindow();
    for (QWidget *window : std::as_const(windows)) {
        if (window != active)
            window->raise();
    }
    // An active window outside the list, such as a sheet, is neither raised nor activated here.
    if (active && windows.contains(active)) {
        active->raise();
        active->activateWindow();
    }
}

bool QHApplicationCommands::canCloseKeyWindow()
{
    QWidget *key = QApplication::activeWindow();
    // Document windows are refused here, as are sheets, which belong to the window they cover.
    return key && !isSheet(key) && !qobject_cast<QHDocumentWindowController *>(key);
}

void QHApplicationCommands::closeKeyWindow()
{
    // Checked again at the moment of closing, because the active window can change after the
    // command was validated; it also guarantees a non-null pointer below.
    if (canCloseKeyWindow())
        QApplication::activeWindow()->close();
}

// ---- Font size ----

std::optional<QHApplicationCommands::FontSizes> QHApplicationCommands::steppedFontSizes(
    FontSizes current, int direction)
{
    const auto clamp = [](double size) { return std::clamp(size, smallestFontSize, largestFontSize); };
    const double body = clamp(current.body + direction);
    // At a limit the clamp returns the old value and nothing changes, the code size included: 72 +
    // 1 is clamped back to 72. Otherwise both sizes move together: body 14 and code 12 stepped by
    // -1 give 13 and 11, while body 14 and code 0 stepped by 1 give 15 and 15.
    if (body == current.body)
        return std::nullopt;
    // A following code size was the body size before the step.
    const double base = current.code > 0 ? current.code : body - direction;
    return FontSizes { body, clamp(base + direction) };
}

void QHApplicationCommands::stepEditorFontSize(int direction)
{
    QHEditorSettings &settings = QHEditorSettings::shared();
    // Both sizes are read before either is written, because a code size of 0 is worked out from
    // the old body size.
    const std::optional<FontSizes> next = steppedFontSizes({ settings.fontSize(), settings.codeFontSize() }, direction);
    if (!next)
        return;
    settings.setFontSize(next->body);
    settings.setCodeFontSize(next->code);
}

// ---- Help and support ----

QUrl QHApplicationCommands::endpointPage(const QString &key, const QString &path, const QString &query)
{
    const QString endpoint = QHUserDefaults::standard().stringForKey(key).value_or(QString()).trimmed();
    if (endpoint.isEmpty())
        return {};
    QUrl url(endpoint, QUrl::StrictMode);
    // Text without a scheme can still parse as a valid relative URL, so the scheme is tested
    // separately.
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    // Replaces the endpoint's own path instead of appending to it: /docs becomes
    // /keyboard-shortcuts/. The query below is replaced in the same way, and an empty argument
    // leaves the endpoint's part as it is.
    if (!path.isEmpty())
        url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QString QHApplicationCommands::supportMailBody(const QString &version, const QString &build, const QString &system)
{
    const auto known = [](const QString &text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    // The three empty strings become three leading line breaks, which leave room for the user's
    // message above the device details.
    return QStringList { QString(), QString(), QString(), QStringLiteral("--- Device Info ---"),
        QStringLiteral("App: Quillhive %1 (%2)").arg(known(version), known(build)),
        QStringLiteral("OS: %1").arg(known(system)) }
        .join(QLatin1Char('\n'));
}

QUrl QHApplicationCommands::supportMailURL(const QString &address, const QString &body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());
    // Each value is encoded on its own, so an ampersand or line break in the body cannot end the
    // field early. The result is plain ASCII, which makes the Latin-1 conversion below lossless.
    const QByteArray query = "subject=" + QUrl::toPercentEncoding(QStringLiteral("Quillhive Support"))
        + "&body=" + QUrl::toPercentEncoding(body);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void QHApplicationCommands::setBuildNumber(const QString &build)
{
    buildNumber() = build;
}

// ---- The command-line tool ----

std::optional<QString> QHApplicationCommands::commandLineToolPath()
{
    // The tool is looked for beside the running application's executable, not on the search path.
    const QFileInfo tool(QCoreApplication::applicationDirPath() + QStringLiteral("/qh"));
    if (tool.isFile() && tool.isExecutable())
        return tool.absoluteFilePath();
    return std::nullopt;
}

QString QHApplicationCommands::shellQuoted(const QString &text)
{
    QString quoted = text;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: a'b becomes 'a'\''b'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The -f option replaces an existing entry at the target, so the command can be run again after
// the application has moved.
QString QHApplicationCommands::installCommand(const QString &toolPath)
{
    // Quoted for the shell: a folder name with quotes, $( ) or backquotes stays one argument.
    return QStringLiteral("sudo ln -sf %1 /usr/local/bin/qh").arg(shellQuoted(toolPath));
}

void QHApplicationCommands::installCommandLineTool(QWidget *window)
{
    Q_UNUSED(window);
    const std::optional<QString> tool = commandLineToolPath();
    if (!tool) {
        QHAlert {
            QStringLiteral("CLI Tool Not Available"),
            QStringLiteral("The qh command-line tool is not included in this build. It will be available in a future "
                           "release."),
            QHAlert::Style::informational, { QStringLiteral("OK") }
        }.runModal();
        return;
    }
    const QString command = installCommand(*tool);
    const QHAlert alert { QStringLiteral("Install Command Line Tool"),
        QStringLiteral(
            "To install the qh command-line tool, paste this command in a terminal:\n\n%1\n\nYou can then use "
            "`qh` in a terminal to manage notes from the command line.")
            .arg(command),
        QHAlert::Style::informational, { QStringLiteral("Copy Command"), QStringLiteral("Cancel") } };
    // Button 0 is "Copy Command". The application only puts the command on the clipboard; the user
    // runs it, since it needs sudo.
    if (alert.runModal() == 0) {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(command);
    }
}
