#pragma once
// The run of one import on the main thread: each item is imported off the main thread, one after
// another, the run yielding between them so that the window repaints; the files of every 50
// notes are committed together with the index; at the end the link rows are connected and the
// index saved. The run holds a mark of QHImportActivity from its start to its end and records
// each file it is about to place as an import echo.

#include "QHCore/Import/QHImportEngine.h"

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
        std::function<QHImportEngine::ItemResult(QHImportWriter &writer)> run;
    };
    // Call on the main thread; the context must live until the completion has run.
    static void start(QHImportContext &context, QList<Item> items, QHImportServices::Progress progress,
        QHImportServices::Completion<QHImportBatchResult> completion);

    // The longest turn a run kept the main thread, in milliseconds, since the last reset (benches).
    static double longestTurnMs();
    static void resetLongestTurn();

private:
    struct State;
    explicit QHImportRun(std::shared_ptr<State> state);
    void next();
    void commitThen(bool last);
    void finish();

    std::shared_ptr<State> m_state;
};
