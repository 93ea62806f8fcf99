/*
 * Turns the build's preprocessor definitions into strings; each macro must expand to a string
 * literal, or QStringLiteral does not compile.
 */
#include "QHBuildInfo.h"

QString QHBuildInfo::version()
{
    return QStringLiteral(QH_VERSION);
}

QString QHBuildInfo::build()
{
    return QStringLiteral(QH_BUILD_VERSION);
}

QString QHBuildInfo::supportAddress()
{
    return QStringLiteral(QH_SUPPORT_EMAIL);
}

QString QHBuildInfo::defaultUpdateFeedURL()
{
    return QStringLiteral(QH_UPDATE_FEED_URL);
}

QString QHBuildInfo::defaultUpdatePublicKey()
{
    return QStringLiteral(QH_UPDATE_PUBLIC_KEY);
}
