#pragma once
// The panel the drawing editor's "Paper" button opens: the paper's style as small pictures of the
// sheet, its colour as six swatches, the margin line, "Keep light in dark themes" and "Clear
// Page". It keeps its own copy of the paper and reports each change the user makes at once.
// Main thread only.

#include "QHCore/Drawings/QHDrawingPaper.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

class QHPaperChooserViewController : public QWidget {
    Q_OBJECT
public:
    QHPaperChooserViewController(const QHDrawingPaper &paper, bool canClear, QWidget *parent = nullptr);

    std::function<void(const QHDrawingPaper &)> onChange;
    std::function<void()> onClear;

    const QHDrawingPaper &paper() const { return m_paper; }
    const QList<QPair<QHDrawingPaper::Style, QToolButton *>> &styleButtons() const { return m_styleButtons; }
    const QList<QPair<QHDrawingPaper::Colour, QToolButton *>> &colourButtons() const { return m_colourButtons; }
    QLabel *colourName() const { return m_colourName; }
    QCheckBox *marginBox() const { return m_marginBox; }
    QCheckBox *lightBox() const { return m_lightBox; }
    QPushButton *clearButton() const { return m_clearButton; }
    // Whether the style pictures are drawn dark now.
    bool picturesAreDark() const;

    void styleClicked(int index);
    void colourClicked(int index);
    void marginClicked(bool on);
    void lightClicked(bool on);
    void clearClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void choose(const QHDrawingPaper &paper);

    QHDrawingPaper m_paper;
    bool m_canClear = false;
    QList<QPair<QHDrawingPaper::Style, QToolButton *>> m_styleButtons;
    QList<QPair<QHDrawingPaper::Colour, QToolButton *>> m_colourButtons;
    QLabel *m_colourName = nullptr;
    QCheckBox *m_marginBox = nullptr;
    QCheckBox *m_lightBox = nullptr;
    QPushButton *m_clearButton = nullptr;
    bool m_refreshing = false;
};
