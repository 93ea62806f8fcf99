#pragma once
// The text view laid over a card or a connector label while its text is typed in place: a plain,
// frameless, transparent text edit that adds only the keys that end the edit. Escape ends any
// edit; Return ends a one-line edit (a label), and Ctrl+Return a card's text, where Return alone
// breaks the line. It never closes itself: it calls onFinish, and the canvas does the rest.

#include <QPlainTextEdit>

#include <functional>

class QHWhiteboardTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit QHWhiteboardTextView(QWidget *parent = nullptr);

    std::function<void()> onFinish;
    bool isSingleLine = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
};
