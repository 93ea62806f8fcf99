#pragma once
// The application's one attachment browser window: a utility window that hides when closed and
// keeps its browser, shown to browse the attachments or to pick one to insert.

#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class QHAttachmentBrowserViewController;

class QHAttachmentBrowserWindowController : public QWidget {
    Q_OBJECT
public:
    // Made on first use.
    static QHAttachmentBrowserWindowController &shared();

    QHAttachmentBrowserViewController *browser() const { return m_browser; }
    // Browse mode: "Attachment Browser".
    void showBrowser();
    // Insert mode: "Insert Attachment", or "Insert Picture or PDF" when the types are limited.
    void showForInsert(const std::optional<QSet<QString>> &onlyTypes, bool closesAfterInsert, bool allowsAdding);

    // View ▸ Attachment Browser and the editor's picture button.
    static void registerWithApplication();

private:
    QHAttachmentBrowserWindowController();
    void present(const QString &title);

    QHAttachmentBrowserViewController *m_browser = nullptr;
};
