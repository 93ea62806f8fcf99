#pragma once
// What this build of the application is, as the packager configured it: the version users see,
// the build that update feeds compare with, where crash reports are mailed, and the update feed.

#include <QString>

namespace QHBuildInfo {

// "0.1.0".
QString version();
// The build number; the version unless the packager set one.
QString build();
// Empty unless the packager set one.
QString supportAddress();
// The packager's update feed and its Base64 Ed25519 public key: only the defaults of the
// settings of those names, and empty unless the packager set them.
QString defaultUpdateFeedURL();
QString defaultUpdatePublicKey();

} // namespace QHBuildInfo
