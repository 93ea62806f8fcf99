#pragma once
// A small popover that gives the open note's file a new name in its folder: the field drops the
// characters a file name cannot hold as they are typed, reserved names are refused in place, a
// taken name gets the next free number, and the chosen name is locked so that the editor no
// longer names the file after the first heading. Main thread only.

#include "Quillhive/Widgets/QHPopover.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRect>

class QHDocument;
class QWidget;

class QHNoteRenamePopover : public QObject {
    Q_OBJECT
public:
    explicit QHNoteRenamePopover(QObject *parent = nullptr);
    ~QHNoteRenamePopover() override;

    // Opens the popover for the document beside the rectangle of the view; nothing while open.
    void show(QHDocument *document, const QRect &rect, QWidget *view, Qt::Edge edge);
    // Opens it downwards from the middle of the view's top edge.
    void showBelow(QHDocument *document, QWidget *view);
    void renameConfirmed();

    QHPopover *popover() const { return m_popover; }
    QLineEdit *nameField() const { return m_field; }

    // The name the file gets in its folder: the name itself, or with " 2", " 3", … when another
    // file has it.
    static QString freeName(const QString &folder, const QString &name, const QString &extension,
        const QString &currentPath);

signals:
    // The document's file took its new name.
    void renamed(QHDocument *document);

private:
    void close();
    void textChanged();

    QPointer<QHPopover> m_popover;
    QPointer<QLineEdit> m_field;
    QPointer<QHDocument> m_document;
};
