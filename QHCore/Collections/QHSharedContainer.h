#pragma once
// The folder the application shares with its intents helper (the group folder): looked up once,
// off the main thread, kept for the run, with a hook that runs when the lookup has finished so
// that the application can write its shared copies there.

#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

class QHSharedContainer {
public:
    using Lookup = std::function<std::optional<QString>()>;
    using Handler = std::function<void()>;

    // The lookup state of one process; the static members below use the process's own, tests
    // make theirs with a lookup of their choosing.
    class Resolver {
    public:
        explicit Resolver(Lookup lookup);

        // The folder a finished lookup found; never looks it up itself.
        std::optional<QString> containerURL() const;
        // The folder found earlier, else a lookup on the calling thread now, without the hook.
        std::optional<QString> containerURLResolvingNow();
        // Starts the one background lookup of this resolver and returns at once; the hook runs
        // on that background thread after it, whatever it found. Later calls do nothing.
        void prepare();

        Handler didResolveHandler() const;
        void setDidResolveHandler(Handler handler);

    private:
        const Lookup m_lookup;
        mutable QMutex m_lock;
        std::optional<QString> m_folder;
        bool m_started = false;
        Handler m_handler;
    };

    static QString identifier() { return QStringLiteral("group.com.quillhive.shared"); }

    static std::optional<QString> containerURL() { return processResolver().containerURL(); }
    static std::optional<QString> containerURLResolvingNow() { return processResolver().containerURLResolvingNow(); }
    static void prepare() { processResolver().prepare(); }
    static Handler didResolveHandler() { return processResolver().didResolveHandler(); }
    static void setDidResolveHandler(Handler handler) { processResolver().setDidResolveHandler(std::move(handler)); }

    static Resolver &processResolver();
    // The group folder, made when missing; none when it cannot be made.
    static std::optional<QString> lookUpGroupFolder();
};
