/*
 * Installs a process-wide message handler and category filter, and puts the earlier ones back when
 * destroyed. The static functions reach the recorder through s_current, so only one may live at a
 * time. Messages that arrive meanwhile are kept or dropped by category, and none is passed on to
 * the earlier handler.
 */
#pragma once
// Records what the categories log while the recorder lives, from any thread, in order: their
// debug lines too, which the categories write only when they are turned on.

#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QHLogRecorder {
public:
    struct Line {
        QtMsgType type;
        QString message;
    };

    explicit QHLogRecorder(QStringList categories)
        : m_categories(std::move(categories))
    {
        // Set first, because installFilter runs the new filter at once over the categories already
        // registered, and it needs the recorder to know which to turn on.
        s_current = this;
        m_previous = qInstallMessageHandler(&QHLogRecorder::handle);
        s_previousFilter = QLoggingCategory::installFilter(&QHLogRecorder::filter);
    }
    ~QHLogRecorder()
    {
        s_current = nullptr;
        // Reinstalling the earlier filter runs it over the categories again, so its own rules
        // decide their debug output once more.
        QLoggingCategory::installFilter(s_previousFilter);
        qInstallMessageHandler(m_previous);
    }
    QHLogRecorder(const QHLogRecorder &) = delete;
    QHLogRecorder &operator=(const QHLogRecorder &) = delete;

    QList<Line> lines() const
    {
        const QMutexLocker locker(&m_lock);
        return m_lines;
    }
    QStringList messages() const
    {
        QStringList result;
        // Walks a copy, so the lock is not held during the loop.
        for (const Line &line : lines())
            result.append(line.message);
        return result;
    }
    qsizetype count(const QString &message) const { return messages().count(message); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QHLogRecorder *recorder = s_current;
        if (recorder && recorder->m_categories.contains(QString::fromUtf8(context.category))) {
            const QMutexLocker locker(&recorder->m_lock);
            recorder->m_lines.append({ type, message });
        }
    }

    static void filter(QLoggingCategory *category)
    {
        // The earlier filter goes first, so that its rules cannot turn the debug lines off again.
        if (s_previousFilter)
            s_previousFilter(category);
        if (s_current && s_current->m_categories.contains(QString::fromUtf8(category->categoryName())))
            category->setEnabled(QtDebugMsg, true);
    }

    static inline QHLogRecorder *s_current = nullptr;
    static inline QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
    QStringList m_categories;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    QList<Line> m_lines;
};
