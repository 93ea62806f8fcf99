#pragma once
// The main window: the split view of sidebar, note list, editor and inspector as its content, a
// strip over it for banners, and its size and place kept in the user defaults.
// Main thread only.

#include "Quillhive/DocList/QHDocListViewController.h"

#include <QMainWindow>

class QHEditorPane;
class QHMainToolbar;
class QHRootSplitViewController;
class QVBoxLayout;

class QHDocumentWindowController : public QMainWindow {
    Q_OBJECT

public:
    static const QString windowGeometryKey;

    // A null editor gives the window the text editor pane.
    explicit QHDocumentWindowController(QWidget *parent = nullptr, QHEditorPane *editor = nullptr,
        QHDocListViewController::StoreProvider storeProvider = {});
    ~QHDocumentWindowController() override;

    QHRootSplitViewController *rootSplitView() const { return m_root; }
    QHMainToolbar *editorToolbar() const { return m_toolbar; }
    // Shows the inspector pane when it is closed, else closes it; the open inspector describes
    // the note in the editor.
    void toggleInspectorPane();
    bool isInspectorShown() const;
    // The strip under the title bar that holds banners.
    QWidget *accessoryStrip() const { return m_accessories; }
    void addTitlebarAccessory(QWidget *accessory);
    void removeTitlebarAccessory(QWidget *accessory);
    bool hasTitlebarAccessory(QWidget *accessory) const;

    // The main windows open now, in the order the application lists its windows.
    static QList<QHDocumentWindowController *> mainWindows();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void saveGeometryLater();

    QHRootSplitViewController *m_root = nullptr;
    QHMainToolbar *m_toolbar = nullptr;
    QWidget *m_accessories = nullptr;
    QVBoxLayout *m_accessoryLayout = nullptr;
    bool m_geometryRestored = false;
};
