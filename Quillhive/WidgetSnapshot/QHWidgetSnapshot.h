#pragma once
// The widget snapshot: recent notes and due tasks of the active collection's index, written to
// "widget-data.json" for quillhive-widget, which watches the file. Written whole at every call,
// on the main thread: when the application comes to the front, after each saved step of an index
// build and after each save of a note.

#include "WidgetExtension/QHWidgetData.h"

#include <QDateTime>
#include <QString>

class QHModelContext;

// Builds the snapshot from the active collection's index and replaces the file atomically. Does
// nothing when there is no group folder; a failed read leaves that part empty, a failed write
// leaves the old file. Never throws.
void writeWidgetSnapshot();

// The snapshot as the index stands at that moment, in the user's calendar: the 14 notes last
// modified (trashed ones left out), and the first 12 tasks of each due group with every group
// counted whole.
QHWidgetData widgetSnapshot(QHModelContext &context, const QDateTime &now);

// The first line of a note's body with words in it, at most 80 user-perceived characters, without
// the "#", ">", "-" and "*" markers and blanks it starts with; empty when there is none.
QString widgetSubtitle(const QString &text);
