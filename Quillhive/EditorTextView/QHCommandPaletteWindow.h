#pragma once
// The command palette: a small floating list of the catalogue's commands below the "/" that opened
// it, narrowed by what is typed after the slash. The text view offers it every key first: Return
// chooses the selected command, Escape closes it, the arrow keys move the selection; a click
// chooses a row. It never edits the note itself.

#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/Widgets/QHPanelParentTracker.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class QLabel;
class QListWidget;

class QHCommandPaletteWindow : public QFrame, public QHCommandPalettePanel {
    Q_OBJECT

public:
    QHCommandPaletteWindow();
    ~QHCommandPaletteWindow() override;

    bool isVisible() const override { return QFrame::isVisible(); }
    void detach() override;
    void orderOut() override { hide(); }
    bool handleKeyDown(QKeyEvent *event) override;
    bool hasCommands(QHCommandContext context, const QHEditorCapabilities &capabilities) const override;
    void show(QHCommandContext context, const QHEditorCapabilities &capabilities, const QRect &anchorRect,
        QWidget *parentWindow) override;
    void updateFilter(const QString &filter) override;

    // Chooses the selected row; without one the palette closes.
    void commitSelection();
    // Closes the palette and tells its delegate.
    void dismiss();
    // The labels of the listed commands, in order.
    QStringList listedLabels() const;
    // The symbol names of the listed rows, in order.
    QStringList listedSymbols() const;
    QLabel *filterLabel() const { return m_filterLabel; }
    QHPanelParentTracker *parentTracker() const { return m_tracker.get(); }

private:
    void applyFilter(const QString &filter);
    int heightFor(const QString &filter) const;

    QLabel *m_filterLabel = nullptr;
    QListWidget *m_list = nullptr;
    QHCommandContext m_context = QHCommandContext::general;
    QHEditorCapabilities m_capabilities = QHEditorCapabilities::all();
    QList<QHCommandItem> m_filtered;
    std::unique_ptr<QHPanelParentTracker> m_tracker;
    bool m_showsAbove = false;
};
