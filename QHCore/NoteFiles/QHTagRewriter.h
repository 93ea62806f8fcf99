#pragma once
// Collection-wide work on tag rows.

class QHModelContext;

class QHTagRewriter {
public:
    // Deletes, in the context and without saving, every tag row that no note holds; a failed
    // fetch deletes nothing.
    static void removeOrphanedTags(QHModelContext &context);
};
