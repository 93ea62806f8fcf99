/*
 * Checks how attachments are classified by name and how they are written into and read back from
 * text. The extension sets decide whether a file is an image, audio or attachable at all, and the
 * image answer in turn fits the form of the Markdown reference. Another check picks out names that
 * belong to unfinished or temporary files. The reading side reduces a reference to the
 * attachment's name. No file is opened; names alone decide.
 */
#include "QHCore/Attachments/QHAttachmentTypes.h"

#include <gtest/gtest.h>

TEST(QHAttachmentTypes, ExtensionSets)
{
    EXPECT_EQ(QHAttachmentTypes::images().size(), 10);
    EXPECT_EQ(QHAttachmentTypes::documents().size(), 17);
    EXPECT_EQ(QHAttachmentTypes::audio().size(), 8);
    // The total is the sum of the three sets, 10 + 17 + 8 = 35, so a new extension changes both
    // its own count and this one.
    EXPECT_EQ(QHAttachmentTypes::all().size(), 35);

    struct Case {
        const char *name;
        bool image;
        bool audio;
        bool attachable;
    };
    // Case is ignored and only the last path component counts: "dir.png/readme" has no extension.
    // A name that is nothing but ".png" has none either.
    const Case cases[] = {
        { "Photo.PNG", true, false, true },
        { "/a/b/report.pdf", false, false, true },
        { "song.Mp3", false, true, true },
        { "clip.mov", false, false, false },
        { "sketch.drawing", false, false, false },
        { "noextension", false, false, false },
        { ".png", false, false, false },
        { "dir.png/readme", false, false, false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QHAttachmentTypes::isImage(c.name), c.image) << c.name;
        EXPECT_EQ(QHAttachmentTypes::isAudio(c.name), c.audio) << c.name;
        EXPECT_EQ(QHAttachmentTypes::isAttachable(c.name), c.attachable) << c.name;
    }
}

TEST(QHAttachmentTypes, TemporaryFiles)
{
    // Either a prefix such as "~$" or "._", a closing "~", or a whole extension such as "tmp"
    // marks the file.
    for (const char *name : { "/a/b/~$report.docx", "._photo.png", "notes.txt~", "movie.CRDOWNLOAD", ".~lock.x.odt#",
             "x.tmp", "x.part", "x.download" })
        EXPECT_TRUE(QHAttachmentTypes::isTemporaryFile(name)) << name;
    // Near misses: "partial" is not "part", a "~" that is a folder says nothing about the file in
    // it, and one inside a name does not count.
    for (const char *name : { "archive.partial", "report.docx", "~/photo.png", "a~b.png" })
        EXPECT_FALSE(QHAttachmentTypes::isTemporaryFile(name)) << name;
}

TEST(QHAttachmentTypes, MarkdownReference)
{
    // An image without a label gets empty brackets, while another file falls back to its own name
    // as the label.
    EXPECT_EQ(QHAttachmentTypes::markdownReference("Photo.PNG", std::nullopt, ""), "![](Photo.PNG)");
    EXPECT_EQ(QHAttachmentTypes::markdownReference("report.pdf", QString("Q3"), ""), "[Q3](report.pdf)");
    EXPECT_EQ(QHAttachmentTypes::markdownReference("report.pdf", std::nullopt, ".attachments/"),
        "[report.pdf](.attachments/report.pdf)");
    // The path is the prefix joined to the name as it stands, so the space is not percent-encoded.
    EXPECT_EQ(QHAttachmentTypes::markdownReference("a b.png", QString("x"), "../"), "![x](../a b.png)");
}

TEST(QHAttachmentTypes, AttachmentFilenameFromReference)
{
    // One known folder prefix is taken off, once: ".attachments/attachments/x.png" keeps its inner
    // folder. Web addresses, "./.attachments/" and other folders come back unchanged, and percent
    // escapes are not decoded.
    const std::pair<const char *, const char *> cases[] = {
        { "quillhive-asset:///.attachments/x.png", "x.png" },
        { "https://example.com/.attachments/x.png", "https://example.com/.attachments/x.png" },
        { "http://a/b", "http://a/b" },
        { "./.attachments/x.png", "./.attachments/x.png" },
        { "./attachments/x.png", "x.png" },
        { "attachments/x.png", "x.png" },
        { ".attachments/attachments/x.png", "attachments/x.png" },
        { "x%20y.png", "x%20y.png" },
        { "sub/x.png", "sub/x.png" },
    };
    for (const auto &[reference, name] : cases)
        EXPECT_EQ(QHAttachmentTypes::attachmentFilename(reference), name) << reference;
}
