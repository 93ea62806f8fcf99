// Saves one view of about a megabyte in a collection folder without end, until it is killed: the
// killed-save test runs it as a child process and kills it at random moments.
//
// qh-view-saver <collection folder> <view id>

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QHCollectionPath::setOverrideDocumentsDirectory(QString::fromLocal8Bit(argv[1]));
    QHDatabaseView view;
    view.id = QUuid::fromString(QLatin1StringView(argv[2]));
    view.createdDate = QDateTime::currentDateTimeUtc();
    view.columns = QHDatabaseView::defaultColumns();
    for (int generation = 0;; ++generation) {
        view.name = QString(1 << 20, QChar(u'a' + generation % 26));
        QHDatabaseViewStore::shared().save(view, false);
    }
}
