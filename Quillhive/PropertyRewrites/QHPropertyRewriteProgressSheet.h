#pragma once
// The window-modal sheet of a running rewrite: what it does, how far it is, and Cancel, which
// asks the write queue to stop and put back. It follows the queue: shown 0.3 s after a rewrite
// starts (retried while the window shows another sheet), refreshed on every report, gone when no
// rewrite is left.

#include "QHCore/Rewrites/QHRewriteRecords.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

class QHPropertyRewriteProgressSheet : public QDialog {
public:
    QHPropertyRewriteProgressSheet(QWidget *parent, std::function<void()> onCancel);

    void show(const std::optional<QHPropertyRewriter::Progress> &progress);
    QString title() const;
    QString detail() const;
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Keeps a sheet in step with the write queue on the window.
    static void follow(QWidget *window);
    // The sheet shown on the window now, if any.
    static QHPropertyRewriteProgressSheet *shownOn(QWidget *window);

protected:
    void reject() override;

private:
    void cancelClicked();

    QLabel *m_titleLabel;
    QLabel *m_detailLabel;
    QProgressBar *m_bar;
    QPushButton *m_cancelButton;
    std::function<void()> m_onCancel;
    bool m_cancelled = false;
};
