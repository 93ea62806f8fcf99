#pragma once
// A fresh index store in a temporary folder for one test, and a context on it.

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHStoreOpener.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct QHIndexTestStore {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("index.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    std::unique_ptr<QHModelContext> context() const { return std::make_unique<QHModelContext>(store); }
};
