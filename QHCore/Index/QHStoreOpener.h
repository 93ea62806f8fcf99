#pragma once
// Opens the index store at a path: creates the schema in a new file, recognises a file that is
// not a store of this schema, and replaces it only on that definite verdict and under the store's
// exclusive lock; anything else (a busy or locked database, an I/O error) leaves the files alone.

#include <QString>

#include <memory>
#include <optional>

class QHModelStore;

class QHStoreOpener {
public:
    struct Result {
        // None when the store could not be opened.
        std::shared_ptr<QHModelStore> store;
        // The store was replaced by an empty one, or its rows could not be read: rebuild it.
        bool needsRebuild = false;
        // Why the first and the second opening failed (empty when they did not).
        QString firstError;
        QString retryError;
    };

    static inline constexpr int defaultBusyTimeoutMS = 5000;

    // Opens the store, replacing a damaged one once (see the class comment).
    static Result open(const QString &path, int busyTimeoutMS = defaultBusyTimeoutMS);

private:
    enum class Verdict { ready, notAStore, otherSchema, unavailable };
    struct Attempt {
        Verdict verdict = Verdict::unavailable;
        QString error;
        bool created = false;
    };
    static Attempt attempt(const QString &path, int busyTimeoutMS);
};
