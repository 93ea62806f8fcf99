#include "QHCore/Attachments/QHAttachmentTypes.h"

#include <gtest/gtest.h>

TEST(QHAttachmentTypes, ExtensionSets)
{
    EXPECT_EQ(QHAttachmentTypes::images().size(), 10);
    EXPECT_EQ(QHAttachmentTypes::documents().size(), 17);
    EXPECT_EQ(QHAttachmentTypes::audio().size(), 8);
    EXPECT_EQ(QHAttachmentTypes::all().size(), 35);

    struct Case {
        const char *name;
        bool image;
        bool audio;
        bool attachable;
    };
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
