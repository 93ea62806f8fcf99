#pragma once
// The content of the popover that previews the note a [[title]] link points to: the start of the
// note's indexed text, rendered as the editor renders it, or a line saying that no such note
// exists. Read-only; its text can be selected. The load runs once, on the next turn of the event
// loop after the content is made.

#include <QUuid>
#include <QWidget>

#include <optional>

class QTextEdit;

class QHBacklinkPreviewViewController : public QWidget {
    Q_OBJECT
public:
    // The size of the popover's content.
    static constexpr int width = 360;
    static constexpr int height = 260;
    // Only this many characters of the note are rendered.
    static constexpr qsizetype maximumCharacters = 4096;

    QHBacklinkPreviewViewController(const std::optional<QUuid> &noteID, const QString &noteTitle,
        QWidget *parent = nullptr);

    std::optional<QUuid> noteID() const { return m_noteID; }
    QString noteTitle() const { return m_noteTitle; }
    QTextEdit *previewTextView() const { return m_textView; }
    // The preview's point size for a body font's.
    static qreal previewFontSize(qreal bodyFontSize);
    // The text the note shows: its indexed text cut to maximumCharacters; none when no note that
    // is not in the trash matches.
    std::optional<QString> findNoteText() const;

private:
    void loadPreview();

    std::optional<QUuid> m_noteID;
    QString m_noteTitle;
    QTextEdit *m_textView = nullptr;
};
