#include "AppDelegate.h"

#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Launch/QHNamesNotTextNotice.h"
#include "Quillhive/Documents/QHDocumentController.h"

#include <QPointer>
#include <QThreadPool>
#include <QWidget>

namespace {

QPointer<AppDelegate> theDelegate;

} // namespace

QString QHRebuildError::errorDescription() const
{
    return QStringLiteral(
        "The collection folder is not available. Make sure the folder exists and that you can read it.");
}

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
    if (!theDelegate)
        theDelegate = this;
    hooks = standardHooks();
    QHNotificationCenter::defaultCenter().addObserver(searchInAppRequested, this,
        QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &notification) { siriSearchInAppRequested(notification); });
    // Heard from the first scan on: files the scans leave out for their names are told once.
    new QHNamesNotTextNotice(1000, this);
}

AppDelegate::~AppDelegate()
{
    // The launch's work on the pool uses the delegate: it ends before the delegate does.
    m_stopping = true;
    QThreadPool::globalInstance()->waitForDone();
    // The window before the document controller whose documents it shows.
    delete m_launchWindow.data();
}

AppDelegate *AppDelegate::instance()
{
    return theDelegate;
}
