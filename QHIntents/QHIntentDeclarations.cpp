/*
 * Builds the declarations behind the command line's actions: each builder fills a fresh
 * QHIntentDeclaration with a title, description, category and parameters and returns it by value,
 * without carrying out the action. all() gathers the builders' results into one list, with those
 * from reminders() at its end. What a user types is derived from the declarations: a command's
 * name is its schema or else its dashed title, and an option is its dashed parameter name, so
 * rewording either can change the interface. The helpers in the unnamed namespaces fill in
 * parameters that recur, and kReadFrom is a constant text that two builders share.
 */
#include "QHIntentDeclarations.h"

#include "QHIntents/QHNoteListOptions.h"
#include "QHIntents/QHReminderEntities.h"
#include "QHIntents/QHTaskValues.h"

// Turns a title or a camel-case name into lower-case words joined by dashes, in one pass over the
// characters. "Get Tasks" gives "get-tasks" and "favouritesOnly" gives "favourites-only". Empty
// text gives empty text. Both command() and option() rest on this, so a change here renames
// commands and options together.
QString QHIntentDeclarations::dashed(const QString &words)
{
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QChar c = words[i];
        // "Today's Tasks" is "todays-tasks".
        if (c == u'\'' || c == u'\u2019')
            continue;
        // One dash for each space, with no merging: two spaces in a row come out as two dashes.
        if (c == u' ') {
            out += u'-';
        } else if (c.isUpper()) {
            // A capital starts a new word, but after a space the dash has already been written,
            // and at the very start there is nothing to divide. Without the two tests "Get Tasks"
            // would become "-get--tasks". Each capital in a run counts as a word of its own, so
            // "URL" would give "u-r-l".
            if (i > 0 && words[i - 1] != u' ')
                out += u'-';
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

// Made from the parameter's name and not its title: "tagMatch" is typed as --tag-match, and the
// parameter titled "URL" is --url because its name is "url".
QString QHIntentParameter::option() const
{
    return QStringLiteral("--") + QHIntentDeclarations::dashed(name);
}

// The name the action is called by. It is computed from the other fields on each call and not
// stored, so a declaration without a schema is renamed by editing its title.
QString QHIntentDeclaration::command() const
{
    // A schema name is returned untouched, keeping its dot and capitals: "notes.createNote" does
    // not go through dashed().
    if (!schema.isEmpty())
        return schema;
    // A dash in the title followed by a capital would come out of dashed() doubled, one from the
    // title and one for the capital: "Check-In" gives "check--in", which is brought back to
    // "check-in" here.
    return QHIntentDeclarations::dashed(title).replace(QStringLiteral("--"), QStringLiteral("-"));
}

// Looks a parameter up by its declared name, exactly and with case: "tagMatch" is found,
// "tag-match" and "--tag-match" are not. The first match wins. The result points into this
// declaration's own list, so use it while the declaration lives and its parameters stay unchanged,
// and test it for nullptr first.
const QHIntentParameter *QHIntentDeclaration::parameter(const QString &name) const
{
    for (const QHIntentParameter &parameter : parameters) {
        if (parameter.name == name)
            return &parameter;
    }
    return nullptr;
}

namespace {

// The builders that take a collection share this name, kind and title, so the option is
// --collection throughout; the description alone varies, to say what the collection is used for.
QHIntentParameter collectionParameter(const QString &description)
{
    QHIntentParameter parameter;
    parameter.name = QStringLiteral("collection");
    parameter.kind = QHIntentParameter::Kind::collection;
    parameter.title = QStringLiteral("Collection");
    parameter.description = description;
    return parameter;
}

} // namespace

// Command list-notes. Defaults are held as text whatever the parameter's kind, which is why the
// boolean has "false" and the integer "50".
QHIntentDeclaration QHIntentDeclarations::listNotes()
{
    QHIntentDeclaration declaration;
    declaration.title = QStringLiteral("List Notes");
    declaration.description = QStringLiteral("Returns notes from Quillhive, optionally filtered by favourite, tag, or recency.");
    declaration.category = QStringLiteral("Reading");

    QHIntentParameter favourites;
    favourites.name = QStringLiteral("favouritesOnly");
    favourites.kind = QHIntentParameter::Kind::boolean;
    favourites.title = QStringLiteral("Favourites only");
    favourites.defaultValue = QStringLiteral("false");

    // The kind is not set here, so the parameter keeps the one QHIntentParameter starts with, as
    // those from textParameter() do.
    QHIntentParameter tag;
    tag.name = QStringLiteral("tag");
    tag.title = QStringLiteral("Tag");
    tag.description = QStringLiteral("Optional tag path (e.g. \"projects/marketing\"). Notes must have this tag.");

    QHIntentParameter tagMatch;
    tagMatch.name = QStringLiteral("tagMatch");
    tagMatch.kind = QHIntentParameter::Kind::choice;
    tagMatch.title = QStringLiteral("Tag match");
    tagMatch.description = QStringLiteral("Whether the tag filter matches exactly, or also includes sub-tags.");
    // The default is spelled out while the choices come from allCases(), so nothing ties the two
    // together: if the raw value behind "exact" is renamed, this text has to follow. The same goes
    // for "any" below.
    tagMatch.defaultValue = QStringLiteral("exact");
    // choices and choiceTitles are parallel lists: the title at an index belongs to the raw value
    // at that index. Appending to both in the same turn of the loop keeps them in step.
    for (const QHTagMatchMode::Case value : QHTagMatchMode::allCases()) {
        tagMatch.choices.append(QHTagMatchMode::rawValue(value));
        tagMatch.choiceTitles.append(QHTagMatchMode::title(value));
    }

    QHIntentParameter recency;
    recency.name = QStringLiteral("recency");
    recency.kind = QHIntentParameter::Kind::choice;
    recency.title = QStringLiteral("Modified within");
    recency.defaultValue = QStringLiteral("any");
    for (const QHNoteRecencyFilter::Case value : QHNoteRecencyFilter::allCases()) {
        recency.choices.append(QHNoteRecencyFilter::rawValue(value));
        recency.choiceTitles.append(QHNoteRecencyFilter::title(value));
    }

    QHIntentParameter limit;
    limit.name = QStringLiteral("limit");
    limit.kind = QHIntentParameter::Kind::integer;
    limit.title = QStringLiteral("Limit");
    limit.description = QStringLiteral("Maximum number of notes to return.");
    limit.defaultValue = QStringLiteral("50");
    // The bounds are declared from 1 to 500, so 0 lies outside them and is no way of asking for an
    // unlimited list.
    limit.minimum = 1;
    limit.maximum = 500;

    // The list takes copies of the parameters as they stand, so a change made to one of the local
    // variables after this line would not reach the declaration.
    declaration.parameters = { favourites, tag, tagMatch, recency, limit,
        collectionParameter(QStringLiteral("Which Quillhive collection to read. Defaults to your default collection. "
                                           "iOS users have a single collection.")) };
    return declaration;
}

// Command search-notes. It has the same limit option as listNotes() but tighter numbers, 25 by
// default and 200 at most.
QHIntentDeclaration QHIntentDeclarations::searchNotes()
{
    QHIntentDeclaration declaration;
    declaration.title = QStringLiteral("Search Notes");
    declaration.description = QStringLiteral("Searches Quillhive for the given text and returns matching notes.");
    declaration.category = QStringLiteral("Reading");

    QHIntentParameter query;
    query.name = QStringLiteral("query");
    query.title = QStringLiteral("Query");
    query.description = QStringLiteral("Text to search for. Matches both title and body.");
    // No default goes with it: a search has nothing to fall back on when the text is left out.
    query.required = true;

    QHIntentParameter limit;
    limit.name = QStringLiteral("limit");
    limit.kind = QHIntentParameter::Kind::integer;
    limit.title = QStringLiteral("Limit");
    limit.defaultValue = QStringLiteral("25");
    limit.minimum = 1;
    limit.maximum = 200;

    declaration.parameters = { query, limit,
        collectionParameter(QStringLiteral("Which Quillhive collection to search. Defaults to your default collection. "
                                           "iOS users have a single collection.")) };
    return declaration;
}

namespace {

// Builds the limit option for the task builders below; the lower bound is fixed at 1. Nothing here
// checks the numbers against each other, so the caller must keep defaultValue between 1 and
// maximum. limitParameter(100, 500) gives the default "100" and the range 1 to 500.
QHIntentParameter limitParameter(int defaultValue, int maximum, const QString &description = {})
{
    QHIntentParameter limit;
    limit.name = QStringLiteral("limit");
    limit.kind = QHIntentParameter::Kind::integer;
    limit.title = QStringLiteral("Limit");
    limit.description = description;
    limit.defaultValue = QString::number(defaultValue);
    limit.minimum = 1;
    limit.maximum = maximum;
    return limit;
}

// Sets the three texts and leaves kind, required, question and the default as QHIntentParameter
// starts them. Callers adjust the returned copy where they need more: addTask() marks it required,
// and trueOrFalse() turns it into a choice.
QHIntentParameter textParameter(const QString &name, const QString &title, const QString &description)
{
    QHIntentParameter parameter;
    parameter.name = name;
    parameter.title = title;
    parameter.description = description;
    return parameter;
}

// Constructed during the program's start-up, so overdueTasks() and todaysTasks(), which read it,
// should not be called from the static initialisers of another source file: those may run before
// it has its words.
const QString kReadFrom = QStringLiteral(
    "Which Quillhive collection to read from. Defaults to your default collection. iOS users have a single collection.");

} // namespace

// Command get-tasks. Project and context are plain texts with no default; as their descriptions
// say, leaving them empty means no narrowing.
QHIntentDeclaration QHIntentDeclarations::getTasks()
{
    QHIntentDeclaration declaration;
    declaration.title = QStringLiteral("Get Tasks");
    declaration.description = QStringLiteral("Returns tasks from Quillhive, optionally filtered by status or due date.");
    declaration.category = QStringLiteral("Reading");
    QHIntentParameter filter;
    filter.name = QStringLiteral("filter");
    filter.kind = QHIntentParameter::Kind::choice;
    filter.title = QStringLiteral("Filter");
    filter.defaultValue = QStringLiteral("open");
    // Raw values and titles are appended in pairs, so that each title keeps the index of its
    // choice.
    for (const QHTaskFilter::Case value : QHTaskFilter::allCases()) {
        filter.choices.append(QHTaskFilter::rawValue(value));
        filter.choiceTitles.append(QHTaskFilter::title(value));
    }
    declaration.parameters = { filter, limitParameter(100, 500),
        collectionParameter(QStringLiteral("Which Quillhive collection to read tasks from. Defaults to your default "
                                           "collection. iOS users have a single collection.")),
        textParameter(QStringLiteral("project"), QStringLiteral("Project"),
            QStringLiteral("Only tasks in this project (exact name, case-insensitive). Leave empty for all.")),
        textParameter(QStringLiteral("context"), QStringLiteral("Context"),
            QStringLiteral("Only tasks carrying this context (case-insensitive). Leave empty for all.")) };
    return declaration;
}

// Command overdue-tasks. The 5 PM cutoff appears in the description alone: no parameter carries it
// and nothing here works it out, so a change to the cutoff has to be repeated in this text.
QHIntentDeclaration QHIntentDeclarations::overdueTasks()
{
    QHIntentDeclaration declaration;
    declaration.title = QStringLiteral("Overdue Tasks");
    declaration.description = QStringLiteral("Returns tasks that are past their 5 PM cutoff and still open.");
    declaration.category = QStringLiteral("Reading");
    declaration.parameters = { limitParameter(100, 500), collectionParameter(kReadFrom) };
    return declaration;
}

// Takes the same two options as overdueTasks(), and the day itself is not a parameter. For a
// chosen span of days there is getTasksDue().
QHIntentDeclaration QHIntentDeclarations::todaysTasks()
{
    QHIntentDeclaration declaration;
    declaration.title = QStringLiteral("Today's Tasks");
    declaration.description = QStringLiteral("Returns tasks due today across all Quillhive notes.");
    declaration.category = QStringLiteral("Reading");
    declaration.parameters = { limitParameter(100, 500), collectionParameter(kReadFrom) };
    return declaration;
}

// Command get-tasks-due. Unlike the other task queries it declares neither a limit nor a
// collection, so those options do not belong to it.
QHIntentDeclaration QHIntentDeclarations::getTasksDue()
{
    QHIntentDeclaration declaration;
    declaration.title = QStringLiteral("Get Tasks Due");
    declaration.description
        = QStringLiteral("Open tasks that are overdue, due today, tomorrow, this week, or in the next few days.");
    declaration.category = QStringLiteral("Reading");
    QHIntentParameter window;
    window.name = QStringLiteral("window");
    window.kind = QHIntentParameter::Kind::choice;
    window.title = QStringLiteral("Due");
    window.defaultValue = QStringLiteral("today");
    for (const QHDueWindowOption::Case value : QHDueWindowOption::allCases()) {
        window.choices.append(QHDueWindowOption::rawValue(value));
        window.choiceTitles.append(QHDueWindowOption::title(value));
    }
    QHIntentParameter days;
    days.name = QStringLiteral("days");
    days.kind = QHIntentParameter::Kind::integer;
    days.title = QStringLiteral("Days");
    days.description = QStringLiteral("How many days ahead, counting today.");
    // By the description the count includes today: 3 covers today and the two days after it, and
    // 1, the lowest value, covers today alone.
    days.defaultValue = QStringLiteral("3");
    days.minimum = 1;
    days.maximum = 60;
    declaration.parameters = { window, days };
    return declaration;
}

namespace {

// For parameters that name a note or a task, as the kind tells. The bare true or false in the
// calls below is `required`, and the text that may follow it is `question`, which stays empty when
// left out.
QHIntentParameter entityParameter(const QString &name, QHIntentParameter::Kind kind, const QString &title,
    const QString &description, bool required, const QString &question = {})
{
    QHIntentParameter parameter;
    parameter.name = name;
    parameter.kind = kind;
    parameter.title = title;
    parameter.description = description;
    parameter.required = required;
    parameter.question = question;
    return parameter;
}

// Shared by appendToNote(), appendToDailyNote() and siriAppendToNote(), so a change of its wording
// or of `required` reaches all three. The two builders that create notes declare their own text
// parameter instead, because a new note may do without one.
QHIntentParameter contentParameter()
{
    QHIntentParameter content = textParameter(QStringLiteral("content"), QStringLiteral("Content"),
        QStringLiteral("Text to append. \"-\" reads it from standard input."));
    content.required = true;
    return content;
}

// Fills the common fields and leaves the schema alone, so command() derives the name from the
// title unless the caller sets a schema on the result.
QHIntentDeclaration declared(const QString &title, const QString &description, const QString &category,
    const QList<QHIntentParameter> &parameters)
{
    QHIntentDeclaration declaration;
    declaration.title = title;
    declaration.description = description;
    declaration.category = category;
    declaration.parameters = parameters;
    return declaration;
}

} // namespace

// Command add-task. Only the task's words are required; the note, due day, priority and project
// may be left out.
QHIntentDeclaration QHIntentDeclarations::addTask()
{
    QHIntentParameter text = textParameter(QStringLiteral("text"), QStringLiteral("Task"), QStringLiteral("What needs doing."));
    text.required = true;
    text.question = QStringLiteral("What's the task?");
    QHIntentParameter due;
    due.name = QStringLiteral("due");
    due.kind = QHIntentParameter::Kind::date;
    due.title = QStringLiteral("Due");
    due.description = QStringLiteral("The day it's due.");
    QHIntentParameter priority;
    priority.name = QStringLiteral("priority");
    priority.kind = QHIntentParameter::Kind::choice;
    priority.title = QStringLiteral("Priority");
    // The priorities are listed by hand, from none up to high, and not taken from an allCases(). A
    // value added to QHTaskPriority is not offered here until it is added to this list as well.
    for (const auto value : { QHIntents::QHTaskPriority::none, QHIntents::QHTaskPriority::low,
             QHIntents::QHTaskPriority::medium, QHIntents::QHTaskPriority::high }) {
        priority.choices.append(QHIntents::rawValue(value));
        priority.choiceTitles.append(QHIntents::title(value));
    }
    return declared(QStringLiteral("Add Task"),
        QStringLiteral("Adds a task to a note, or to today's daily note if no note is chosen."), QStringLiteral("Creating"),
        { text,
            entityParameter(QStringLiteral("note"), QHIntentParameter::Kind::note, QStringLiteral("Note"),
                QStringLiteral("The note to add it to. Leave empty for today's daily note."), false),
            due, priority,
            textParameter(QStringLiteral("project"), QStringLiteral("Project"),
                QStringLiteral("The project it belongs to \u2014 Quillhive' equivalent of a list.")) });
}

// Command create-note. Nothing is marked required, not even the title, which fits the "Untitled"
// fallback its description promises.
QHIntentDeclaration QHIntentDeclarations::createNote()
{
    return declared(QStringLiteral("Create Note"),
        QStringLiteral("Creates a new note in Quillhive with the given title and optional body."), QStringLiteral("Creating"),
        { textParameter(QStringLiteral("title"), QStringLiteral("Title"),
              QStringLiteral("Title for the new note. Auto-named \"Untitled\" if empty.")),
            textParameter(QStringLiteral("body"), QStringLiteral("Body"),
                QStringLiteral("Optional initial markdown body. \"-\" reads it from standard input.")),
            collectionParameter(QStringLiteral("Which Quillhive collection to write to. Defaults to your default "
                                               "collection. iOS users have a single collection.")) });
}

// Command append-to-note. Both parameters are required: the note through the argument given here,
// the content inside contentParameter().
QHIntentDeclaration QHIntentDeclarations::appendToNote()
{
    return declared(QStringLiteral("Append to Note"), QStringLiteral("Adds text to the bottom of the chosen note."),
        QStringLiteral("Updating"),
        { entityParameter(QStringLiteral("note"), QHIntentParameter::Kind::note, QStringLiteral("Note"),
              QStringLiteral("The note to append to."), true),
            contentParameter() });
}

// Command append-to-daily-note. Today as the fallback is told in the description and no
// defaultValue is set. The kind is dateTime, where the due day of addTask() is a date.
QHIntentDeclaration QHIntentDeclarations::appendToDailyNote()
{
    QHIntentParameter date;
    date.name = QStringLiteral("date");
    date.kind = QHIntentParameter::Kind::dateTime;
    date.title = QStringLiteral("Date");
    date.description = QStringLiteral("Which daily note to append to. Defaults to today.");
    return declared(QStringLiteral("Append to Daily Note"),
        QStringLiteral("Adds text to the bottom of the daily note for the chosen date. Creates the daily note if it "
                       "doesn't exist yet."),
        QStringLiteral("Updating"),
        { date, contentParameter(),
            collectionParameter(QStringLiteral("Which Quillhive collection. Defaults to your default collection.")) });
}

// Command complete-task. The parameter's kind is task and not note, and it brings its own
// question.
QHIntentDeclaration QHIntentDeclarations::completeTask()
{
    return declared(QStringLiteral("Complete Task"), QStringLiteral("Marks a Quillhive task as done."),
        QStringLiteral("Updating"),
        { entityParameter(QStringLiteral("task"), QHIntentParameter::Kind::task, QStringLiteral("Task"),
            QStringLiteral("The task to mark done."), true, QStringLiteral("Which task?")) });
}

// Command move-task-to-note, after the title and not the function's name. The task and its
// destination are both required and each has its own question, so the two can be told apart when
// asked for; the heading is optional.
QHIntentDeclaration QHIntentDeclarations::moveTask()
{
    return declared(QStringLiteral("Move Task to Note"),
        QStringLiteral("Moves a Quillhive task to another note, keeping it the same task: its comments and the lines "
                       "under it go too."),
        QStringLiteral("Updating"),
        { entityParameter(QStringLiteral("task"), QHIntentParameter::Kind::task, QStringLiteral("Task"),
              QStringLiteral("The task to move."), true, QStringLiteral("Which task?")),
            entityParameter(QStringLiteral("note"), QHIntentParameter::Kind::note, QStringLiteral("Note"),
                QStringLiteral("The note to move it to."), true, QStringLiteral("Which note should it go to?")),
            textParameter(QStringLiteral("heading"), QStringLiteral("Under Heading"),
                QStringLiteral("A heading in that note, by its words: the task goes at the end of its section. Empty: "
                               "the end of the note.")) });
}

// Command get-note-text: the title decides, so it does not match the function's name.
QHIntentDeclaration QHIntentDeclarations::getNote()
{
    return declared(QStringLiteral("Get Note Text"), QStringLiteral("Returns the full text of the chosen note."),
        QStringLiteral("Reading"),
        { entityParameter(QStringLiteral("note"), QHIntentParameter::Kind::note, QStringLiteral("Note"),
            QStringLiteral("The note to read."), true) });
}

// Command open-note. siriOpen() declares a similar action under the name system.open, where the
// note is given as --target and not --note.
QHIntentDeclaration QHIntentDeclarations::openNote()
{
    return declared(QStringLiteral("Open Note"), QStringLiteral("Opens a note in Quillhive."), QStringLiteral("Navigation"),
        { entityParameter(QStringLiteral("note"), QHIntentParameter::Kind::note, QStringLiteral("Note"),
            QStringLiteral("The note to open."), true) });
}

namespace {

// Like declared(), but with the category "Assistant" and a fixed schema name. As command() prefers
// the schema, the title can be reworded here without renaming the command.
QHIntentDeclaration schemaCommand(const QString &name, const QString &title, const QString &description,
    const QList<QHIntentParameter> &parameters)
{
    QHIntentDeclaration declaration = declared(title, description, QStringLiteral("Assistant"), parameters);
    declaration.schema = name;
    return declaration;
}

// A required note under the name "target", so the option is --target although its title reads
// "Note". The target of updateReminder() is a different parameter: a text, which may be a task's
// id.
QHIntentParameter targetParameter(const QString &description)
{
    return entityParameter(QStringLiteral("target"), QHIntentParameter::Kind::note, QStringLiteral("Note"), description, true);
}

} // namespace

QHIntentDeclaration QHIntentDeclarations::siriCreateNote()
{
    QHIntentParameter name = textParameter(QStringLiteral("name"), QStringLiteral("Name"),
        QStringLiteral("The new note's title; blank makes an untitled note."));
    // Required although the description allows a blank: the name has to be given, but it may be
    // empty.
    name.required = true;
    QHIntentParameter pinned;
    pinned.name = QStringLiteral("isPinned");
    pinned.kind = QHIntentParameter::Kind::boolean;
    pinned.title = QStringLiteral("Pinned");
    pinned.description = QStringLiteral("Makes the note a favourite.");
    pinned.defaultValue = QStringLiteral("false");
    // Folder and attachment stay declared although their descriptions say they have no effect, so
    // they remain part of what this command accepts.
    return schemaCommand(QStringLiteral("notes.createNote"), QStringLiteral("Create a Note"),
        QStringLiteral("Creates a note at the top level of your default collection."),
        { name,
            textParameter(QStringLiteral("content"), QStringLiteral("Content"),
                QStringLiteral("The note's text, written as given. \"-\" reads it from standard input.")),
            pinned,
            textParameter(QStringLiteral("folder"), QStringLiteral("Folder"),
                QStringLiteral("Accepted and not used: notes go to the top of the collection.")),
            textParameter(QStringLiteral("attachment"), QStringLiteral("Attachment"),
                QStringLiteral("Accepted and not used: notes are created without attachments.")) });
}

// Command notes.appendText. The content comes before the note here, the reverse of appendToNote().
QHIntentDeclaration QHIntentDeclarations::siriAppendToNote()
{
    return schemaCommand(QStringLiteral("notes.appendText"), QStringLiteral("Append Text"),
        QStringLiteral("Adds text to the end of a note, after a blank line."),
        { contentParameter(), targetParameter(QStringLiteral("The note to add to.")) });
}

QHIntentDeclaration QHIntentDeclarations::siriOpen()
{
    return schemaCommand(QStringLiteral("system.open"), QStringLiteral("Open"), QStringLiteral("Shows a note in Quillhive."),
        { targetParameter(QStringLiteral("The note to show.")) });
}

// Command system.searchInApp. By its description it opens the search in the application and does
// not return notes as searchNotes() does, which is why it has no limit or collection.
QHIntentDeclaration QHIntentDeclarations::siriSearchInApp()
{
    QHIntentParameter criteria = textParameter(QStringLiteral("criteria"), QStringLiteral("Search Term"),
        QStringLiteral("What to search all notes for, as given."));
    criteria.required = true;
    return schemaCommand(QStringLiteral("system.searchInApp"), QStringLiteral("Search in Quillhive"),
        QStringLiteral("Opens Quillhive's search over all notes on the text."), { criteria });
}

// Builds the whole list anew on each call, 18 declarations here and three from reminders(). A new
// builder has to be added to one of the two lists to be included, and its command() must differ
// from the others, as nothing here looks for duplicates. Keep the returned list alive while using
// a pointer that parameter() gave from one of its elements.
QList<QHIntentDeclaration> QHIntentDeclarations::all()
{
    // The type is written out because a bare braced list cannot be the left side of a +.
    return QList<QHIntentDeclaration> { listNotes(), searchNotes(), getTasks(), overdueTasks(), getTasksDue(), todaysTasks(), addTask(),
        createNote(), appendToNote(), appendToDailyNote(), completeTask(), moveTask(), getNote(), openNote(),
        siriCreateNote(), siriAppendToNote(), siriOpen(), siriSearchInApp() }
        + reminders();
}

// ---- Reminders ----

namespace {

// A choice of two words and not Kind::boolean, with no default set. That leaves three cases: true,
// false and not given. updateReminder() depends on the difference, since there false takes a high
// priority away. The titles follow the order of the choices, Yes for true and No for false.
QHIntentParameter trueOrFalse(const QString &name, const QString &title, const QString &description)
{
    QHIntentParameter parameter = textParameter(name, title, description);
    parameter.kind = QHIntentParameter::Kind::choice;
    parameter.choices = QStringList { QStringLiteral("true"), QStringLiteral("false") };
    parameter.choiceTitles = QStringList { QStringLiteral("Yes"), QStringLiteral("No") };
    return parameter;
}

// Stays a text because it may hold a day, a day with a time, or a time alone. The caller's
// description must be a complete sentence, as the accepted forms are added after it, beginning
// with a space.
QHIntentParameter dueDateParameter(const QString &description)
{
    return textParameter(QStringLiteral("dueDate"), QStringLiteral("Due Date"),
        description + QStringLiteral(" A day (YYYY-MM-DD), a day and time (YYYY-MM-DDTHH:MM) or a time alone (THH:MM)."));
}

// The accepted forms of a list are appended to the caller's sentence, so they read the same for
// creating and updating. The value stays a text: an id with its prefix and a plain name both
// arrive this way.
QHIntentParameter listParameter(const QString &description)
{
    return textParameter(QStringLiteral("list"), QStringLiteral("List"),
        description + QStringLiteral(" A list's id (\"project:Home\", \"note:\" and a note's id, \"daily\") or its name."));
}

// Parameters the assistant may give that have no place in a task line: taken and dropped.
QList<QHIntentParameter> dropped(const QList<std::pair<QString, QString>> &namesAndTitles)
{
    QList<QHIntentParameter> parameters;
    // Each pair holds the name first and the title second. The name decides the option, so
    // "locationTrigger" is taken as --location-trigger.
    for (const auto &[name, title] : namesAndTitles)
        parameters.append(textParameter(name, title, QStringLiteral("Accepted and not used.")));
    return parameters;
}

} // namespace

// Command reminders.createReminder. The task's words go under the name "title" here, where
// addTask() calls them "text". "note" is a text added as a comment, not a Kind::note that picks a
// note; the destination is given by "list".
QHIntentDeclaration QHIntentDeclarations::createReminder()
{
    QHIntentParameter text = textParameter(QStringLiteral("title"), QStringLiteral("Title"), QStringLiteral("What needs doing."));
    text.required = true;
    QHIntentDeclaration declaration = declared(QStringLiteral("Create Reminder"),
        QStringLiteral("Adds a task line to today's daily note, with the list's project, or to the note the list names."),
        QStringLiteral("Reminders"),
        { text, listParameter(QStringLiteral("Where it goes: a project's list or the daily notes go to today's daily note.")),
            textParameter(QStringLiteral("note"), QStringLiteral("Note"), QStringLiteral("Added as a comment under the task.")),
            trueOrFalse(QStringLiteral("isFlagged"), QStringLiteral("Flagged"), QStringLiteral("True gives it high priority.")),
            dueDateParameter(QStringLiteral("The day it's due; a time alone names no day.")) });
    // Added after the parameters that are used. This list has image and section, which
    // updateReminder() does not declare.
    declaration.parameters += dropped({ { QStringLiteral("image"), QStringLiteral("Image") },
        { QStringLiteral("tag"), QStringLiteral("Tag") }, { QStringLiteral("url"), QStringLiteral("URL") },
        { QStringLiteral("recurrence"), QStringLiteral("Recurrence") },
        { QStringLiteral("locationTrigger"), QStringLiteral("Location Trigger") },
        { QStringLiteral("section"), QStringLiteral("Section") } });
    // declared() sets no schema, so without this line the command would be called create-reminder,
    // after its title.
    declaration.schema = QStringLiteral("reminders.createReminder");
    return declaration;
}

// Command reminders.updateReminder. Only the target is marked required; the other parameters name
// what to change, and none has a default that could pass for a requested change.
QHIntentDeclaration QHIntentDeclarations::updateReminder()
{
    QHIntentParameter target = textParameter(
        QStringLiteral("target"), QStringLiteral("Reminder"), QStringLiteral("The task to change: its id, or text that finds it."));
    target.required = true;
    QHIntentDeclaration declaration = declared(QStringLiteral("Update Reminder"),
        QStringLiteral("Changes a task line in its note: its words, due date, flag, completion, project or comments."),
        QStringLiteral("Reminders"),
        { target, textParameter(QStringLiteral("title"), QStringLiteral("Title"), QStringLiteral("New words for the task.")),
            textParameter(QStringLiteral("note"), QStringLiteral("Note"), QStringLiteral("Added as a comment under the task.")),
            dueDateParameter(QStringLiteral("The new due day; a time alone removes the due date.")),
            trueOrFalse(QStringLiteral("isCompleted"), QStringLiteral("Completed"),
                QStringLiteral("True marks it done, false not started.")),
            trueOrFalse(QStringLiteral("isFlagged"), QStringLiteral("Flagged"),
                QStringLiteral("True gives it high priority, false takes a high priority away.")),
            listParameter(QStringLiteral("A project's list gives the task that project.")) });
    declaration.parameters += dropped({ { QStringLiteral("tag"), QStringLiteral("Tag") },
        { QStringLiteral("url"), QStringLiteral("URL") }, { QStringLiteral("recurrence"), QStringLiteral("Recurrence") },
        { QStringLiteral("locationTrigger"), QStringLiteral("Location Trigger") } });
    declaration.schema = QStringLiteral("reminders.updateReminder");
    return declaration;
}

// Command reminders.createList. Only the name matters to the result; the type is declared with its
// choices although its description says it is not used.
QHIntentDeclaration QHIntentDeclarations::createList()
{
    QHIntentParameter name = textParameter(QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("The project's name."));
    name.required = true;
    QHIntentParameter type = textParameter(QStringLiteral("type"), QStringLiteral("Type"), QStringLiteral("Accepted and not used."));
    type.kind = QHIntentParameter::Kind::choice;
    type.choices = QHSiriReminderListType::rawValues();
    // A value without a title of its own is shown as its raw value, which keeps choiceTitles as
    // long as choices. as_const lets the loop read the list without detaching it, which would copy
    // its data if they are shared.
    for (const QString &value : std::as_const(type.choices))
        type.choiceTitles.append(QHSiriReminderListType::title(value).value_or(value));
    QHIntentDeclaration declaration = declared(QStringLiteral("Create List"),
        QStringLiteral("Adds a project, which is a list of reminders."), QStringLiteral("Reminders"), { name, type });
    declaration.schema = QStringLiteral("reminders.createList");
    return declaration;
}

// The three reminder actions as a list of their own, which all() appends to the rest; a further
// reminder action belongs here and not in all(), or it would be listed twice.
QList<QHIntentDeclaration> QHIntentDeclarations::reminders()
{
    return { createReminder(), updateReminder(), createList() };
}
