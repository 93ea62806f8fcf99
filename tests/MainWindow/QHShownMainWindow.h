#pragma once
// A main window on screen whose note list reads no store.

#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "tests/Launch/QHEventWait.h"

#include <memory>

inline std::unique_ptr<QHDocumentWindowController> makeShownMainWindow()
{
    auto window = std::make_unique<QHDocumentWindowController>(
        nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    window->show();
    QHEventWait::wait(50);
    return window;
}
