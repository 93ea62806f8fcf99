#pragma once
// The sheet in which the user picks where the selected rows go: a searchable list of targets.
// It moves nothing itself: the opener supplies the targets for a query and does the move in its
// choice handler, which runs at most once, after the sheet has closed. Main thread only.

#include "QHCore/StructuralEdits/QHRowMoveTypes.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

class QHMoveToPanel : public QDialog {
    Q_OBJECT

public:
    using Provider = std::function<QList<QHMoveTarget>(const QString &query)>;
    using ChooseHandler = std::function<void(const QUuid &target, QHMoveToMode mode)>;

    QHMoveToPanel(Provider provider, ChooseHandler onChoose, QWidget *parent = nullptr);

    // The indentation of a target's title at a depth; it stops growing at depth 12.
    static int indentation(int depth);

    QLineEdit *searchField() const { return m_searchField; }
    QListWidget *list() const { return m_list; }
    QPushButton *moveButton() const { return m_moveButton; }
    QPushButton *sendButton() const { return m_sendButton; }
    const QList<QHMoveTarget> &targets() const { return m_targets; }

    void refreshTargets();
    void choose(QHMoveToMode mode);
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Provider m_provider;
    ChooseHandler m_onChoose;
    QList<QHMoveTarget> m_targets;
    QLineEdit *m_searchField = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_moveButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
