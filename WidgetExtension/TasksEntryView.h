#pragma once
// The Tasks widget: the overdue tasks and those due in the coming week, in two sections sharing
// the rows, what is due today at the top of Upcoming. The sections are decided when the view
// paints, from each task's due date and the view's clock: a task moves to Overdue at 17:00 of its
// day. Each row opens its task, or its note by title when the snapshot names no note.

#include "QHWidgetData.h"
#include "QHWidgetView.h"

#include <QList>

namespace TasksWidget {
inline constexpr const char *kind = "com.quillhive.widget.tasks";
QString displayName();
QString description();
// Medium, large, extra large, extra large portrait.
QList<QHWidgetFamily> supportedFamilies();
} // namespace TasksWidget

namespace TasksWidgetView {

struct Sections {
    QList<WidgetTask> overdue;
    QList<WidgetTask> upcoming;
};

struct RowSplit {
    int overdue = 0;
    int upcoming = 0;
    friend bool operator==(const RowSplit &, const RowSplit &) = default;
};

// 17:00 of the task's day in the local zone, the moment from which it is overdue.
QDateTime cutoff(const QDateTime &dateDue);
// Overdue: every task past its cut-off; Upcoming: the others due before the start of the eighth
// day from now. Each by due date, ties in the snapshot's order; tasks without a date left out.
Sections sectionTasks(const QList<WidgetTask> &tasks, const QDateTime &now);
// Overdue gets up to half the rows, rounded up; Upcoming the rest; what Upcoming cannot fill
// goes back to Overdue.
RowSplit rowSplit(int budget, qsizetype overdue, qsizetype upcoming);
// The headers count whole lists, or the snapshot's totals when these are larger.
qint64 overdueHeaderCount(const QHWidgetData &data, qsizetype listed);
qint64 upcomingHeaderCount(const QHWidgetData &data, qsizetype listed);

} // namespace TasksWidgetView

namespace TaskRowView {
// "Today", "Yesterday" or "d MMM" for a task marked overdue; "Today", "Tomorrow" or the weekday
// for another one in the Upcoming section; none otherwise.
std::optional<QString> dueCaption(const WidgetTask &task, bool showsDay, const QDateTime &now);
} // namespace TaskRowView

class TasksEntryView : public QHWidgetView {
    Q_OBJECT

public:
    explicit TasksEntryView(QHWidgetFamily family, QWidget *parent = nullptr);

    // 4, 10, 12 and 18 rows for medium, large, extra large and extra large portrait; 4 otherwise.
    static int rowBudget(QHWidgetFamily family);

    // What the view shows at its clock: the state, the rows of each section and the headers.
    struct Layout {
        enum class State { noTasks, nothingDue, sections };
        State state = State::noTasks;
        QList<WidgetTask> overdueRows;
        QList<WidgetTask> upcomingRows;
        qint64 overdueCount = 0;
        qint64 upcomingCount = 0;
    };
    Layout layout() const;

protected:
    void paintContent(QPainter &painter, const QRect &content, QList<QHWidgetHit> &hits) override;

private:
    int paintRow(QPainter &painter, const QRect &content, int y, const WidgetTask &task, bool showsDay,
        QList<QHWidgetHit> &hits);
};
