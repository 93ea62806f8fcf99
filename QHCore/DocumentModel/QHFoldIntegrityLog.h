#pragma once
// The log of fold and hoist consistency: error lines (warnings here) when text is at risk.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(qhFoldIntegrityLog)
