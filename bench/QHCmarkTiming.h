/*
 * Gives the seconds one pass over the files takes, with reading each file and building and freeing
 * its tree included, so callers can set their own time against it.
 */
#pragma once
// The yardstick of the index benchmarks: cmark-gfm (GFM extensions, one thread, this process)
// parsing the note files once.

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

inline double cmarkSeconds(const QStringList &files)
{
    // Must precede the lookups by name below, and stays outside the timed part.
    cmark_gfm_core_extensions_ensure_registered();
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : files) {
        QFile file(path);
        // A file that cannot be opened is skipped and adds almost nothing to the time.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        for (const char *name : { "table", "strikethrough", "autolink", "tagfilter", "tasklist" }) {
            if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser, extension);
        }
        cmark_parser_feed(parser, text.constData(), size_t(text.size()));
        cmark_node *document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}
