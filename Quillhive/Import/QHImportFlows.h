#pragma once
// The main window's import commands: choose the source, scan it, confirm what will happen, import
// under a progress sheet and report. Sources are only read; the importers write copies into the
// collection. One import runs at a time: the commands are disabled while one runs (also one the
// importers run for someone else). Main thread only.

#include "QHCore/NoteFiles/QHImportServices.h"
#include "Quillhive/Import/QHImportTexts.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QDialog;
class QLabel;
class QMessageBox;
class QWidget;

class QHImportFlows : public QObject {
    Q_OBJECT
public:
    // What the window lends the flows.
    struct Host {
        // The context of the active collection, made right before each import; none stops it.
        std::function<std::optional<QHImportContext>()> makeImportContext;
        // Reloads the window's note list (not change-driven).
        std::function<void()> reloadNoteList;
    };
    // The window the panels, alerts and the progress sheet belong to is the parent.
    QHImportFlows(QWidget *window, Host host);
    ~QHImportFlows() override;

    // ---- Commands ----
    void importFiles();
    void importFromBear();
    void importFromObsidian();
    void importFromCapacities();
    // Files handed over by the application: imported without a panel, a confirmation or a sheet.
    void importTextFiles(const QStringList &urls);
    // Whether an import command may start: the importers are registered and answer that kind
    // of import, and no import runs.
    bool canImport(QHImportServices::Kind kind = QHImportServices::Kind::files) const;
    bool isRunning() const { return m_running; }

    // ---- Progress sheet ----
    void showImportProgress(const QString &message);
    void hideImportProgress();
    void updateImportProgress(int current, int total);
    // The sheet's message; none when no sheet is shown.
    std::optional<QString> progressMessage() const;

    // Enables the pending "Import" button of a files confirmation when the box is ticked.
    void importConsentCheckboxToggled(bool on);

    // ---- Panels and confirmations (tests put their own in place) ----
    struct PanelRequest {
        QString message;
        bool chooseFiles = false;
        bool multiple = false;
    };
    // The chosen paths; empty when cancelled.
    using PanelPresenter = std::function<QStringList(const PanelRequest &)>;
    static void setPanelPresenter(PanelPresenter presenter);
    // Runs a confirmation box (its checkbox is box->checkBox()) and returns the index of the button
    // chosen, 0 being "Import"; -1 when it was closed otherwise.
    using ConfirmationPresenter = std::function<int(QMessageBox *box)>;
    static void setConfirmationPresenter(ConfirmationPresenter presenter);

private:
    QStringList runPanel(const PanelRequest &request) const;
    // The confirmation with its checkbox; an empty alert message ends nothing. Returns whether
    // "Import" was chosen and whether the box was ticked.
    std::optional<bool> confirm(
        const QString &title, const QString &text, const QString &checkbox, bool checked, bool consentGates);
    void showAlert(const QString &title, const QString &text) const;
    // Runs the import with a fresh context, then finishes it with the report; false when there was
    // no context (the sheet is closed).
    bool withContext(const std::function<void(const std::shared_ptr<QHImportContext> &)> &run);
    void finish(const QHAlert &report);
    void end();

    QWidget *m_window;
    Host m_host;
    bool m_running = false;
    QPointer<QDialog> m_progressWindow;
    QPointer<QLabel> m_progressLabel;
    QPointer<QAbstractButton> m_importConsentButton;
};
