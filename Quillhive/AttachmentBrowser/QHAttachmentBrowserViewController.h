#pragma once
// The attachment browser: every file of the active collection's attachments folder with its
// thumbnail, size and references from notes and boards, filtered by reference state and name.
// Files are renamed with every reference, unused ones moved to the Trash, files imported from a
// dialog or dropped in; in insert mode a double click or Return asks the current note, cell or
// board to insert one. The list shows at once; the notes' and boards' references are read off the
// main thread and applied only while their reload is the latest.

#include "QHCore/Drawings/QHAttachmentUses.h"
#include "Quillhive/Documents/QHAttachmentManager.h"

#include <QImage>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QTableView;
class QToolButton;

class QHAttachmentBrowserViewController : public QWidget {
    Q_OBJECT
public:
    explicit QHAttachmentBrowserViewController(QWidget *parent = nullptr);
    ~QHAttachmentBrowserViewController() override;

    static inline const QString insertAttachmentNotification = QStringLiteral("qhInsertAttachment");
    static inline const QString attachmentDeletedNotification = QStringLiteral("qhAttachmentDeleted");

    // Set by the host before it shows the browser.
    bool isInsertMode = false;
    // Lower-case extensions; none lists every type.
    std::optional<QSet<QString>> onlyTypes;
    bool closesAfterInsert = false;
    bool allowsAdding = true;

    // Lists the folder again and starts reading the references.
    void reload();
    // The rows again from the filters; the count label and the buttons follow.
    void applyFilter();

    const QList<AttachmentInfo> &allAttachments() const { return m_all; }
    const QList<AttachmentInfo> &filteredAttachments() const { return m_filtered; }
    const QMap<QString, int> &referenceCounts() const { return m_referenceCounts; }
    bool isScanningReferences() const { return m_isScanning; }
    bool isDrawing(int row) const;
    bool canDeleteRows(const QList<int> &rows) const;
    bool canDeleteSelection() const;
    QList<int> selectedRows() const;

    QTableView *tableView() const { return m_table; }
    QAbstractItemModel *model() const;
    // 0 All, 1 Orphaned, 2 Referenced.
    QToolButton *filterButton(int segment) const { return m_segments.value(segment); }
    QLineEdit *filterField() const { return m_filterField; }
    QLabel *countLabel() const { return m_countLabel; }
    QToolButton *insertButton() const { return m_insertButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *addButton() const { return m_addButton; }

    // The context menu as it opens over the row (-1 below the rows); empty when it shows nothing.
    void fillContextMenu(QMenu *menu, int clickedRow);
    // The "Used In" submenu of a file, made a child of the parent menu.
    QMenu *usesMenu(const QString &filename, QWidget *parent);

    // The actions.
    void renameAttachment(int row);
    // The selected rows; the clicked row alone when at most one row is selected.
    void deleteAttachments(int clickedRow);
    void copyFilename(int row);
    void openUsingNote(const QUuid &id);
    void openUsingBoard(int index);
    void editDrawing(int row);
    void insertAttachment(const QString &filename);
    void doubleClickedRow(int row);
    void addAttachments();
    void importFiles(const QStringList &paths);
    // The files of a drag that may be attached: local files whose type is an attachment type.
    QStringList droppableFiles(const QMimeData *data) const;

    // The drawing editor, which the application registers; until then drawings are renamed on a
    // double click and "Edit Drawing…" is disabled. onSave runs after each save.
    using DrawingOpener = std::function<void(QWidget *window, const QString &filename, std::function<void()> onSave)>;
    static void setDrawingOpener(DrawingOpener opener);
    static bool hasDrawingOpener();
    // The board windows, which the application registers; until then board items are disabled.
    using BoardOpener = std::function<void(const QString &path)>;
    static void setBoardOpener(BoardOpener opener);
    static bool hasBoardOpener();
    // Whether an insert now goes to a sample board, which does not count as a use.
    static void setSampleBoardTarget(std::function<bool()> isSample);
    // Stands in for the boards' scan; none puts the real one back.
    using BoardScanner = std::function<QHWhiteboardReferences::Scan(const QString &documentsFolder)>;
    static void setBoardScannerForTesting(std::optional<BoardScanner> scanner);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Model;
    friend class Model;

    void buildView();
    void updateCountLabel();
    void updateButtons();
    void applyNoteUses(quint64 generation, const QMap<QString, int> &counts, const QMap<QString, QList<QHAttachmentUses::Note>> &uses);
    void applyBoardScan(quint64 generation, const QMap<QString, int> &noteCounts, const QStringList &names,
        const QHWhiteboardReferences::Scan &scan);
    void requestThumbnail(const QString &filename, const QString &path);
    void showContextMenu(const QPoint &position);
    void notesChangedExternally();

    QTableView *m_table = nullptr;
    Model *m_model = nullptr;
    QList<QToolButton *> m_segments;
    int m_segment = 0;
    QLineEdit *m_filterField = nullptr;
    QLabel *m_countLabel = nullptr;
    QToolButton *m_insertButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_addButton = nullptr;

    QList<AttachmentInfo> m_all;
    QList<AttachmentInfo> m_filtered;
    QMap<QString, int> m_referenceCounts;
    QMap<QString, QList<QHAttachmentUses::Note>> m_noteUses;
    std::optional<QHWhiteboardReferences::Scan> m_boardScan;
    QList<QHWhiteboardFile> m_usesMenuBoards;
    QMap<QString, qint64> m_pairedExtraBytes;
    QSet<QString> m_drawingFilenames;
    QMap<QString, QImage> m_thumbnailCache;
    QSet<QString> m_thumbnailsAsked;
    QString m_filterText;
    bool m_isScanning = false;
    quint64 m_generation = 0;
    QTimer m_pendingReload;
};
