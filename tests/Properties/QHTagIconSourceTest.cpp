/*
 * Replaces the shared tag icon source with one that holds a single icon, then takes it away again
 * and expects an empty source back.
 */
#include "QHCore/Properties/QHTagIconSource.h"

#include <gtest/gtest.h>

namespace {

class FixedIcons : public QHTagIconSource {
public:
    QHash<QString, QHTagIconEntry> loadAll() override { return { { "work", { QString("briefcase"), std::nullopt } } }; }
};

} // namespace

TEST(QHTagIconSource, EmptyUntilAStoreRegisters)
{
    EXPECT_TRUE(QHTagIconSource::registered()->loadAll().isEmpty());
    QHTagIconSource::setRegistered(std::make_shared<FixedIcons>());
    EXPECT_EQ(QHTagIconSource::registered()->loadAll().value("work").symbolName, QString("briefcase"));
    // Registering null leaves a source that can still be asked, and keeps FixedIcons out of later
    // tests.
    QHTagIconSource::setRegistered(nullptr);
    EXPECT_TRUE(QHTagIconSource::registered()->loadAll().isEmpty());
}
