/*
 * Holds the process-wide pointer to the search services. It starts at a do-nothing object and
 * returns to it on null, so current() always has an object to refer to.
 */
#include "QHSearchServices.h"

#include <atomic>

namespace {

class NoSearchServices final : public QHSearchServices {
public:
    void deindexCollection(const QUuid &) override { }
    void setPrivacyDefaults(QHUserDefaults *) override { }
};

NoSearchServices g_none;
std::atomic<QHSearchServices *> g_installed { &g_none };

} // namespace

QHSearchServices &QHSearchServices::current()
{
    return *g_installed.load();
}

void QHSearchServices::install(QHSearchServices *services)
{
    g_installed.store(services ? services : &g_none);
}
