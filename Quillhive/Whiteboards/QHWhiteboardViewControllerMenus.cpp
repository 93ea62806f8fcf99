// The board view's menus that are not the canvas's own: the frames pull-down of the zoom bar.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include <QMenu>
#include <QPushButton>

void QHWhiteboardViewController::connectFramesMenu()
{
    connect(m_framesButton, &QPushButton::clicked, this, [this] { showFramesMenu(); });
}

void QHWhiteboardViewController::fillFramesMenu(QMenu &menu)
{
    // Built anew at each opening, so renamed, new and deleted frames show at once.
    menu.clear();
    const QList<std::pair<QString, QString>> frames = m_controller.framesInReadingOrder();
    if (frames.isEmpty()) {
        menu.addAction(QStringLiteral("No frames on this board"))->setEnabled(false);
        return;
    }
    for (const auto &[id, name] : frames) {
        QAction *item = menu.addAction(name);
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, item] {
            if (item->data().typeId() == QMetaType::QString)
                m_controller.showFrame(item->data().toString());
        });
    }
}

void QHWhiteboardViewController::showFramesMenu()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("framesMenu"));
    fillFramesMenu(menu);
    presentMenu(menu, m_framesButton);
}
