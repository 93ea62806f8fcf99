#pragma once
// The main window's middle pane: holds the note list, and once asked for them the gallery of note
// cards and the file list of an external folder, and shows exactly one of them with a short
// crossfade. It also flashes a short red message over a note's row or card (or near the bottom of
// the pane), announced to assistive technologies and faded out after a few seconds.
// Main thread only.

#include "Quillhive/DocList/QHDocListFilter.h"

#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QHDocListViewController;
class QLabel;

// What the gallery asks of the main window: the picked note opened, the keyboard focus moved
// out, the editor let go of a note that leaves the cards.
class QHGallerySelectionDelegate {
public:
    virtual ~QHGallerySelectionDelegate() = default;
    virtual void noteSelected(const QUuid &noteID) = 0;
    virtual bool isSidebarCollapsed() const = 0;
    virtual void focusSidebar() = 0;
    virtual void focusEditor() = 0;
    virtual void showEmptyEditor(const QString &message) = 0;
    virtual void showEmptyStatePrompt() = 0;
    virtual void selectAllNotes() = 0;
    virtual std::optional<QUuid> editorNoteID() const = 0;
    virtual void skipAutosaveOnNextDetach() = 0;
    virtual void closeEditorWindows(const QList<QUuid> &noteIDs) = 0;
};

// The gallery of note cards as the pane reaches it; the gallery registers how to make one.
class QHNoteGalleryPane : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    // The card of the note in the coordinates of `in`; none when it is missing or not visible.
    virtual std::optional<QRect> cardFrame(const QUuid &noteID, QWidget *in) const = 0;
    // Selects the note's card, scrolled into view when asked; a note without a card is selected
    // once it has one. Never reported to the delegate.
    virtual void selectNote(const QUuid &noteID, bool scroll = true) = 0;
    // Held weakly: the window clears it before it goes.
    virtual void setSelectionDelegate(QHGallerySelectionDelegate *delegate) = 0;
    // The sidebar's entry and the order; each fetches the cards again.
    virtual void setFilter(const QHDocListFilter &filter) = 0;
    virtual void setSort(QHDocSortOrder order) = 0;
    // The first card is selected and opened after the next fetch.
    virtual void setPendingAutoSelectFirst(bool pending) = 0;
};

// The file list of an external folder as the pane reaches it; the list registers how to make one.
class QHExternalFileListPane : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    // Stops watching the folder and drops a pending refresh; loading a folder starts it again.
    virtual void stopMonitoring() = 0;
};

class QHDocListContainerViewController : public QWidget {
    Q_OBJECT

public:
    enum class Mode { docList, gallery, externalFiles };

    using GalleryFactory = std::function<QHNoteGalleryPane *(QWidget *parent)>;
    using ExternalListFactory = std::function<QHExternalFileListPane *(QWidget *parent)>;
    // How lazily made children are made; without a factory the child is not available.
    static void setGalleryFactory(GalleryFactory factory);
    static void setExternalListFactory(ExternalListFactory factory);

    explicit QHDocListContainerViewController(QHDocListViewController *docListVC, QWidget *parent = nullptr);
    ~QHDocListContainerViewController() override;

    QHDocListViewController *docListVC() const { return m_docList; }
    // Made hidden on first use and kept; none when nothing registered how to make one.
    QHNoteGalleryPane *galleryVC();
    QHExternalFileListPane *externalListVC();
    bool isGalleryLoaded() const { return m_gallery != nullptr; }
    bool isExternalListLoaded() const { return m_externalList != nullptr; }
    Mode currentMode() const { return m_mode; }

    // Shows the view (the child of the mode), crossfading when animated. Leaving the external
    // file list stops its monitoring.
    void setMode(Mode mode, QWidget *showing, bool animated);

    // The message over the note's visible row or card, otherwise near the bottom of the pane.
    void flashMessage(const QString &message, const std::optional<QUuid> &nearNote = std::nullopt);
    QWidget *flashMessageView() const { return m_flash; }
    // The widest a flash message's text may wrap at, for a reference width.
    static int flashLabelWidth(int referenceWidth);

signals:
    // The pane changed between the note list, the gallery and an external folder's files.
    void modeChanged(QHDocListContainerViewController::Mode mode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *viewOf(Mode mode) const;
    void install(QWidget *child);
    void crossfade(QWidget *showing, QWidget *hiding);

    QHDocListViewController *m_docList = nullptr;
    QHNoteGalleryPane *m_gallery = nullptr;
    QHExternalFileListPane *m_externalList = nullptr;
    Mode m_mode = Mode::docList;
    QPointer<QWidget> m_flash;
};
