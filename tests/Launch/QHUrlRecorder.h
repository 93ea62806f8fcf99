#pragma once
// Stands in for the desktop's handler of a link scheme while it lives, recording every link the
// code under test asks to open.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class QHUrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit QHUrlRecorder(QString scheme)
        : m_scheme(std::move(scheme))
    {
        QDesktopServices::setUrlHandler(m_scheme, this, "open");
    }
    ~QHUrlRecorder() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }

private:
    QString m_scheme;
};
