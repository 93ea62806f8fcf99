#pragma once
// The Export tab: where the collection export command is, the scheduled ZIP exports (switch,
// folder, frequency, all collections, how many are kept, the last one) and what sharing one note
// leaves out. Every control writes its setting at once; the folder is chosen in a folder dialog.

#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class ExportSettingsView : public QWidget {
    Q_OBJECT
public:
    // The caption of each frequency, in the frequencies' order.
    static QString frequencyCaption(int rawValue);
    static const QList<int> &retentionChoices();

    // The folder the user picks, none when the dialog was cancelled; tests put their own in.
    using FolderChooser = std::function<std::optional<QString>(QWidget *parent)>;
    static FolderChooser &folderChooser();

    explicit ExportSettingsView(const QHPreferencesContext &context, QWidget *parent = nullptr);

    static void registerPane();

    // The chosen folder's path as shown; empty while none is known.
    QString destinationPath() const { return m_destinationPath; }
    // The action of "Choose…".
    void chooseDestination();
    // Reads the folder of the stored bookmark, as showing the pane does.
    void loadDestination();
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QHPreferencesContext m_context;
    QString m_destinationPath;
    QCheckBox *m_enabled;
    QWidget *m_scheduled;
    QLabel *m_destination;
    QPushButton *m_choose;
    QComboBox *m_frequency;
    QLabel *m_frequencyCaption;
    QCheckBox *m_allCollections;
    QComboBox *m_retention;
    QLabel *m_lastExport;
    QCheckBox *m_stripTags;
    QCheckBox *m_flattenBacklinks;
    QComboBox *m_taskMode;
};
