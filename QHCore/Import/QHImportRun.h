#pragma once
// The run of one import on the main thread: each item is imported off the main thread, one after
// another, the run yielding between them so that the window repaints, while the next few items
// are read and worked out ahead on other threads; the files staged over every 50 items (or 50
// notes) are synced and renamed into place together while the next notes are staged, and their
// rows saved with the index once they are in place; at the end the link rows are connected and
// the index saved.
// The run holds a mark of QHImportActivity from its start to its end and records each file it is
// about to place as an import echo.

#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHPlatform/QHOffMain.h"

#include <QCoreApplication>
#include <QObject>

#include <functional>
#include <memory>

class QHImportWriter;

class QHImportRun : public QObject {
    Q_OBJECT
public:
    struct Item {
        // The item's file name, for what goes wrong after it was staged.
        QString name;
        // What needs no writer: read and worked out ahead, several items at once, on other threads.
        std::function<QHImportEngine::Prepared()> prepare;
        // The item's turn, one after another.
        std::function<QHImportEngine::ItemResult(const QHImportEngine::Prepared &prepared, QHImportWriter &writer)> run;
    };
    // Call on the main thread; the context must live until the completion has run.
    static void start(QHImportContext &context, QList<Item> items, QHImportServices::Progress progress,
        QHImportServices::Completion<QHImportBatchResult> completion);
    // The same after a step that must end before the first item (copying the attachments the
    // items point to): `before` runs on the pool, then `makeItems` on the main thread with its
    // result. The run's mark of QHImportActivity covers the step too.
    template <class Before, class MakeItems>
    static void startAfter(QHImportContext &context, Before &&before, MakeItems &&makeItems,
        QHImportServices::Progress progress, QHImportServices::Completion<QHImportBatchResult> completion)
    {
        QHImportActivity::begin();
        QHImportContext *target = &context;
        qhOffMain(QCoreApplication::instance(), std::forward<Before>(before),
            [target, makeItems = std::forward<MakeItems>(makeItems), progress = std::move(progress),
                completion = std::move(completion)](auto result) mutable {
                start(*target, makeItems(std::move(result)), std::move(progress),
                    [completion = std::move(completion)](const QHImportBatchResult &answer) {
                        QHImportActivity::end();
                        if (completion)
                            completion(answer);
                    });
            });
    }

    // After how many items the last run saved the index: each batch and the end (tests).
    static QList<qsizetype> lastSavePoints();

    // The longest turn a run kept the main thread, in milliseconds, since the last reset (benches).
    static double longestTurnMs();
    static void resetLongestTurn();

private:
    struct State;
    explicit QHImportRun(std::shared_ptr<State> state);
    void next();
    void placeBatch();
    void last();
    void accountFailed(const QStringList &failed);
    void finish();

    std::shared_ptr<State> m_state;
};
