#pragma once

// Serves pages we build in memory under "quillhive-asset:///?<item>=<name>" (a form that names no
// file), so a page larger than a data address can carry loads with the asset scheme as its base,
// and hands every other address of the scheme to the attachment handler.

#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

class QWebEngineProfile;

class QHAssetPageHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // A new off-the-record profile for pages that show notes: scripts run, plugins, file and
    // remote access and new windows are off; the asset scheme is answered by a page handler made
    // here over the attachments handler (it owns both), the link schemes of note pages load
    // nothing, and Qt's channel script is in every page.
    static QHAssetPageHandler *installOnNewProfile(
        const QString &queryItem, QHAttachmentSchemeHandler *attachments, QObject *profileParent);

    // Takes ownership of the attachment handler.
    QHAssetPageHandler(const QString &queryItem, QHAttachmentSchemeHandler *attachments, QObject *parent = nullptr);

    QHash<QString, QByteArray> pages;

    QHAttachmentSchemeHandler *attachments() const { return m_attachments; }
    // The address of a page by name.
    QUrl pageURL(const QString &name) const;
    // The page an address names; none for every other address.
    std::optional<QString> pageName(const QUrl &url) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Relative picture sources of page markup put behind the asset scheme; web, data and asset
    // sources stay as they are.
    static QString rewriteImageSources(const QString &html);

private:
    QString m_queryItem;
    QHAttachmentSchemeHandler *m_attachments;
};
