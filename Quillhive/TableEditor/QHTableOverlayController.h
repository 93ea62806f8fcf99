#pragma once
// Connects one editor text view to the table sheet: finds the table's paragraphs, keeps their
// range and exact Markdown, shows the sheet on the view's window and, when the sheet ends with
// Done, writes the edited table back in place of the old one (a new table where block insertion
// puts blocks), as one undoable edit of the note. A table that is no longer the same text when
// the sheet ends (the note was reloaded meanwhile) is left alone and the edited table goes to the
// clipboard instead.

#include "QHTableEditorSheet.h"

#include "QHPlatform/QHRange.h"
#include "Quillhive/EditorTextView/QHEditorTextViewHooks.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

class QHDocumentCore;
class QHEditorTextView;

class QHTableOverlayController : public QObject, public QHEditorTableHandler {
    Q_OBJECT

public:
    explicit QHTableOverlayController(QObject *parent = nullptr);
    ~QHTableOverlayController() override;

    // Makes this controller the editor's table sheet; main() and tests call it.
    static void install();
    // The view's controller, made and installed as its table handler the first time.
    static QHTableOverlayController *forTextView(QHEditorTextView *textView);

    void beginEditing(const QUuid &tableID, QHEditorTextView *textView, QHDocumentCore *core);
    void beginInsertingTable(const QHTableData &table, QHRange range, QHEditorTextView *textView, QHDocumentCore *core);
    void commit(const QHTableData &table);

    // The editor's table handler.
    void beginEditing(const QUuid &tableID) override;
    void endEditing(bool commit) override;
    void applyTheme() override;

    bool isActive() const { return m_isActive; }
    std::optional<QUuid> activeTableID() const { return m_activeTableID; }
    std::optional<QString> originalMarkdown() const { return m_originalMarkdown; }
    std::optional<QHRange> tableParagraphRange() const { return m_tableParagraphRange; }
    QHTableEditorSheet *sheet() const { return m_sheet; }
    bool isInsertingNewTable() const { return m_isInsertingNewTable; }

    static inline const QString changedTitle = QStringLiteral("Couldn't update the table");
    static inline const QString changedText
        = QStringLiteral("The note changed while the table was being edited. The edited table was copied to the "
                         "clipboard.");

private:
    struct WriteBack {
        QString markdown;
        std::optional<QHRange> range;
        std::optional<QUuid> tableID;
        std::optional<QString> originalMarkdown;
        bool isInsertingNewTable = false;
    };
    QHTableEditorSheet *makeSheet(const QHTableData &table, QHEditorTextView *textView);
    void showSheet(QHEditorTextView *textView);
    static void writeBack(QHEditorTextView *textView, const WriteBack &write);

    bool m_isActive = false;
    std::optional<QUuid> m_activeTableID;
    std::optional<QString> m_originalMarkdown;
    std::optional<QHRange> m_tableParagraphRange;
    QPointer<QHTableEditorSheet> m_sheet;
    QPointer<QHEditorTextView> m_textView;
    QHDocumentCore *m_core = nullptr;
    bool m_isInsertingNewTable = false;
};
