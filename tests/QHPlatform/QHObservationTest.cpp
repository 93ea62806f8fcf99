/*
 * Exercises observation through a small model whose getters report reads to a registrar and whose
 * setters announce changes around the write. Tracking ties a callback to the members read inside a
 * closure, while a registered observer hears both phases of one member until its token is removed.
 */
#include "QHPlatform/QHObservation.h"

#include <gtest/gtest.h>

namespace {

// A model with two observable members, as the settings and the theme have many.
class Model {
public:
    int first() const
    {
        m_registrar.access(0);
        return m_first;
    }
    int second() const
    {
        m_registrar.access(1);
        return m_second;
    }
    void setFirst(int value) { set(0, m_first, value); }
    void setSecond(int value) { set(1, m_second, value); }
    QHObservationRegistrar &registrar() { return m_registrar; }

private:
    void set(int member, int &field, int value)
    {
        // An equal value leaves before either announcement, so observers hear of real changes and
        // not of writes.
        if (field == value)
            return;
        // The announcement must come before the assignment: a tracking callback that reads the
        // member then still sees the old value.
        m_registrar.willSet(member);
        field = value;
        m_registrar.didSet(member);
    }
    // Mutable because the const getters record their reads in it.
    mutable QHObservationRegistrar m_registrar;
    int m_first = 0;
    int m_second = 0;
};

} // namespace

TEST(QHObservation, TrackingHearsTheFirstChangeOfWhatWasReadOnce)
{
    Model model;
    int changes = 0;
    int seenBeforeChange = -1;
    QHObservation::track([&] { (void)model.first(); },
        [&] {
            ++changes;
            seenBeforeChange = model.first();
        });
    model.setSecond(5);
    EXPECT_EQ(changes, 0) << "a member that was not read";
    model.setFirst(0);
    EXPECT_EQ(changes, 0) << "a write that changes nothing";
    model.setFirst(1);
    // The callback itself read first() during the previous change, yet that read does not renew
    // the tracking, so this second change goes unheard.
    model.setFirst(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seenBeforeChange, 0) << "told before the value changes";
}

TEST(QHObservation, ObserversHearWillAndDidOncePerChange)
{
    Model model;
    std::vector<QHObservationRegistrar::Phase> phases;
    const auto token
        = model.registrar().observe(1, [&](int, QHObservationRegistrar::Phase phase) { phases.push_back(phase); });
    model.setSecond(3);
    model.setSecond(3);
    EXPECT_EQ(
        phases, (std::vector { QHObservationRegistrar::Phase::willChange, QHObservationRegistrar::Phase::didChange }));
    model.registrar().removeObserver(token);
    model.setSecond(4);
    EXPECT_EQ(phases.size(), 2u);
}

TEST(QHObservation, ReadsOutsideAScopeAndAfterTheModelIsGoneAreHarmless)
{
    (void)Model().first();
    int changes = 0;
    {
        Model model;
        QHObservation::track([&] { (void)model.first(); }, [&] { ++changes; });
    }
    EXPECT_EQ(changes, 0);
}
