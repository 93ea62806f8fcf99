#pragma once
// The Notes tab: the note list's text size and views, how daily notes sort and start, and how new
// notes are made. Each control edits one preference at once.

#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"
#include "Quillhive/SettingsWindow/QHSettingsForm.h"

#include <QWidget>

class QCheckBox;
class QComboBox;

class QHNotesSettingsPane : public QWidget {
    Q_OBJECT
public:
    static const QStringList &seedLabels();

    explicit QHNotesSettingsPane(const QHPreferencesContext &context, QWidget *parent = nullptr);

    void refresh();

private:
    QHPreferencesContext m_context;
    QHSettingsForm::Segments *m_textSize;
    QCheckBox *m_gallery;
    QCheckBox *m_newestFirst;
    QComboBox *m_seed;
    QCheckBox *m_backlinks;
    QCheckBox *m_autoTag;
};
