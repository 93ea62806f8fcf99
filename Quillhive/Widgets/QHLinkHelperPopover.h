#pragma once
// The popover in which a Markdown link's title and URL are written or edited. It only collects
// the two texts: Save hands them over trimmed, Remove (offered for an existing link) asks for the
// link to go; either closes the popover first. A click elsewhere closes it without a call.
// Main thread only.

#include "Quillhive/Widgets/QHPopover.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class QHLinkHelperPopover : public QHPopover {
    Q_OBJECT

public:
    using SaveHandler = std::function<void(const QString &title, const QString &url)>;
    using RemoveHandler = std::function<void()>;

    QHLinkHelperPopover(const QString &title, const QString &url, bool isEditingExisting, SaveHandler onSave,
        RemoveHandler onRemove, QWidget *parent = nullptr);

    QLabel *heading() const { return m_heading; }
    QLineEdit *titleField() const { return m_titleField; }
    QLineEdit *urlField() const { return m_urlField; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    // The field that takes the focus when the popover shows: the URL once a title is given.
    QLineEdit *initialFocusField() const;

    void saveTapped();
    void removeTapped();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_heading = nullptr;
    QLineEdit *m_titleField = nullptr;
    QLineEdit *m_urlField = nullptr;
    QPushButton *m_removeButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    SaveHandler m_onSave;
    RemoveHandler m_onRemove;
    QString m_initialTitle;
};
