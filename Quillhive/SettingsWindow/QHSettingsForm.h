#pragma once
// The pieces the settings panes are made of: titled sections, switches with their tooltips, help
// rows, segmented choices and sliders with their value. Every control writes at once through the
// handler it is given; refreshing a control from its setting never calls the handler.

#include <QButtonGroup>
#include <QFont>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

class QHEditorSettings;

namespace QHSettingsForm {

// Calls `refresh` after every change of any preference while the pane lives, also changes made
// elsewhere (a menu command, another window). The settings must outlive the pane.
void follow(QWidget *pane, QHEditorSettings &settings, std::function<void()> refresh);

// A pane's scrolling column of sections; add sections to the returned layout.
QVBoxLayout *column(QWidget *pane);
QGroupBox *section(QVBoxLayout *column, const QString &title);
QVBoxLayout *rows(QGroupBox *section);

QCheckBox *addSwitch(
    QGroupBox *section, const QString &label, const QString &tooltip, std::function<void(bool)> changed);
// A row of 11-point text in the secondary colour; `richText` draws `code` spans as code.
QLabel *addHelp(QGroupBox *section, const QString &text, bool richText = false);
// Inline Markdown of help texts: text between backticks becomes code, the rest is escaped.
QString codeSpans(const QString &text);
void setChecked(QCheckBox *box, bool checked);
// The font of captions and secondary lines, smaller than the controls' own.
QFont smallFont(QFont font);

// "label  [pop-up]": one item per label, holding the value beside it.
QComboBox *addPopUp(QGroupBox *section, const QString &label, const QStringList &items, const QList<int> &values);

// Checkable buttons side by side, one per label, with ids 0, 1, …; `changed` hears a chosen id.
class Segments : public QWidget {
public:
    Segments(const QStringList &labels, std::function<void(int)> changed, QWidget *parent = nullptr);
    // Selects the id's segment; any other id selects none.
    void select(int id);
    int selected() const { return m_group->checkedId(); }
    QAbstractButton *button(int id) const { return m_group->button(id); }

private:
    QButtonGroup *m_group;
};
Segments *addSegments(QGroupBox *section, const QString &label, const QStringList &labels, const QString &tooltip,
    std::function<void(int)> changed);

// "label  [slider]  value": the slider stays within its range while the number shows the stored
// value; each step of the slider is written.
class SliderRow : public QWidget {
public:
    SliderRow(
        const QString &label, int minimum, int maximum, std::function<void(int)> changed, QWidget *parent = nullptr);
    void display(double value);
    QSlider *slider() const { return m_slider; }
    QLabel *number() const { return m_number; }

private:
    QSlider *m_slider;
    QLabel *m_number;
};

} // namespace QHSettingsForm
