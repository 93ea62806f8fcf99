#pragma once
// The stylesheet of every HTML page that shows a note's rendered Markdown (the live preview, PDF
// output, shared pages, gallery cards), in four variants and a light and a dark palette.

#include <QString>

// The page's background (any CSS colour value, written into the sheet as it is) and palette.
struct QHPreviewColors {
    QString background;
    bool isDark = false;

    friend bool operator==(const QHPreviewColors &, const QHPreviewColors &) = default;
};

class QHPreviewCSS {
public:
    enum class Variant { display, pdf, sharing, galleryCard };

    static constexpr double bodyLineHeight = 1.7;
    static constexpr double listItemLineHeight = 1.6;
    // The rules of attachment chips, the same for every variant and palette.
    static const QString attachmentChipCSS;

    // `display` and `galleryCard` take background and palette from the colours; `pdf` and
    // `sharing` always give a white page with a fixed light palette of their own.
    static QString generate(Variant variant, const QHPreviewColors &colors);

    // The page's web engine has no `:has()` selector: the task-list rules are also written under
    // classes that this pass puts on each list item that starts with a task box ("qh-task", and
    // "qh-task-done", "qh-task-inprogress" or "qh-task-loose" as the box and item say).
    static QString markingTaskItems(const QString &html);
};
