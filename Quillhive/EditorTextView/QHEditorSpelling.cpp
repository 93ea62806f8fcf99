/*
 * Finds a Hunspell dictionary, judges words with it and keeps the misspelling marks of one text
 * view in step with its text. Edits widen a single pending range and resets replace it; the timer
 * hands that range to checkSome, which clears and sets marks line by line. A slice that leaves
 * lines over starts the timer again with no delay, so the event loop runs between slices. Checking
 * needs a storage, a dictionary and the enabled flag together, so loading a dictionary or
 * switching checking on queues the whole text again.
 */
#include "QHEditorSpelling.h"

#include "QHEditorTextView.h"

#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringConverter>

#include <hunspell/hunspell.h>

namespace {

constexpr int idleMilliseconds = 400;
constexpr qsizetype linesPerSlice = 200;

// One loaded dictionary per file for all the editors that use it: loading one takes long.
std::shared_ptr<Hunhandle> loadShared(const QString &path)
{
    // Weak pointers let a dictionary be destroyed with the last editor that holds it. The expired
    // entry stays in the table, fails to lock on the next request and is overwritten by the insert
    // below.
    static QHash<QString, std::weak_ptr<Hunhandle>> loaded;
    if (std::shared_ptr<Hunhandle> held = loaded.value(path).lock())
        return held;
    Hunhandle *handle = Hunspell_create(QFile::encodeName(path + QStringLiteral(".aff")).constData(),
        QFile::encodeName(path + QStringLiteral(".dic")).constData());
    if (!handle)
        return nullptr;
    std::shared_ptr<Hunhandle> held(handle, [](Hunhandle *h) { Hunspell_destroy(h); });
    loaded.insert(path, held);
    return held;
}

} // namespace

QHEditorSpelling::QHEditorSpelling(QHEditorTextView &view)
    : m_view(view)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMilliseconds);
    QObject::connect(&m_idle, &QTimer::timeout, &m_idle, [this] {
        if (checkSome(linesPerSlice))
            m_idle.start(0);
    });
    // The language of the system, else English, which Debian's desktop installs.
    std::optional<QString> path = dictionaryPath(QLocale::system().name());
    if (!path)
        path = dictionaryPath(QStringLiteral("en_US"));
    if (path)
        loadDictionary(*path);
}

QHEditorSpelling::~QHEditorSpelling() = default;

QStringList QHEditorSpelling::dictionaryFolders()
{
    QStringList folders;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    folders << dataHome + QStringLiteral("/hunspell");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        folders << dir + QStringLiteral("/hunspell") << dir + QStringLiteral("/myspell")
                << dir + QStringLiteral("/myspell/dicts");
    }
    return folders;
}

std::optional<QString> QHEditorSpelling::dictionaryPath(const QString &language)
{
    QStringList names { language };
    const QString base = language.section(u'_', 0, 0);
    if (base != language)
        names << base;
    // The name is the outer loop, so an exact match in a late folder beats the base language in an
    // early one: "de_CH" is looked for in all the folders before "de" is tried in the first.
    for (const QString &name : names) {
        for (const QString &folder : dictionaryFolders()) {
            const QString path = folder + u'/' + name;
            if (QFileInfo::exists(path + QStringLiteral(".dic")) && QFileInfo::exists(path + QStringLiteral(".aff")))
                return path;
        }
    }
    return std::nullopt;
}

bool QHEditorSpelling::loadDictionary(const QString &path)
{
    if (!QFileInfo::exists(path + QStringLiteral(".dic")) || !QFileInfo::exists(path + QStringLiteral(".aff")))
        return false;
    std::shared_ptr<Hunhandle> handle = loadShared(path);
    if (!handle)
        return false;
    // The old handle is let go here, after the new one has loaded, so a failed load leaves the
    // previous dictionary, its encoding and its scripts in use.
    m_handle = std::move(handle);
    const QByteArray encoding = QByteArray(Hunspell_get_dic_encoding(m_handle.get())).toUpper();
    m_utf8 = encoding == "UTF-8" || encoding == "UTF8";
    // Dictionaries are named after their locale ("en_US", "de_CH_frami").
    m_scripts = QHUnicode::scriptsOfLanguage(QFileInfo(path).fileName());
    textReset();
    return true;
}

QStringList QHEditorSpelling::suggestions(const QString &word) const
{
    QStringList result;
    if (!m_handle || word.isEmpty())
        return result;
    const QByteArray encoded = m_utf8 ? word.toUtf8() : word.toLatin1();
    char **list = nullptr;
    const int count = Hunspell_suggest(m_handle.get(), &list, encoded.constData());
    for (int i = 0; i < count; ++i)
        result.append(m_utf8 ? QString::fromUtf8(list[i]) : QString::fromLatin1(list[i]));
    // Hunspell allocates the list and must free it itself; the strings were copied into result
    // above.
    if (list)
        Hunspell_free_list(m_handle.get(), &list, count);
    return result;
}

bool QHEditorSpelling::isCorrect(const QString &word) const
{
    // Without a dictionary each word counts as correct, so nothing gets marked.
    if (!m_handle || word.isEmpty())
        return true;
    // The dictionary knows no word of another script: such a word is not its to judge.
    if (!m_scripts.isEmpty() && !QHUnicode::isWrittenIn(word, m_scripts))
        return true;
    QByteArray encoded;
    if (m_utf8) {
        encoded = word.toUtf8();
    } else {
        // The 8-bit dictionaries of the system are Latin-1 compatible in their word lists.
        for (const QChar c : word) {
            // toLatin1 would replace such a character and Hunspell would judge a different word,
            // so the word is passed as correct instead.
            if (c.unicode() > 0xff)
                return true;
        }
        encoded = word.toLatin1();
    }
    return Hunspell_spell(m_handle.get(), encoded.constData()) != 0;
}

void QHEditorSpelling::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        m_idle.stop();
        if (QHTextStorage *storage = m_view.textStorage())
            m_view.removeSpellingMarks({ 0, storage->length() });
        return;
    }
    textReset();
}

void QHEditorSpelling::textReset()
{
    const QHTextStorage *storage = m_view.textStorage();
    // Replaces whatever was pending, as old positions mean nothing in a new text. Without a
    // storage nothing is left to check.
    m_pending = storage ? std::optional<QHRange>(QHRange { 0, storage->length() }) : std::nullopt;
    schedule();
}

void QHEditorSpelling::textChanged(QHRange editedRange)
{
    if (m_pending) {
        // The pending stretch widened to take in the edit (positions after it have moved, but a
        // wider stretch only costs a few more lines).
        const qsizetype start = std::min(m_pending->location, editedRange.location);
        // Ends are compared rather than lengths: a pending 100 to 300 and an edit at 50 to 60
        // become 50 to 300, sent on as location 50 and length 250.
        const qsizetype end = std::max(m_pending->end(), editedRange.end());
        m_pending = QHRange { start, end - start };
    } else {
        m_pending = editedRange;
    }
    schedule();
}

void QHEditorSpelling::schedule()
{
    if (m_enabled && m_handle && m_pending)
        m_idle.start();
}

void QHEditorSpelling::checkPending()
{
    while (checkSome(linesPerSlice)) { }
}

bool QHEditorSpelling::checkSome(qsizetype budget)
{
    const QHTextStorage *storage = m_view.textStorage();
    if (!storage || !m_pending || !m_enabled || !m_handle) {
        // Dropping the range loses no work: setEnabled(true) and loadDictionary both queue the
        // whole text again.
        m_pending.reset();
        return false;
    }
    const QString text = storage->string();
    // The text may have shrunk since the range was noted, so both ends are brought back inside it
    // before use.
    qsizetype from = std::clamp<qsizetype>(m_pending->location, 0, text.size());
    const qsizetype to = std::clamp<qsizetype>(m_pending->end(), from, text.size());
    // Goes back to the start of the line so that a word is judged whole. In "abc\ndef" a pending
    // position 5 gives 4, the place after the line break.
    from = from > 0 ? text.lastIndexOf(u'\n', from - 1) + 1 : 0;
    qsizetype start = from;
    // The comparison includes to, so an empty range, as a deletion leaves, still has its line
    // checked.
    for (qsizetype lines = 0; lines < budget && start <= to; ++lines) {
        qsizetype end = text.indexOf(u'\n', start);
        end = end < 0 ? text.size() : end;
        const QString line = text.mid(start, end - start);
        // The line's old marks go first; otherwise a word that has been corrected would keep its
        // mark.
        m_view.setSpellingState(0, { start, end - start });
        for (const QHRange &word : QHUnicode::wordRanges(line)) {
            const QString candidate = line.mid(word.location, word.length);
            // Numbers and words with digits are not dictionary words.
            if (std::any_of(candidate.begin(), candidate.end(), [](QChar c) { return c.isDigit(); }))
                continue;
            if (!isCorrect(candidate))
                m_view.setSpellingState(1, { start + word.location, word.length });
        }
        start = end + 1;
        if (end >= text.size())
            break;
    }
    if (start > to || start > text.size()) {
        m_pending.reset();
        return false;
    }
    // The end stays fixed while the start moves past the finished lines, so each slice shortens
    // the range and checkPending comes to an end.
    m_pending = QHRange { start, to - start };
    return true;
}
