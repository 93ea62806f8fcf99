#pragma once
// The sheet that prepares a merge of one property (or a key notes use without a definition) into
// another: the target chosen from a list, how many notes change, the notes that hold both with
// different values and which value to keep, the values that would become new options of the
// target. Nothing changes until Merge; the sheet only reports the choice through its closure.

#include "QHCore/Properties/QHPropertyRewriter.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class QHPropertyMergeSheet : public QDialog {
    Q_OBJECT
public:
    using OnMerge = std::function<void(
        const QHPropertyDefinition &target, QHPropertyRewriter::MergeKeep keep, const QStringList &addedOptions)>;
    static constexpr int maxConflictRows = 6;

    QHPropertyMergeSheet(const QString &source, bool isInList, QList<QHPropertyDefinition> targets,
        const std::optional<QString> &initialTarget, QHPropertyRewriter::NotesByProperty notesByProperty,
        const std::optional<QString> &alsoUpdates, OnMerge onMerge, QWidget *parent = nullptr);

    // Recomputes the plan for the chosen target and every text that depends on it.
    void updatePlan();
    void mergeClicked();

    const std::optional<QHPropertyRewriter::MergePlan> &plan() const { return m_plan; }
    QComboBox *targetPopup() const { return m_targetPopup; }
    QLabel *summaryLabel() const { return m_summaryLabel; }
    QWidget *conflictBox() const { return m_conflictBox; }
    // The texts of the conflict grid, header row first; the "and N more" line last when shown.
    QList<QStringList> conflictRows() const;
    QRadioButton *keepTarget() const { return m_keepTarget; }
    QRadioButton *keepSource() const { return m_keepSource; }
    QLabel *multiSelectNote() const { return m_multiSelectNote; }
    QCheckBox *addOptions() const { return m_addOptions; }
    QLabel *alsoUpdatesLabel() const { return m_alsoUpdatesLabel; }
    QLabel *footnote() const { return m_footnote; }
    QPushButton *mergeButton() const { return m_mergeButton; }

private:
    int targetIndex() const;

    QString m_source;
    bool m_isInList;
    QList<QHPropertyDefinition> m_targets;
    QHPropertyRewriter::NotesByProperty m_notesByProperty;
    OnMerge m_onMerge;
    std::optional<QHPropertyRewriter::MergePlan> m_plan;

    QComboBox *m_targetPopup;
    QLabel *m_summaryLabel;
    QWidget *m_conflictBox;
    QVBoxLayout *m_conflictLayout;
    QRadioButton *m_keepTarget;
    QRadioButton *m_keepSource;
    QLabel *m_multiSelectNote;
    QCheckBox *m_addOptions;
    QLabel *m_alsoUpdatesLabel;
    QLabel *m_footnote;
    QPushButton *m_mergeButton;
};
