#pragma once
// What the frame-name popover shows: "Name Frame" or "Rename Frame", a one-line name field, the
// reason a typed name is refused (in orange, the button then disabled) and the confirm button,
// also reached by Return. It asks the board's controller about every name as it is typed and
// renames the frame when the user confirms; the controller may be gone by then.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class QHFrameNamePopoverController : public QWidget {
    Q_OBJECT
public:
    // controller answers the controller that asked, or null once it is gone; onDone runs when the
    // popover has done its work.
    QHFrameNamePopoverController(const QHWhiteboardFrameNaming &naming,
        std::function<QHWhiteboardController *()> controller, std::function<void()> onDone, QWidget *parent = nullptr);

    const QHWhiteboardFrameNaming &naming() const { return m_naming; }
    // An empty field of a new frame proposes the name the frame was drawn with.
    QString proposedName() const;
    void validate();
    void confirm();

    QLabel *title() const { return m_title; }
    QLineEdit *field() const { return m_field; }
    QLabel *problem() const { return m_problem; }
    QPushButton *button() const { return m_button; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QHWhiteboardFrameNaming m_naming;
    std::function<QHWhiteboardController *()> m_controller;
    std::function<void()> m_onDone;
    QLabel *m_title = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_button = nullptr;
};
