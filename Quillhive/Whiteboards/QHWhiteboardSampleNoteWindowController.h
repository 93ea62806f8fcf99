#pragma once
// A note of the sample boards, shown to read in a small window of its own: a banner saying what
// it is over the note rendered as the editor renders it, selectable but not editable. One window
// per note; asking again brings it to the front. Main thread only.

#include "QHCore/Whiteboards/QHWhiteboardSamples.h"

#include <QMetaObject>
#include <QWidget>

class QLabel;
class QTextEdit;

class QHWhiteboardSampleNoteWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 620;
    static inline const QString bannerText
        = QStringLiteral("A note from a sample whiteboard, here to read. Your own notes open in the editor.");

    // Brings the note's window to the front, or makes, places and shows one: 40 points in from
    // the top-left corner of the active window, or centred on the screen without one.
    static QHWhiteboardSampleNoteWindowController *show(const QHWhiteboardSamples::Note &note);
    static QHWhiteboardSampleNoteWindowController *windowFor(const QUuid &noteID);
    static QList<QHWhiteboardSampleNoteWindowController *> openWindows();

    explicit QHWhiteboardSampleNoteWindowController(const QHWhiteboardSamples::Note &note);
    ~QHWhiteboardSampleNoteWindowController() override;

    const QHWhiteboardSamples::Note &note() const { return m_note; }
    QTextEdit *textView() const { return m_textView; }
    QLabel *bannerLabel() const { return m_bannerLabel; }
    // The theme's colours, and the note rendered again in the editor's body font.
    void applyTheme();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void place();

    QHWhiteboardSamples::Note m_note;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerIcon = nullptr;
    QLabel *m_bannerLabel = nullptr;
    QTextEdit *m_textView = nullptr;
    QMetaObject::Connection m_themeObserver;
};
