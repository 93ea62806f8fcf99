#pragma once
// The Projects tab: the two words the active collection uses for projects (the task keyword and
// the tag prefix), checked, confirmed with what will change, stored, and then carried into every
// note, daily note and template as one journaled pass, with a summary of what it did.

#include "QHCore/Projects/QHProjectFileRewrite.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace QHProjectWordsTexts {

// Lower-cased, then spaces and tabs trimmed at both ends.
QString normalised(const QString &word);
// "#projects/name   project:name", an empty word as "…".
QString preview(const QString &singular, const QString &plural);
QString confirmationTitle(const QHProjectTermsSnapshot &current, const QString &singular, const QString &plural);
QString confirmationMessage(
    const QHash<QString, QHProjectReferenceCounts> &counts, bool singularChanges, bool pluralChanges);
// What a finished pass did, with a warning for each kind of file it left as it was.
QString summary(const QHProjectFileRewrite::Result &result);

} // namespace QHProjectWordsTexts

// The journaled collection pass that carries the words into the files, with its progress sheet on
// the window; the launch registers the project rewriter's.
struct ProjectWordsPass {
    QString title;
    QHProjectFileRewrite::Transform transform;
    std::function<QString(const QString &)> rankKey;
    QHProjectFileRewrite::TemplateEdit templates;
    QPointer<QWidget> window;
};
struct ProjectWordsRewriter {
    // Runs the pass, one at a time; the completion gets its result on the main thread.
    std::function<void(ProjectWordsPass, std::function<void(const QHProjectFileRewrite::Result &)>)> start;
    // Whether a pass (also another command's) is being prepared or runs.
    std::function<bool()> isBusy;
    // Posted when a pass starts and when it ends.
    QString busyChangedNotification;
};

class ProjectSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit ProjectSettingsView(const QHPreferencesContext &context, QWidget *parent = nullptr);

    // Without a rewriter the button stays off.
    static std::optional<ProjectWordsRewriter> &rewriter();
    static void registerPane(ProjectWordsRewriter rewriter);

    bool hasChanges() const;
    // The fields take the current words; both messages are cleared.
    void reload();
    // "Apply and Rewrite Collection…": checks the words, then asks.
    void requestRewrite();
    // "Rewrite Collection": stores the words, then rewrites the collection.
    void startRewrite();

    bool isRewriting() const { return m_isRewriting; }
    std::optional<QString> validationMessage() const { return m_validationMessage; }
    std::optional<QString> resultMessage() const { return m_resultMessage; }
    QLineEdit *singularField() const { return m_singular; }
    QLineEdit *pluralField() const { return m_plural; }
    QLabel *previewLabel() const { return m_preview; }
    QPushButton *applyButton() const { return m_apply; }
    // The confirmation while it is shown.
    QMessageBox *confirmation() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();
    void showConfirmation(const QHash<QString, QHProjectReferenceCounts> &counts);
    void rewrite(const QHProjectTermsSnapshot &terms);
    void finished(const QHProjectFileRewrite::Result &result);

    QHPreferencesContext m_context;
    QLineEdit *m_singular;
    QLineEdit *m_plural;
    QLabel *m_preview;
    QLabel *m_validation;
    QPushButton *m_apply;
    QProgressBar *m_progress;
    QLabel *m_result;
    std::optional<QString> m_validationMessage;
    std::optional<QString> m_resultMessage;
    bool m_isRewriting = false;
    bool m_asking = false;
    // The last pass left notes with old words (skipped, cancelled, refused): applying the same
    // words again rewrites them.
    bool m_catchUp = false;
};
