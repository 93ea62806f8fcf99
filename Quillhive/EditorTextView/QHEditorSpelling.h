#pragma once
// Continuous spelling for the editor's text view: Hunspell with the system's dictionaries, checked
// a few lines at a time while the view is idle; each misspelt word is offered to the view's
// spelling gate, which leaves code, tables, links, tags and picture references unmarked. Without
// a dictionary for the language (or English) nothing is checked, and words in a script that the
// dictionary's language is not written in are never marked. Main thread only.

#include "QHPlatform/QHRange.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QHEditorTextView;
struct Hunhandle;

class QHEditorSpelling {
public:
    explicit QHEditorSpelling(QHEditorTextView &view);
    ~QHEditorSpelling();
    QHEditorSpelling(const QHEditorSpelling &) = delete;
    QHEditorSpelling &operator=(const QHEditorSpelling &) = delete;

    // The folders searched for "<language>.dic" and ".aff": $XDG_DATA_HOME/hunspell, then each
    // of $XDG_DATA_DIRS followed by "hunspell", "myspell" and "myspell/dicts".
    static QStringList dictionaryFolders();
    // The dictionary's files for the language ("en_US"), or for its base language; none when
    // there is none.
    static std::optional<QString> dictionaryPath(const QString &language);

    // Uses the dictionary at path (without ".dic"); false when it cannot be read.
    bool loadDictionary(const QString &path);
    bool isAvailable() const { return m_handle != nullptr; }
    bool isCorrect(const QString &word) const;
    // Hunspell's replacements for a misspelt word, best first; none without a dictionary.
    QStringList suggestions(const QString &word) const;
    bool isEnabled() const { return m_enabled; }

    void setEnabled(bool enabled);
    // The whole text is new, or these characters changed.
    void textReset();
    void textChanged(QHRange editedRange);
    // Checks the pending lines now (tests; the idle timer otherwise).
    void checkPending();

private:
    void schedule();
    // Checks up to budget lines of the pending stretch; answers whether some are left.
    bool checkSome(qsizetype budget);

    QHEditorTextView &m_view;
    std::shared_ptr<Hunhandle> m_handle;
    bool m_utf8 = true;
    // The scripts of the dictionary's language (ICU codes); none when its name tells none.
    QList<int> m_scripts;
    bool m_enabled = true;
    // The stretch of text still to be checked; empty when none.
    std::optional<QHRange> m_pending;
    QTimer m_idle;
};
