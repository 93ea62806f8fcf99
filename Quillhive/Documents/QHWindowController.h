#pragma once
// The controller of one window that shows a document. It owns its window and tells its document
// what happens to it: the window losing the focus (the document autosaves at once), and the user
// closing it (the last window of a document closes the document, saving it first; while that save
// fails the window stays open).

#include <QObject>
#include <QPointer>
#include <QWidget>

class QHBaseDocument;

class QHWindowController : public QObject {
    Q_OBJECT

public:
    // Takes the window, which is deleted with the controller.
    explicit QHWindowController(QWidget *window, QObject *parent = nullptr);
    ~QHWindowController() override;

    QWidget *window() const { return m_window; }
    QHBaseDocument *document() const { return m_document; }
    // Set by the document that adds or removes the controller.
    void setDocument(QHBaseDocument *document);

    void showWindow();
    // Closes the window without asking its document, and deletes the controller later.
    void closeWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QHBaseDocument> m_document;
    bool m_closing = false;
};
