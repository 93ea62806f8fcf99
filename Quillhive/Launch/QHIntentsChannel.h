#pragma once
// The channel on which quillhive-intents asks the running application: which collection is active
// and whether its index is ready to be read (not being built or switched), and, around each write
// of a note file, to save the open note first and to take the written file in afterwards.

#include "QHPlatform/QHLocalChannel.h"

#include <QJsonObject>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class QHIntentsChannel : public QObject {
    Q_OBJECT

public:
    struct State {
        std::optional<QUuid> collectionID;
        bool indexReady = false;
    };
    using StateSource = std::function<State()>;
    // Handles a request about one note file, inside a registered collection; answers once.
    using PathHandler = std::function<void(const QString &path, const QHLocalChannel::Respond &respond)>;
    // Whether the path lies inside a registered collection.
    using PathCheck = std::function<bool(const QString &path)>;

    explicit QHIntentsChannel(StateSource state, QObject *parent = nullptr);
    ~QHIntentsChannel() override;

    // "save": the open note of the path saves its typing ({"saved": true}, or false with "error").
    // "reload": the open note rechecks its file and the index takes it in ({"reloaded": true}).
    // "searchInApp" posts the search hand-off with the request's "query" ({"searched": true}),
    // once the index is ready (waiting up to searchWaitLimitMs);
    // "reindex" posts the request to index the active collection again ({"reindexing": true}).
    void setPathHandlers(PathCheck inCollection, PathHandler save, PathHandler reload);

    // Serves the channel at its socket in the user's runtime folder; false when it cannot.
    bool listen();
    bool listen(const QString &socketPath);

    // The reply to one request: {"action": "hello"} answers the collection's id (upper case) and
    // "indexReady"; any other action answers {"error": "unknown action"}.
    static QJsonObject answer(const QJsonObject &request, const State &state);

    static constexpr int searchWaitLimitMs = 15000;

private:
    void postSearchWhenReady(const QString &query, const QHLocalChannel::Respond &respond, int waitedMs);
    void handle(const QJsonObject &request, const QHLocalChannel::Respond &respond);

    StateSource m_state;
    PathCheck m_inCollection;
    PathHandler m_save;
    PathHandler m_reload;
    QHLocalChannel *m_channel = nullptr;
};
