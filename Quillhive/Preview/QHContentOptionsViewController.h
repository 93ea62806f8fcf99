#pragma once
// What a preview's exports include: comments, tags, and the tasks whole, without their dates and
// marks, or not at all. Two checkboxes and three radio buttons; every click reports all three
// values at once, and nothing is stored beyond the callback.

#include "QHCore/Rendering/QHMarkdownToHTML.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;

class QHContentOptionsViewController : public QWidget {
    Q_OBJECT
public:
    using TaskMode = QHMarkdownToHTML::TaskExportMode;
    using OnChange = std::function<void(bool includeComments, bool includeTags, TaskMode taskMode)>;

    QHContentOptionsViewController(
        bool includeComments, bool includeTags, TaskMode taskMode, OnChange onChange, QWidget *parent = nullptr);

    bool includeComments() const { return m_includeComments; }
    bool includeTags() const { return m_includeTags; }
    TaskMode taskMode() const { return m_taskMode; }

    // The checkboxes' action: tag 1 is Comments, any other Tags.
    void toggleCheck(int tag, bool on);
    // The radio buttons' action: tags 0 to 2 are the modes; any other changes nothing.
    void pickTaskMode(int tag);

    QCheckBox *commentsBox() const { return m_comments; }
    QCheckBox *tagsBox() const { return m_tags; }
    QAbstractButton *taskModeButton(TaskMode mode) const;

private:
    bool m_includeComments;
    bool m_includeTags;
    TaskMode m_taskMode;
    OnChange m_onChange;
    QCheckBox *m_comments = nullptr;
    QCheckBox *m_tags = nullptr;
    QButtonGroup *m_taskModes = nullptr;
};
