#pragma once
// Qt's channel script put into every page of a profile's main frames, before the page's own
// scripts run, so that a page can reach the objects its host registers on a web channel.

class QWebEngineProfile;

class QHWebChannelScript {
public:
    static void install(QWebEngineProfile *profile);
};
