#pragma once
// The one quick preview window of the application, shared by notes and boards: a picture, or a
// PDF file's first page, fitted to the screen, and for any other file its name under its type's
// icon. Files are decoded off the main thread; the window shows the newest file asked for.

#include <QDialog>
#include <QImage>
#include <QUrl>

#include <optional>

class QLabel;

class QHQuickLookPanel : public QDialog {
    Q_OBJECT
public:
    // The longest side a preview decodes, in pixels.
    static constexpr int decodedPixels = 2048;

    static QHQuickLookPanel &shared();
    // The shared panel when it has been made, without making it.
    static QHQuickLookPanel *existing();

    // Shows the local file: its name at once, its picture when decoded.
    void showFile(const QString &path);
    // Shows a picture read elsewhere (a web picture) under the title.
    void showPicture(const QUrl &url, const QImage &image, const QString &title);

    // What the panel shows while it is open; none once it has closed.
    std::optional<QUrl> url() const { return m_url; }
    // The picture as decoded (the window shows it fitted to the screen), or the icon for a file
    // that has none; null while decoding.
    QImage shownImage() const { return m_shown; }
    // Whether the panel shows the file's icon and name rather than its picture.
    bool showsIcon() const { return m_showsIcon; }
    // The file name line under an icon; empty under a picture.
    QString caption() const;

    // A picture's or PDF's first page at most `pixels` on its longer side, upright, PDF pages on
    // white; null for files with no picture. Any thread.
    static QImage decode(const QString &path, int pixels);

signals:
    // The panel closed; its file is no longer shown.
    void ended();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QHQuickLookPanel();
    void bringUp(const QString &title);
    void showDecoded(const QImage &image, const QString &path);

    QLabel *m_picture = nullptr;
    QLabel *m_caption = nullptr;
    std::optional<QUrl> m_url;
    QImage m_shown;
    bool m_showsIcon = false;
    quint64 m_generation = 0;
};
