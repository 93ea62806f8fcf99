#pragma once
// A text field of the task pane that grows with its text: it draws its placeholder while empty,
// can take Return as a commit, takes Escape as a cancel, and keeps an undo history of its own,
// which text set by code clears. Its height follows the wrapped lines, never below minimumLines.
// Main thread only.

#include <QColor>
#include <QPlainTextEdit>

#include <functional>

class QHTaskPaneTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    // The insets of the text inside the border.
    static constexpr int horizontalInset = 4;
    static constexpr int verticalInset = 6;

    QHTaskPaneTextView(const QFont &font, int minimumLines, QWidget *parent = nullptr);

    // With it, Return and Enter call onCommit and never break the line, and Tab moves the focus.
    bool returnCommits = false;
    std::function<void()> onCommit;
    std::function<void()> onCancel;
    const int minimumLines;

    QString text() const { return toPlainText(); }
    // Text set by code is never undoable and never reported as edited.
    void setText(const QString &text);

    // The border's colour; none follows the palette's.
    void setBorderColor(const QColor &color);
    void setColors(const QColor &background, const QColor &text);
    void applyBorderColor();

    // The height the text needs, minimumLines at least, with the insets and the border.
    int neededHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user changed the text (typing, pasting, undo).
    void edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateHeight();

    QColor m_borderColor;
    QColor m_background;
    QColor m_textColor;
    bool m_settingText = false;
};
