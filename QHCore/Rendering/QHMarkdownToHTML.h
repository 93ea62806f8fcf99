#pragma once
// Markdown to HTML for the preview and every export: the options that say what shared text keeps.

#include <QString>

#include <functional>
#include <optional>

class QHMarkdownToHTML {
public:
    // What happens to task lines in shared and exported text; stored by the settings as the raw
    // value under "sharingTaskMode".
    enum class TaskExportMode { keepAll = 0, stripMetadata = 1, stripLines = 2 };

    // Exactly 0 to 2; none for any other raw value.
    static std::optional<TaskExportMode> taskExportMode(long long rawValue)
    {
        if (rawValue < 0 || rawValue > 2)
            return std::nullopt;
        return static_cast<TaskExportMode>(rawValue);
    }

    struct SharingOptions {
        enum class AttachmentHandling { chip, strip, keepLinks };

        bool stripTags = false;
        bool flattenBacklinks = false;
        bool backlinkClickable = true;
        TaskExportMode taskMode = TaskExportMode::keepAll;
        bool stripComments = false;
        AttachmentHandling attachmentHandling = AttachmentHandling::strip;
        bool attachmentsMayBeAnyType = false;
        // Resolves a wiki-link target to a note id; callable from any thread.
        std::function<std::optional<QString>(const QString &)> backlinkResolver;

        // What the preview renders with: everything kept.
        static const SharingOptions &preview()
        {
            static const SharingOptions options;
            return options;
        }
        // Shared text: tags stripped, links flattened, task metadata stripped.
        static const SharingOptions &sharing()
        {
            static const SharingOptions options = [] {
                SharingOptions shared;
                shared.stripTags = true;
                shared.flattenBacklinks = true;
                shared.taskMode = TaskExportMode::stripMetadata;
                return shared;
            }();
            return options;
        }
    };
};
