#pragma once
// Bare web and e-mail addresses in a paragraph: a cheap scan that rules out the text that cannot
// hold one, in front of the shared link recogniser. Safe on any thread.

#include "QHPlatform/QHLinkDetector.h"

#include <QList>
#include <QString>

namespace QHAutolinkDetector {

// False only when no link can be in the text: true at an "@", at a ":" followed by anything but
// whitespace, at a "." followed by an ASCII letter or digit or any non-ASCII unit (the full-width
// and ideographic forms of the three count too).
bool mayContainLink(const QString &text);
// The links of the whole text; empty without running the recogniser when the pre-check fails.
QList<QHLinkDetector::Match> matches(const QString &text);

} // namespace QHAutolinkDetector
