// A sample board says what it is at the right of its top bar, and that it could not be opened
// when its file is not there to read.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// A one-line label that ends in "…" when it has less room than its text; text() stays whole.
class TailTruncatingLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(
            contentsRect(), int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

} // namespace

QString QHWhiteboardViewController::sampleText() const
{
    if (!m_session.isSample())
        return {};
    return m_controller.isReadOnly ? QStringLiteral("A sample whiteboard. Click a card to read its note.")
                                   : QStringLiteral("A sample whiteboard. Try anything: your changes aren't kept.");
}

void QHWhiteboardViewController::addSampleLabel(QWidget *bar, QHBoxLayout *row)
{
    m_sampleLabel = new TailTruncatingLabel(sampleText(), bar);
    m_sampleLabel->setObjectName(QStringLiteral("sampleLabel"));
    m_sampleLabel->setToolTip(m_sampleLabel->text());
    m_sampleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // On a sample the sentence matters more than the tool's hint, which gives way first; the
    // sentence itself is cut at its end when the bar is narrow.
    m_hintLabel->setMinimumWidth(0);
    m_hintLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->setStretchFactor(m_hintLabel, 0);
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
