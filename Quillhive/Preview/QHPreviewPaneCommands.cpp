// The pane's commands: zoom, theme, content options, the menus and toolbar items that send them,
// the export menu with its validation, and the remote picture notice.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Rendering/QHPreviewTheme.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Preview/QHContentOptionsViewController.h"
#include "Quillhive/Preview/QHPreviewWebView.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>
#include <QWidgetAction>

#include <cmath>

namespace {

QIcon symbolIcon(const QString &name)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QPixmap mask = QHSymbolImage::templateImage(name, 15, dpr);
    if (mask.isNull())
        return {};
    return QIcon(QHSymbolImage::tinted(mask, QApplication::palette().color(QPalette::WindowText)));
}

const QString contentTip
    = QStringLiteral("What to include when you export or publish (the preview always shows everything)");

// Remembers whether the last key pressed repeats a held key, until the key is let go.
class QHKeyRepeatWatch : public QObject {
public:
    static QHKeyRepeatWatch &shared()
    {
        static auto *watch = [] {
            auto *made = new QHKeyRepeatWatch;
            qApp->installEventFilter(made);
            return made;
        }();
        return *watch;
    }
    bool repeating = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            repeating = static_cast<QKeyEvent *>(event)->isAutoRepeat();
            break;
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                repeating = false;
            break;
        case QEvent::MouseButtonPress:
            repeating = false;
            break;
        default:
            break;
        }
        return false;
    }
};

QAction *paneItem(const QString &title, const QString &action, const QString &symbol, QObject *pane, QMenu *menu)
{
    QAction *item = QHCommandRouter::makeItem(title, action, menu);
    QHCommandRouter::setTarget(item, pane);
    if (!symbol.isEmpty())
        item->setIcon(symbolIcon(symbol));
    menu->addAction(item);
    return item;
}

} // namespace

const QString QHPreviewPaneViewController::contentOptionsTip = contentTip;

std::function<bool()> &QHPreviewPaneViewController::currentKeyIsRepeat()
{
    static std::function<bool()> answer = [] { return QHKeyRepeatWatch::shared().repeating; };
    return answer;
}

void QHPreviewPaneViewController::registerCommands()
{
    if (qApp)
        QHKeyRepeatWatch::shared();
    using Handler = QHCommandRouter::Handler;
    QPointer<QHPreviewPaneViewController> self(this);
    const auto command = [self](std::function<void(QHPreviewPaneViewController &)> body, const QString &action) {
        return Handler { [self, body](QAction *) {
                            if (self)
                                body(*self);
                        },
            [self, action](QAction *item) { return self && self->validateCommand(action, item); } };
    };
    QHCommandRouter::Handlers handlers {
        { QStringLiteral("zoomPreviewIn:"), command([](auto &pane) { pane.zoomPreviewIn(); }, "zoomPreviewIn:") },
        { QStringLiteral("zoomPreviewOut:"), command([](auto &pane) { pane.zoomPreviewOut(); }, "zoomPreviewOut:") },
        { QStringLiteral("zoomPreviewActualSize:"),
            command([](auto &pane) { pane.zoomPreviewActualSize(); }, "zoomPreviewActualSize:") },
        { QStringLiteral("increaseFontSize:"),
            command([](auto &pane) { pane.increaseFontSize(); }, "increaseFontSize:") },
        { QStringLiteral("decreaseFontSize:"),
            command([](auto &pane) { pane.decreaseFontSize(); }, "decreaseFontSize:") },
        { QStringLiteral("selectPreviewTheme:"),
            { [](QAction *item) {
                 if (item && item->data().typeId() == QMetaType::QString)
                     selectPreviewTheme(item->data().toString());
             },
                {} } },
        { QStringLiteral("showContentOptionsFromMenu:"),
            command([](auto &pane) { pane.showContentOptionsFromMenu(); }, "showContentOptionsFromMenu:") },
        { QStringLiteral("showContentOptionsAtMenuPoint:"),
            command([](auto &pane) { pane.showContentOptionsAtMenuPoint(); }, "showContentOptionsAtMenuPoint:") },
        { QStringLiteral("goBackInPreview:"),
            { [self](QAction *) {
                 if (self)
                     self->goBack();
             },
                [self](QAction *) { return self && self->canGoBack(); } } },
        { QStringLiteral("goForwardInPreview:"),
            { [self](QAction *) {
                 if (self)
                     self->goForward();
             },
                [self](QAction *) { return self && self->canGoForward(); } } },
        { QStringLiteral("exportPDF:"), command([](auto &pane) { pane.exportPDF(); }, "exportPDF:") },
        { QStringLiteral("exportDOCX:"), command([](auto &pane) { pane.exportDOCX(); }, "exportDOCX:") },
        { QStringLiteral("exportEPUB:"), command([](auto &pane) { pane.exportEPUB(); }, "exportEPUB:") },
        { QStringLiteral("exportHTML:"), command([](auto &pane) { pane.exportHTML(); }, "exportHTML:") },
        { QStringLiteral("exportHTMLFolder:"),
            command([](auto &pane) { pane.exportHTMLFolder(); }, "exportHTMLFolder:") },
        { QStringLiteral("exportRTF:"), command([](auto &pane) { pane.exportRTF(); }, "exportRTF:") },
        { QStringLiteral("exportMarkdown:"), command([](auto &pane) { pane.exportMarkdown(); }, "exportMarkdown:") },
        { QStringLiteral("exportForBlog:"), command([](auto &pane) { pane.exportForBlog(); }, "exportForBlog:") },
        { QStringLiteral("exportTextBundle:"),
            command([](auto &pane) { pane.exportTextBundle(); }, "exportTextBundle:") },
        { QStringLiteral("exportBike:"), command([](auto &pane) { pane.exportBike(); }, "exportBike:") },
        { QStringLiteral("exportBikePackage:"),
            command([](auto &pane) { pane.exportBikePackage(); }, "exportBikePackage:") },
        { QStringLiteral("emailNote:"), command([](auto &pane) { pane.emailNote(); }, "emailNote:") },
        { QStringLiteral("copyHTML:"), command([](auto &pane) { pane.copyHTML(); }, "copyHTML:") },
        { QStringLiteral("printNote:"), command([](auto &pane) { pane.printPage(); }, "printNote:") },
        { QStringLiteral("detachDockedPreview:"),
            command(
                [](auto &pane) {
                    if (pane.dockedDetachHandler)
                        pane.dockedDetachHandler();
                },
                "detachDockedPreview:") },
        { QStringLiteral("hideDockedPreview:"),
            command(
                [](auto &pane) {
                    if (pane.dockedHideHandler)
                        pane.dockedHideHandler();
                },
                "hideDockedPreview:") },
    };
    QHCommandRouter::registerHandlers(this, handlers);
}

// ---- Zoom ----

void QHPreviewPaneViewController::zoomPreviewIn()
{
    m_previewZoom = std::min(m_previewZoom + zoomStep, maximumZoom);
    applyZoom();
}

void QHPreviewPaneViewController::zoomPreviewOut()
{
    m_previewZoom = std::max(m_previewZoom - zoomStep, minimumZoom);
    applyZoom();
}

void QHPreviewPaneViewController::zoomPreviewActualSize()
{
    m_previewZoom = 1.0;
    applyZoom();
}

void QHPreviewPaneViewController::increaseFontSize()
{
    if (!currentKeyIsRepeat()())
        zoomPreviewIn();
}

void QHPreviewPaneViewController::decreaseFontSize()
{
    if (!currentKeyIsRepeat()())
        zoomPreviewOut();
}

void QHPreviewPaneViewController::applyZoom()
{
    if (m_webView)
        m_webView->setZoomFactor(m_previewZoom);
    QHUserDefaults::standard().setDouble(QStringLiteral("previewZoom"), m_previewZoom);
    if (zoomLabelMenuItem)
        zoomLabelMenuItem->setText(zoomLabel(m_previewZoom));
}

QString QHPreviewPaneViewController::zoomLabel(double zoom)
{
    return QStringLiteral("Zoom: ") + QString::number(std::llround(zoom * 100)) + u'%';
}

// ---- Themes ----

void QHPreviewPaneViewController::selectPreviewTheme(const QString &id)
{
    QHUserDefaults::standard().setString(QHPreviewTheme::settingsKey, id);
    QHNotificationCenter::defaultCenter().post(previewThemeDidChange);
}

void QHPreviewPaneViewController::themeDidChange()
{
    const QString stored
        = QHUserDefaults::standard().stringForKey(QHPreviewTheme::settingsKey).value_or(QHPreviewTheme::defaultID);
    if (stored == m_previewThemeID)
        return;
    m_previewThemeID = stored;
    if (themeMenu)
        menuNeedsUpdate(themeMenu);
    if (previewHistoryIndex >= 0 && previewHistoryIndex < previewHistory.size())
        load(previewHistory[previewHistoryIndex]);
}

// ---- Menus ----

QMenu *QHPreviewPaneViewController::makeZoomMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Zoom"), parent);
    menu->setObjectName(zoomMenuID);
    QAction *label = menu->addAction(zoomLabel(m_previewZoom));
    label->setEnabled(false);
    zoomLabelMenuItem = label;
    menu->addSeparator();
    paneItem(QStringLiteral("Zoom In"), QStringLiteral("zoomPreviewIn:"), QStringLiteral("plus.magnifyingglass"), this,
        menu);
    paneItem(QStringLiteral("Zoom Out"), QStringLiteral("zoomPreviewOut:"), QStringLiteral("minus.magnifyingglass"),
        this, menu);
    menu->addSeparator();
    paneItem(QStringLiteral("Actual Size"), QStringLiteral("zoomPreviewActualSize:"),
        QStringLiteral("arrow.counterclockwise"), this, menu);
    QPointer<QHPreviewPaneViewController> self(this);
    connect(menu, &QMenu::aboutToShow, menu, [self, menu] {
        if (self)
            self->menuNeedsUpdate(menu);
    });
    QHCommandRouter::attachMenu(menu, window());
    return menu;
}

QMenu *QHPreviewPaneViewController::makeThemeMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Theme"), parent);
    menu->setObjectName(themeMenuID);
    const auto add = [&](const QString &title, const QString &id) {
        QAction *item = paneItem(title, QStringLiteral("selectPreviewTheme:"), {}, this, menu);
        item->setData(id);
        item->setCheckable(true);
    };
    add(QStringLiteral("Default (matches editor)"), QHPreviewTheme::defaultID);
    menu->addSeparator();
    for (const QHPreviewTheme &theme : QHPreviewTheme::all())
        add(theme.name, theme.id);
    themeMenu = menu;
    menuNeedsUpdate(menu);
    QPointer<QHPreviewPaneViewController> self(this);
    connect(menu, &QMenu::aboutToShow, menu, [self, menu] {
        if (self)
            self->menuNeedsUpdate(menu);
    });
    QHCommandRouter::attachMenu(menu, window());
    return menu;
}

void QHPreviewPaneViewController::menuNeedsUpdate(QMenu *menu)
{
    if (!menu)
        return;
    if (menu->objectName() == themeMenuID) {
        for (QAction *item : menu->actions())
            if (item->data().typeId() == QMetaType::QString)
                item->setChecked(item->data().toString() == m_previewThemeID);
    } else if (menu->objectName() == zoomMenuID && !menu->actions().isEmpty()) {
        menu->actions().first()->setText(zoomLabel(m_previewZoom));
    }
}

QMenu *QHPreviewPaneViewController::makeExportMenu(bool withSharing, QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Export"), parent);
    const auto add = [&](const char *title, const char *action, const char *symbol) {
        QAction *item
            = paneItem(QString::fromUtf8(title), QString::fromLatin1(action), QString::fromLatin1(symbol), this, menu);
        item->setIconText(item->text());
    };
    add("Save as PDF\u2026", "exportPDF:", "doc.richtext");
    add("Export as HTML\u2026", "exportHTML:", "chevron.left.forwardslash.chevron.right");
    add("Export as HTML Folder\u2026", "exportHTMLFolder:", "folder");
    add("Export as Markdown\u2026", "exportMarkdown:", "text.document");
    add("Export for Blog\u2026", "exportForBlog:", "globe");
    menu->addSeparator();
    add("Export as Rich Text (RTF)\u2026", "exportRTF:", "doc.text");
    add("Export as Word Document (DOCX)\u2026", "exportDOCX:", "doc.text.fill");
    add("Export as EPUB\u2026", "exportEPUB:", "book");
    add("Export as TextBundle\u2026", "exportTextBundle:", "archivebox");
    menu->addSeparator();
    add("Export as Bike Outline\u2026", "exportBike:", "list.bullet.indent");
    add("Export as Bike Package\u2026", "exportBikePackage:", "shippingbox");
    if (withSharing) {
        menu->addSeparator();
        add("Print\u2026", "printNote:", "printer");
        add("Email", "emailNote:", "envelope");
        add("Copy HTML", "copyHTML:", "doc.on.doc");
    }
    QHCommandRouter::attachMenu(menu, window());
    return menu;
}

bool QHPreviewPaneViewController::validateCommand(const QString &action, QAction *item) const
{
    const QString extension = m_sourceExternalExtension.value_or(QString());
    if (action == u"increaseFontSize:") {
        if (item)
            item->setText(QStringLiteral("Zoom In"));
        return m_previewZoom < maximumZoom;
    }
    if (action == u"decreaseFontSize:") {
        if (item)
            item->setText(QStringLiteral("Zoom Out"));
        return m_previewZoom > minimumZoom;
    }
    if (action == u"zoomPreviewIn:")
        return m_previewZoom < maximumZoom;
    if (action == u"zoomPreviewOut:")
        return m_previewZoom > minimumZoom;
    if (action == u"exportBikePackage:" || action == u"exportTextBundle:")
        // The package kinds, compared as stored.
        return extension != u"biked" && extension != u"htmld";
    if (action == u"exportBike:")
        return !isBikeSource(m_sourceExternalExtension);
    if (action == u"exportMarkdown:")
        return extension != u"md" && extension != u"markdown";
    if (action == u"exportForBlog:")
        return extension.isEmpty();
    // The manuscript engine's writers; a program without one cannot write these.
    using BindFormat = QHBindSheetViewController::BindFormat;
    if (action == u"exportPDF:")
        return bool(QHBindSheetViewController::formatWriter(BindFormat::pdf));
    if (action == u"exportDOCX:")
        return bool(QHBindSheetViewController::formatWriter(BindFormat::docx));
    if (action == u"exportEPUB:")
        return bool(QHBindSheetViewController::formatWriter(BindFormat::epub));
    return true;
}

void QHPreviewPaneViewController::updateHistoryButtons()
{
    if (backToolbarItem)
        backToolbarItem->setEnabled(canGoBack());
    if (forwardToolbarItem)
        forwardToolbarItem->setEnabled(canGoForward());
}

// ---- Toolbar items ----

const QStringList &QHPreviewPaneViewController::toolbarItemIdentifiers()
{
    static const QStringList identifiers { QStringLiteral("previewBack"), QStringLiteral("previewForward"),
        QStringLiteral("flexibleSpace"), QStringLiteral("previewZoom"), QStringLiteral("previewTheme"),
        QStringLiteral("previewContent"), QStringLiteral("previewExport"), QStringLiteral("previewPrint"),
        QStringLiteral("previewEmail"), QStringLiteral("previewCopyHTML") };
    return identifiers;
}

QAction *QHPreviewPaneViewController::toolbarItem(const QString &identifier, QToolBar *toolbar)
{
    const auto plain = [&](const QString &label, const QString &symbol, const QString &action) {
        QAction *item = QHCommandRouter::makeItem(label, action, toolbar);
        QHCommandRouter::setTarget(item, this);
        item->setIcon(symbolIcon(symbol));
        item->setToolTip(label);
        item->setObjectName(identifier);
        QHCommandRouter::connectItem(item, window());
        return item;
    };
    if (identifier == u"previewBack") {
        QAction *item
            = plain(QStringLiteral("Back"), QStringLiteral("chevron.backward"), QStringLiteral("goBackInPreview:"));
        backToolbarItem = item;
        updateHistoryButtons();
        return item;
    }
    if (identifier == u"previewForward") {
        QAction *item = plain(
            QStringLiteral("Forward"), QStringLiteral("chevron.forward"), QStringLiteral("goForwardInPreview:"));
        forwardToolbarItem = item;
        updateHistoryButtons();
        return item;
    }
    if (identifier == u"flexibleSpace") {
        auto *spacer = new QWidget;
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *item = new QWidgetAction(toolbar);
        item->setDefaultWidget(spacer);
        item->setObjectName(identifier);
        return item;
    }
    if (identifier == u"previewZoom")
        return makeToolbarItem(ToolbarItemKind::zoom, identifier, toolbar);
    if (identifier == u"previewTheme")
        return makeToolbarItem(ToolbarItemKind::theme, identifier, toolbar);
    if (identifier == u"previewContent")
        return makeToolbarItem(ToolbarItemKind::content, identifier, toolbar);
    if (identifier == u"previewExport")
        return makeToolbarItem(ToolbarItemKind::exportItem, identifier, toolbar);
    if (identifier == u"previewPrint")
        return plain(QStringLiteral("Print"), QStringLiteral("printer"), QStringLiteral("printNote:"));
    if (identifier == u"previewEmail")
        return plain(QStringLiteral("Email"), QStringLiteral("envelope"), QStringLiteral("emailNote:"));
    if (identifier == u"previewCopyHTML")
        return plain(QStringLiteral("Copy HTML"), QStringLiteral("doc.on.doc"), QStringLiteral("copyHTML:"));
    return nullptr;
}

QAction *QHPreviewPaneViewController::makeToolbarItem(ToolbarItemKind kind, const QString &identifier, QWidget *toolbar)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setObjectName(identifier);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QString label;
    QString tooltip;
    QString symbol;
    if (kind == ToolbarItemKind::content) {
        label = QStringLiteral("Content");
        tooltip = contentTip;
        symbol = QStringLiteral("line.3.horizontal.decrease.circle");
        button->setFocusPolicy(Qt::NoFocus);
        QPointer<QHPreviewPaneViewController> self(this);
        connect(button, &QToolButton::clicked, button, [self, button] {
            if (self)
                self->showContentOptions(button->rect(), button, Qt::BottomEdge);
        });
        contentButton = button;
    } else {
        QMenu *menu = nullptr;
        if (kind == ToolbarItemKind::zoom) {
            label = QStringLiteral("Zoom");
            tooltip = QStringLiteral("Zoom the preview \u2014 diagrams and charts at a readable size");
            symbol = QStringLiteral("plus.magnifyingglass");
            menu = makeZoomMenu(button);
        } else if (kind == ToolbarItemKind::theme) {
            label = QStringLiteral("Theme");
            tooltip = QStringLiteral("Choose how the preview looks");
            symbol = QStringLiteral("textformat");
            menu = makeThemeMenu(button);
        } else {
            label = QStringLiteral("Export");
            tooltip = QStringLiteral("Export document to a file");
            symbol = QStringLiteral("arrow.down.doc");
            menu = makeExportMenu(kind == ToolbarItemKind::exportWithSharing, button);
        }
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    button->setText(label);
    button->setToolTip(tooltip);
    button->setIcon(symbolIcon(symbol));
    auto *item = new QWidgetAction(toolbar);
    item->setDefaultWidget(button);
    item->setText(label);
    item->setToolTip(tooltip);
    item->setObjectName(identifier);
    return item;
}

// ---- Content options ----

void QHPreviewPaneViewController::showContentOptions(const QRect &rect, QWidget *view, Qt::Edge edge)
{
    QPointer<QHPreviewPaneViewController> self(this);
    auto *options = new QHContentOptionsViewController(contentIncludeComments, contentIncludeTags, contentTaskMode,
        [self](bool includeComments, bool includeTags, QHMarkdownToHTML::TaskExportMode taskMode) {
            if (!self)
                return;
            self->contentIncludeComments = includeComments;
            self->contentIncludeTags = includeTags;
            self->contentTaskMode = taskMode;
        });
    auto *popover = new QHPopover(view->window());
    popover->setObjectName(QStringLiteral("QHContentOptionsPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(options);
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    popover->showRelativeTo(rect, view, edge);
}

void QHPreviewPaneViewController::showContentOptionsFromMenu()
{
    QToolButton *button = contentButton;
    if (button && button->window() && button->isVisibleTo(button->window()) && button->window()->isVisible()) {
        showContentOptions(button->rect(), button, Qt::BottomEdge);
        return;
    }
    const QRect bounds = m_webView->rect();
    showContentOptions(QRect(bounds.center().x(), bounds.top() + 1, 1, 1), m_webView, Qt::BottomEdge);
}

void QHPreviewPaneViewController::showContentOptionsAtMenuPoint()
{
    showContentOptions(QRect(contextMenuPoint, QSize(1, 1)), m_webView, Qt::BottomEdge);
}

// ---- Remote pictures ----

std::function<void()> &QHPreviewPaneViewController::openSettings()
{
    static std::function<void()> opener;
    return opener;
}

void QHPreviewPaneViewController::showRemotePictureNotice()
{
    QHAlert alert;
    alert.messageText = QStringLiteral("This picture is hosted on the web");
    alert.informativeText = QStringLiteral(
        "Loading it would send a request to that site, revealing your IP address and the time.\n\nQuillhive "
        "leaves web images unloaded unless you ask for them. Attachments stored in this collection are "
        "unaffected and always show.");
    const std::function<void()> &settings = openSettings();
    if (settings)
        alert.buttons = { QStringLiteral("Open Settings\u2026"), QStringLiteral("OK") };
    else
        alert.buttons = { QStringLiteral("OK") };
    const int answer = alert.runModal();
    if (settings && answer == 0)
        settings();
}
