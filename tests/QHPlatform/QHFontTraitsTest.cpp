#include "QHPlatform/QHFontTraits.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

// Each family is checked only where it is installed, so the table holds on any desktop; the
// DejaVu fonts come with the project's packages. Noto Sans Mono is the case Qt's own answer gets
// wrong: its file does not declare the fixed pitch its glyphs have.
TEST(FontTraits, MonospacedMeansEqualAdvancesWhateverTheFontDeclares)
{
    struct Case {
        const char *family;
        bool monospaced;
    };
    int checked = 0;
    for (const Case &c : { Case { "DejaVu Sans Mono", true }, Case { "DejaVu Sans", false },
             Case { "DejaVu Serif", false }, Case { "Noto Sans Mono", true }, Case { "Liberation Mono", true },
             Case { "Liberation Serif", false } }) {
        const QString family = QString::fromLatin1(c.family);
        if (!QFontDatabase::families().contains(family))
            continue;
        SCOPED_TRACE(c.family);
        for (int size : { 9, 13, 15, 24 }) {
            QFont font(family);
            font.setPixelSize(size);
            ASSERT_EQ(QFontInfo(font).family(), family);
            EXPECT_EQ(QHFontTraits::isMonospaced(font), c.monospaced) << size << " px";
        }
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "none of the table's fonts is installed";
}
