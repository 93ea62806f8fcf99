// A sample board says what it is at the right of its top bar, and that it could not be opened
// when its file is not there to read.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include <QHBoxLayout>
#include <QLabel>

QString QHWhiteboardViewController::sampleText() const
{
    if (!m_session.isSample())
        return {};
    return m_controller.isReadOnly ? QStringLiteral("A sample whiteboard. Click a card to read its note.")
                                   : QStringLiteral("A sample whiteboard. Try anything: your changes aren't kept.");
}

void QHWhiteboardViewController::addSampleLabel(QWidget *bar, QHBoxLayout *row)
{
    m_sampleLabel = new QLabel(sampleText(), bar);
    m_sampleLabel->setObjectName(QStringLiteral("sampleLabel"));
    m_sampleLabel->setToolTip(m_sampleLabel->text());
    m_sampleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The zoom bar keeps its room; the sentence gives way first.
    m_sampleLabel->setMinimumWidth(0);
    m_sampleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette palette = m_sampleLabel->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    m_sampleLabel->setPalette(palette);
    row->addSpacing(16);
    row->addWidget(m_sampleLabel, 1);
    row->addSpacing(16);
}

std::optional<QString> QHWhiteboardViewController::sampleStateMessage() const
{
    if (!m_session.isSample())
        return std::nullopt;
    switch (m_session.state()) {
    case QHWhiteboardSession::State::waitingForDownload:
    case QHWhiteboardSession::State::damaged:
    case QHWhiteboardSession::State::missing:
        return QStringLiteral("This sample whiteboard couldn't be opened.");
    case QHWhiteboardSession::State::ready:
    case QHWhiteboardSession::State::loading:
        return std::nullopt;
    }
    return std::nullopt;
}
