/*
 * Runs one command line of the quillhive-intents tool: the first word picks a declaration, the
 * options are read by its parameters, an intent is filled and performed, and the result is printed
 * as text or JSON. The words find, suggest, resolve and reindex go to the entity queries, and a
 * shortcut's phrase is turned into a new command line for run(). Failures travel as exceptions up
 * to run(), where a usage error ends in exit code 2 and an intent error in 1. Numbers, choices,
 * dates and entities are checked when an intent takes them, not while options are read.
 */
#include "QHIntentActions.h"

#include "QHIntents/QHIntentDeclarations.h"
#include "QHIntents/QHIntentError.h"
#include "QHIntents/QHIntentQueries.h"
#include "QHIntents/QHListNotesIntent.h"
#include "QHIntents/QHNoteWriteIntents.h"
#include "QHIntents/QHReminderIntents.h"
#include "QHIntents/QHReminderQueries.h"
#include "QHIntents/QHGetTasksIntent.h"
#include "QHIntents/QHSearchNotesIntent.h"
#include "QHIntents/QHShortcutsProvider.h"
#include "QHIntents/QHSiriNoteIntents.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QTextStream>

#include <unistd.h>

namespace {

// A command line that cannot run: exit 2 with the sentence.
struct UsageError {
    // Printed on the error stream after the program's name and the command, so it carries neither
    // of them and no line break.
    QString message;
};

// These lists serve twice: as the text of messages and, split at the bars, as the check in
// performQuery(). A kind added here is accepted at once, and without a branch of its own there it
// would be treated as a collection.
const QString kEntityKinds = QStringLiteral("collection|note|task");
const QString kReminderKinds
    = QStringLiteral("reminders.reminder|reminders.list|reminders.section|reminders.locationTrigger");
// The entities of the assistant's notes schema; only notes are ever found.
const QString kNotesSchemaKinds = QStringLiteral("notes.note|notes.folder|notes.account");

QString quoted(const QString &text)
{
    return u'\u201C' + text + u'\u201D';
}

// ---- Reading options by their declarations ----

struct Options {
    // Keyed by the parameter's name, not by the spelling of its option. A key is present only when
    // the option was given, which is how optionalText() and others tell an absent option from a
    // default or an empty one.
    QHash<QString, QString> values;
    QStringList positional;
    bool json = false;
    bool help = false;
};

// Goes through the words once. Words that do not begin with two dashes are collected as
// positional, and what remains must be an option of the declaration. Without a declaration, as for
// find or resolve, any option but --json and --help is refused. An option given twice keeps its
// last value.
Options readOptions(const QStringList &arguments, const QHIntentDeclaration *declaration)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--json")) {
            options.json = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            options.positional.append(argument);
            continue;
        }
        // The first equals sign divides the word, so --x=a=b gives the option --x with the value
        // "a=b", and --x= gives an empty value.
        const qsizetype equals = argument.indexOf(u'=');
        const QString option = equals < 0 ? argument : argument.left(equals);
        const QHIntentParameter *parameter = nullptr;
        if (declaration) {
            for (const QHIntentParameter &candidate : declaration->parameters) {
                if (candidate.option() == option)
                    parameter = &candidate;
            }
        }
        if (!parameter)
            throw UsageError { QStringLiteral("unknown option ") + option };
        // A boolean does not take the next word: alone it means true, and false has to be written
        // as --x=false. In "--x false" the second word becomes positional, which run() refuses for
        // a declared action.
        if (parameter->kind == QHIntentParameter::Kind::boolean) {
            const QString value = equals < 0 ? QStringLiteral("true") : argument.mid(equals + 1);
            if (value != QLatin1String("true") && value != QLatin1String("false"))
                throw UsageError { option + QStringLiteral(" takes true or false") };
            options.values.insert(parameter->name, value);
            continue;
        }
        if (equals >= 0) {
            options.values.insert(parameter->name, argument.mid(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // The next word is taken whatever it looks like, so a "--json" standing here is the
            // value and not the flag, and the "-" for standard input passes too. Advancing i keeps
            // the word from being read a second time.
            options.values.insert(parameter->name, arguments[++i]);
        } else {
            throw UsageError { option + QStringLiteral(" needs a value") };
        }
    }
    return options;
}

// The given value wins, even when it is empty, then the declared default. With neither, a required
// parameter ends the command and an optional one yields an empty text, which callers such as
// collectionOf() take as "none chosen".
QString valueOf(const Options &options, const QHIntentParameter &parameter)
{
    if (options.values.contains(parameter.name))
        return options.values.value(parameter.name);
    if (parameter.defaultValue)
        return *parameter.defaultValue;
    // A parameter's question, where it has one, is the whole message; otherwise the message is put
    // together from the option and the title.
    if (parameter.required) {
        throw UsageError { parameter.question.isEmpty()
                ? parameter.option() + QStringLiteral(" is required (") + parameter.title + QStringLiteral(").")
                : parameter.question };
    }
    return {};
}

int integerOf(const Options &options, const QHIntentParameter &parameter)
{
    const QString text = valueOf(options, parameter);
    bool ok = false;
    // The conversion fails for an empty text, for "3.5" and for a number too large for an int, so
    // these get the same message as a number outside the range.
    const int value = text.toInt(&ok);
    const bool inRange = ok && (!parameter.minimum || value >= *parameter.minimum)
        && (!parameter.maximum || value <= *parameter.maximum);
    if (!inRange) {
        throw UsageError { parameter.option() + QStringLiteral(" takes a whole number from ")
            + QString::number(parameter.minimum.value_or(0)) + QStringLiteral(" to ")
            + QString::number(parameter.maximum.value_or(0)) + u'.' };
    }
    return value;
}

// The comparison is exact, case included, and a default goes through it as well as a given value.
QString choiceOf(const Options &options, const QHIntentParameter &parameter)
{
    const QString value = valueOf(options, parameter);
    if (!parameter.choices.contains(value)) {
        throw UsageError { parameter.option() + QStringLiteral(" takes one of: ") + parameter.choices.join(QStringLiteral(", "))
            + u'.' };
    }
    return value;
}

// The two overloads let oneEntity() print the id of any entity it is used with, whether that is a
// UUID or a text as for reminder lists.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString idText(const QString &id)
{
    return id;
}

// An entity given by id, or by text that its query must find once.
template<class Entity>
Entity oneEntity(const QString &given, const QString &kind, const QList<Entity> &byID, const QList<Entity> &byText,
    bool isID)
{
    // The caller fills only the list that applies, and isID says which one to read. An id that
    // finds nothing is an error at once and is not tried as text.
    if (isID) {
        if (byID.isEmpty())
            throw UsageError { QStringLiteral("No ") + kind + QStringLiteral(" has the id ") + given + u'.' };
        return byID.first();
    }
    if (byText.size() == 1)
        return byText.first();
    if (byText.isEmpty())
        throw UsageError { QStringLiteral("No ") + kind + QStringLiteral(" matches ") + quoted(given) + u'.' };
    // Several matches are not decided here. The message names each with its id, in the manner of:
    // Several notes match “Plan”: Plan (id), Plan B (id). The command can then be repeated with
    // one of the ids.
    QStringList names;
    for (const Entity &entity : byText)
        names.append(entity.displayRepresentation().title + QStringLiteral(" (") + idText(entity.id) + u')');
    throw UsageError { QStringLiteral("Several ") + kind + QStringLiteral("s match ") + quoted(given) + QStringLiteral(": ")
        + names.join(QStringLiteral(", ")) + u'.' };
}

std::optional<QHCollectionEntity> collectionOf(const Options &options, const QHIntentParameter &parameter)
{
    const QString given = valueOf(options, parameter);
    if (given.isEmpty())
        return std::nullopt;
    // Text that is no UUID gives a null id, and that alone decides whether the id lookup or the
    // text lookup runs. The other list stays empty, so only one query is made.
    const QUuid id = QUuid::fromString(given);
    return oneEntity<QHCollectionEntity>(given, QStringLiteral("collection"),
        id.isNull() ? QList<QHCollectionEntity> {} : QHCollectionQuery::entities(QList<QUuid> { id }),
        id.isNull() ? QHCollectionQuery::entities(given) : QList<QHCollectionEntity> {}, !id.isNull());
}

// The declared default is left aside here: an absent option gives no value, while an option given
// as empty gives an empty text. The intent can so tell "not mentioned" from "set to nothing".
std::optional<QString> optionalText(const Options &options, const QString &name)
{
    if (!options.values.contains(name))
        return std::nullopt;
    return options.values.value(name);
}

std::optional<QHNoteEntity> noteOf(const Options &options, const QHIntentParameter &parameter)
{
    const QString given = valueOf(options, parameter);
    if (given.isEmpty())
        return std::nullopt;
    const QUuid id = QUuid::fromString(given);
    return oneEntity<QHNoteEntity>(given, QStringLiteral("note"),
        id.isNull() ? QList<QHNoteEntity> {} : QHNoteQuery::entities(QList<QUuid> { id }),
        id.isNull() ? QHNoteQuery::entities(given) : QList<QHNoteEntity> {}, !id.isNull());
}

// Unlike in noteOf(), an empty text does not mean "none": it goes to the text query and must match
// one task like any other text.
QHTaskEntity taskOf(const Options &options, const QHIntentParameter &parameter)
{
    const QString given = valueOf(options, parameter);
    const QUuid id = QUuid::fromString(given);
    return oneEntity<QHTaskEntity>(given, QStringLiteral("task"),
        id.isNull() ? QList<QHTaskEntity> {} : QHTaskQuery::entities(QList<QUuid> { id }),
        id.isNull() ? QHTaskQuery::entities(given) : QList<QHTaskEntity> {}, !id.isNull());
}

// A day (noon, local) or a local date and time.
std::optional<QDateTime> dateOf(const Options &options, const QHIntentParameter &parameter)
{
    const QString given = valueOf(options, parameter);
    if (given.isEmpty())
        return std::nullopt;
    const QDate day = QDate::fromString(given, Qt::ISODate);
    if (day.isValid())
        return QDateTime(day, QTime(12, 0));
    QDateTime moment = QDateTime::fromString(given, Qt::ISODate);
    if (parameter.kind == QHIntentParameter::Kind::dateTime && moment.isValid())
        return moment;
    throw UsageError { parameter.option()
        + (parameter.kind == QHIntentParameter::Kind::date ? QStringLiteral(" takes a day: YYYY-MM-DD")
                                                           : QStringLiteral(" takes YYYY-MM-DD or YYYY-MM-DDTHH:MM")) };
}

// The text, or for "-" all of standard input.
QString textOrInput(const QString &text)
{
    if (text != QLatin1String("-"))
        return text;
    // Opened on the C stream, which QFile does not close when it goes out of scope. The input is
    // read to its end, so it can serve one value per run; the commands here pass no more than one
    // through this function.
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw UsageError { QStringLiteral("standard input cannot be read") };
    return QString::fromUtf8(input.readAll());
}

// The declaration's title picks the action, and a title that matches no branch falls to the last
// line, which opens a note. A new or renamed declaration that run() sends here therefore needs its
// own branch.
QHIntentResult performNoteWrite(const QHIntentDeclaration &declaration, const Options &options)
{
    // Gives a declared parameter by name. The name must be one that this declaration has, since
    // the result is dereferenced.
    const auto parameter = [&](const char *name) { return *declaration.parameter(QString::fromLatin1(name)); };
    const QString &title = declaration.title;
    if (title == QLatin1String("Add Task")) {
        QHAddTaskIntent intent;
        intent.text = valueOf(options, parameter("text"));
        intent.note = noteOf(options, parameter("note"));
        intent.due = dateOf(options, parameter("due"));
        // Read only when given. Without an option or a default the text would be empty, which
        // choiceOf() refuses unless it is a declared choice.
        if (options.values.contains(QStringLiteral("priority")))
            intent.priority = QHIntents::taskPriority(choiceOf(options, parameter("priority")));
        intent.project = optionalText(options, QStringLiteral("project"));
        return intent.perform();
    }
    if (title == QLatin1String("Create Note")) {
        QHCreateNoteIntent intent;
        intent.title = optionalText(options, QStringLiteral("title"));
        if (const std::optional<QString> body = optionalText(options, QStringLiteral("body")))
            intent.body = textOrInput(*body);
        intent.collection = collectionOf(options, parameter("collection"));
        return intent.perform();
    }
    if (title == QLatin1String("Append to Note"))
        return QHAppendToNoteIntent { *noteOf(options, parameter("note")), textOrInput(valueOf(options, parameter("content"))) }.perform();
    if (title == QLatin1String("Append to Daily Note")) {
        QHAppendToDailyNoteIntent intent;
        intent.date = dateOf(options, parameter("date"));
        intent.content = textOrInput(valueOf(options, parameter("content")));
        intent.collection = collectionOf(options, parameter("collection"));
        return intent.perform();
    }
    if (title == QLatin1String("Complete Task"))
        return QHCompleteTaskIntent { taskOf(options, parameter("task")) }.perform();
    if (title == QLatin1String("Move Task to Note")) {
        QHMoveTaskIntent intent { taskOf(options, parameter("task")), *noteOf(options, parameter("note")), {} };
        intent.heading = optionalText(options, QStringLiteral("heading"));
        return intent.perform();
    }
    if (title == QLatin1String("Get Note Text"))
        return QHGetNoteIntent { *noteOf(options, parameter("note")) }.perform();
    return QHOpenNoteIntent { *noteOf(options, parameter("note")) }.perform();
}

// ---- The assistant commands over notes ----

QHSiriNoteEntity assistantNoteOf(const Options &options, const QHIntentParameter &parameter)
{
    // The same choice between id and text as in noteOf(), made over the assistant's own note
    // query. An empty text is looked up like any other and does not mean "no note".
    const QString given = valueOf(options, parameter);
    const QUuid id = QUuid::fromString(given);
    return oneEntity<QHSiriNoteEntity>(given, QStringLiteral("note"),
        id.isNull() ? QList<QHSiriNoteEntity> {} : QHSiriNoteQuery::entities(QList<QUuid> { id }),
        id.isNull() ? QHSiriNoteQuery::entities(given) : QList<QHSiriNoteEntity> {}, !id.isNull());
}

QHIntentResult performAssistantCommand(const QHIntentDeclaration &declaration, const Options &options)
{
    const auto parameter = [&](const char *name) { return *declaration.parameter(QString::fromLatin1(name)); };
    // Here the command word decides, not the title. What matches no branch is run as a search, so
    // its declaration must have the "criteria" parameter.
    const QString command = declaration.command();
    if (command == QLatin1String("notes.createNote")) {
        QHSiriCreateNoteIntent intent;
        intent.name = valueOf(options, parameter("name"));
        if (const std::optional<QString> content = optionalText(options, QStringLiteral("content")))
            intent.content = textOrInput(*content);
        // The declared default applies when the option is absent; any text other than "true"
        // leaves the note unpinned.
        intent.isPinned = valueOf(options, parameter("isPinned")) == QLatin1String("true");
        return intent.perform();
    }
    if (command == QLatin1String("notes.appendText")) {
        QHSiriAppendToNoteIntent intent;
        intent.content = textOrInput(valueOf(options, parameter("content")));
        intent.target = assistantNoteOf(options, parameter("target"));
        return intent.perform();
    }
    if (command == QLatin1String("system.open"))
        return QHSiriOpenNoteIntent { assistantNoteOf(options, parameter("target")) }.perform();
    return QHSiriSearchInAppIntent { valueOf(options, parameter("criteria")) }.perform();
}

// find, suggest, resolve and reindex over the notes schema's entities.
QHIntentResult performNotesSchemaQuery(const QString &command, const QString &kind, const QStringList &rest,
    const QList<QUuid> &ids)
{
    // The caller prepares what each command reads: find takes the first word of rest, so rest must
    // not be empty, and the final lookup takes ids. For folders and accounts reindex is an error,
    // while the other commands answer with an empty list.
    const bool notes = kind == QLatin1String("notes.note");
    if (command == QLatin1String("reindex")) {
        if (!notes)
            throw UsageError { QStringLiteral("reindex takes notes.note") };
        QHSiriNoteQuery::reindexAllEntities();
        return {};
    }
    if (!notes)
        return QHIntentResult::ofEntities(QList<QHSiriNoteEntity> {});
    if (command == QLatin1String("find"))
        return QHIntentResult::ofEntities(QHSiriNoteQuery::entities(rest.first()));
    if (command == QLatin1String("suggest"))
        return QHIntentResult::ofEntities(QHSiriNoteQuery::suggestedEntities());
    return QHIntentResult::ofEntities(QHSiriNoteQuery::entities(ids));
}

// ---- The actions ----

QHIntentResult performListNotes(const Options &options)
{
    const QHIntentDeclaration declaration = QHIntentDeclarations::listNotes();
    QHListNotesIntent intent;
    intent.favouritesOnly = valueOf(options, *declaration.parameter(QStringLiteral("favouritesOnly"))) == QLatin1String("true");
    // Set only when the option was given, so an intent without a tag differs from one whose tag is
    // an empty text.
    if (const QString tag = valueOf(options, *declaration.parameter(QStringLiteral("tag"))); options.values.contains(QStringLiteral("tag")))
        intent.tag = tag;
    // The dereference rests on choiceOf(), which lets only declared choices through. Each choice
    // in the declaration must therefore be a raw value that fromRawValue() knows, here and for the
    // recency below.
    intent.tagMatch = *QHTagMatchMode::fromRawValue(choiceOf(options, *declaration.parameter(QStringLiteral("tagMatch"))));
    intent.recency = *QHNoteRecencyFilter::fromRawValue(choiceOf(options, *declaration.parameter(QStringLiteral("recency"))));
    intent.limit = integerOf(options, *declaration.parameter(QStringLiteral("limit")));
    intent.collection = collectionOf(options, *declaration.parameter(QStringLiteral("collection")));
    return intent.perform();
}

QHIntentResult performSearchNotes(const Options &options)
{
    const QHIntentDeclaration declaration = QHIntentDeclarations::searchNotes();
    QHSearchNotesIntent intent;
    // The options are taken in this order, and the first that cannot be used ends the command with
    // its own message. The search starts once all three have been read.
    intent.query = valueOf(options, *declaration.parameter(QStringLiteral("query")));
    intent.limit = integerOf(options, *declaration.parameter(QStringLiteral("limit")));
    intent.collection = collectionOf(options, *declaration.parameter(QStringLiteral("collection")));
    return intent.perform();
}

QHIntentResult performTaskAction(const QHIntentDeclaration &declaration, const Options &options)
{
    const auto parameter = [&](const char *name) { return *declaration.parameter(QString::fromLatin1(name)); };
    if (declaration.title == QLatin1String("Get Tasks")) {
        QHGetTasksIntent intent;
        intent.filter = *QHTaskFilter::fromRawValue(choiceOf(options, parameter("filter")));
        intent.limit = integerOf(options, parameter("limit"));
        intent.collection = collectionOf(options, parameter("collection"));
        intent.project = optionalText(options, QStringLiteral("project"));
        intent.context = optionalText(options, QStringLiteral("context"));
        return intent.perform();
    }
    if (declaration.title == QLatin1String("Get Tasks Due")) {
        QHGetTasksDueIntent intent;
        intent.window = *QHDueWindowOption::fromRawValue(choiceOf(options, parameter("window")));
        // Read whatever the window is, so a number of days out of range is refused even when the
        // chosen window does not count days.
        intent.days = integerOf(options, parameter("days"));
        return intent.perform();
    }
    // Overdue Tasks and Today's Tasks take the same two options. Get Tasks Due has returned above,
    // as its intent has neither a limit nor a collection. Any other title that comes this far is
    // answered with today's tasks.
    const int limit = integerOf(options, parameter("limit"));
    const std::optional<QHCollectionEntity> collection = collectionOf(options, parameter("collection"));
    if (declaration.title == QLatin1String("Overdue Tasks"))
        return QHGetOverdueTasksIntent { limit, collection }.perform();
    return QHGetTodaysTasksIntent { limit, collection }.perform();
}

// ---- Reminders ----

std::optional<bool> trueOrFalseOf(const Options &options, const QHIntentParameter &parameter)
{
    // There are three outcomes, so that an update can tell "not mentioned" from an explicit false.
    // The check goes through choiceOf(), so the parameter must declare true and false among its
    // choices.
    if (!options.values.contains(parameter.name))
        return std::nullopt;
    return choiceOf(options, parameter) == QLatin1String("true");
}

std::optional<QHDueComponents> dueComponentsOf(const Options &options, const QHIntentParameter &parameter)
{
    if (!options.values.contains(parameter.name))
        return std::nullopt;
    const std::optional<QHDueComponents> components = QHDueComponents::parse(options.values.value(parameter.name));
    // A text that cannot be parsed is an error, so a mistyped date does not pass for "no due date
    // given".
    if (!components)
        throw UsageError { parameter.option() + QStringLiteral(" takes YYYY-MM-DD, YYYY-MM-DDTHH:MM or THH:MM") };
    return components;
}

// A list's id as given ("daily", "project:…", "note:…"), else the one list its text matches; a
// text no list matches names a new project list.
std::optional<QString> listOf(const Options &options, const QHIntentParameter &parameter)
{
    const QString given = valueOf(options, parameter);
    if (given.isEmpty())
        return std::nullopt;
    // An id is recognised by its form and passed on without a lookup, so "project:Home" goes
    // through whether or not there is such a list.
    if (given == QLatin1String("daily") || given.startsWith(QLatin1String("project:")) || given.startsWith(QLatin1String("note:")))
        return given;
    const QList<QHSiriReminderListEntity> lists = QHSiriReminderListQuery::matchingLists(given);
    if (lists.isEmpty())
        return std::nullopt;
    // The text is matched as text only, hence the empty id list. Two or more matching lists end
    // the command with a message that names them and their ids.
    return oneEntity<QHSiriReminderListEntity>(given, QStringLiteral("list"), {}, lists, false).id;
}

QHIntentResult performReminder(const QHIntentDeclaration &declaration, const Options &options)
{
    const auto parameter = [&](const char *name) { return *declaration.parameter(QString::fromLatin1(name)); };
    // The schema name picks the action here, and whatever is neither create nor update makes a
    // list from its name.
    if (declaration.schema == QLatin1String("reminders.createReminder")) {
        QHSiriCreateReminderIntent intent;
        intent.title = valueOf(options, parameter("title"));
        intent.list = listOf(options, parameter("list"));
        intent.note = optionalText(options, QStringLiteral("note"));
        intent.isFlagged = trueOrFalseOf(options, parameter("isFlagged"));
        intent.dueDate = dueComponentsOf(options, parameter("dueDate"));
        return intent.perform();
    }
    if (declaration.schema == QLatin1String("reminders.updateReminder")) {
        QHSiriUpdateReminderIntent intent;
        // An id goes to the action as it is, which says when no task has it.
        const QString given = valueOf(options, parameter("target"));
        const QUuid id = QUuid::fromString(given);
        // Text has to match exactly one reminder; no match or several end the command before
        // anything is changed.
        intent.target = !id.isNull() ? id
                                     : oneEntity<QHSiriReminderEntity>(given, QStringLiteral("reminder"), {},
                                         QHSiriReminderQuery::entities(given), false)
                                           .id;
        intent.title = optionalText(options, QStringLiteral("title"));
        intent.note = optionalText(options, QStringLiteral("note"));
        intent.dueDate = dueComponentsOf(options, parameter("dueDate"));
        intent.isCompleted = trueOrFalseOf(options, parameter("isCompleted"));
        intent.isFlagged = trueOrFalseOf(options, parameter("isFlagged"));
        intent.list = listOf(options, parameter("list"));
        return intent.perform();
    }
    // The type is only checked against the declared choices; the result is dropped, because the
    // intent is made from the name alone.
    if (options.values.contains(QStringLiteral("type")))
        choiceOf(options, parameter("type"));
    return QHSiriCreateListIntent { valueOf(options, parameter("name")) }.perform();
}

// find, suggest and resolve over the reminder entities, and reindex of the lists.
QHIntentResult performReminderQuery(const QString &command, const QString &kind, const QStringList &rest)
{
    // Two of the four reminder kinds have entities to look up here. Sections and location triggers
    // pass the same checks on the number of words for find and suggest, and then get an empty
    // list.
    const bool reminder = kind == QLatin1String("reminders.reminder");
    const bool list = kind == QLatin1String("reminders.list");
    if (command == QLatin1String("reindex")) {
        if (!list || !rest.isEmpty())
            throw UsageError { QStringLiteral("reindex takes reminders.list") };
        QHSiriReminderLists::refresh(true);
        const QString said = QStringLiteral("Search indexing is not available here, so no lists were indexed.");
        QHIntentResult result;
        result.dialog = QHIntentDialog { said, said };
        return result;
    }
    if (command == QLatin1String("find")) {
        if (rest.size() != 1)
            throw UsageError { QStringLiteral("find takes one text: find ") + kind + QStringLiteral(" TEXT") };
        if (reminder)
            return QHIntentResult::ofEntities(QHSiriReminderQuery::entities(rest.first()));
        if (list)
            return QHIntentResult::ofEntities(QHSiriReminderListQuery::matchingLists(rest.first()));
        return QHIntentResult::ofEntities(QList<QHSiriReminderListEntity> {});
    }
    if (command == QLatin1String("suggest")) {
        if (!rest.isEmpty())
            throw UsageError { QStringLiteral("suggest takes no text") };
        if (reminder)
            return QHIntentResult::ofEntities(QHSiriReminderQuery::suggestedEntities());
        if (list)
            return QHIntentResult::ofEntities(QHSiriReminderListQuery::suggestedEntities());
        return QHIntentResult::ofEntities(QList<QHSiriReminderListEntity> {});
    }
    // The ids of lists are texts, so the words are handed over as they are. This has to come
    // before the conversion below, which would refuse an id such as "daily".
    if (list)
        return QHIntentResult::ofEntities(QHSiriReminderListQuery::entities(rest));
    // The remaining kinds leave here, so their words are not checked for being UUIDs.
    if (!reminder)
        return QHIntentResult::ofEntities(QList<QHSiriReminderListEntity> {});
    QList<QUuid> ids;
    for (const QString &text : rest) {
        const QUuid id = QUuid::fromString(text);
        if (id.isNull())
            throw UsageError { quoted(text) + QStringLiteral(" is not an id") };
        ids.append(id);
    }
    return QHIntentResult::ofEntities(QHSiriReminderQuery::entities(ids));
}

// find, suggest and resolve over an entity kind.
QHIntentResult performQuery(const QString &command, const Options &options)
{
    const QStringList &words = options.positional;
    const bool schemaKind = !words.isEmpty() && kNotesSchemaKinds.split(u'|').contains(words.first());
    // Handled before the general checks, because further down every reindex goes to the reminder
    // query. "reindex note" takes that path and is told that reindex takes reminders.list.
    if (command == QLatin1String("reindex") && schemaKind) {
        if (words.size() != 1)
            throw UsageError { QStringLiteral("reindex takes notes.note") };
        return performNotesSchemaQuery(command, words.first(), {}, {});
    }
    // The joined text is both what the first word is checked against and what the message lists,
    // so the two agree.
    const QString kinds = kEntityKinds + u'|' + kNotesSchemaKinds + u'|' + kReminderKinds;
    if (words.isEmpty() || !kinds.split(u'|').contains(words.first()))
        throw UsageError { command + QStringLiteral(" takes an entity: ") + kinds };
    const QString kind = words.first();
    const QStringList rest = words.mid(1);
    if (kind.startsWith(QLatin1String("reminders.")) || command == QLatin1String("reindex"))
        return performReminderQuery(command, kind, rest);
    if (command == QLatin1String("find")) {
        // Checked before the schema branch below, whose find reads the first word of rest. A text
        // of several words has to be quoted in the shell to arrive as one.
        if (rest.size() != 1)
            throw UsageError { QStringLiteral("find takes one text: find ") + kind + QStringLiteral(" TEXT") };
        if (schemaKind)
            return performNotesSchemaQuery(command, kind, rest, {});
        if (kind == QLatin1String("task"))
            return QHIntentResult::ofEntities(QHTaskQuery::entities(rest.first()));
        return kind == QLatin1String("note") ? QHIntentResult::ofEntities(QHNoteQuery::entities(rest.first()))
                                             : QHIntentResult::ofEntities(QHCollectionQuery::entities(rest.first()));
    }
    if (command == QLatin1String("suggest")) {
        if (!rest.isEmpty())
            throw UsageError { QStringLiteral("suggest takes no text") };
        if (schemaKind)
            return performNotesSchemaQuery(command, kind, rest, {});
        if (kind == QLatin1String("task"))
            return QHIntentResult::ofEntities(QHTaskQuery::suggestedEntities());
        return kind == QLatin1String("note") ? QHIntentResult::ofEntities(QHNoteQuery::suggestedEntities())
                                             : QHIntentResult::ofEntities(QHCollectionQuery::suggestedEntities());
    }
    // Folders and accounts have ids of text, and none to find.
    if (schemaKind && kind != QLatin1String("notes.note"))
        return performNotesSchemaQuery(command, kind, rest, {});
    // All words are converted before the lookup, so a single word that is no id stops the command
    // without a partial answer.
    QList<QUuid> ids;
    for (const QString &text : rest) {
        const QUuid id = QUuid::fromString(text);
        if (id.isNull())
            throw UsageError { quoted(text) + QStringLiteral(" is not an id") };
        ids.append(id);
    }
    if (schemaKind)
        return performNotesSchemaQuery(command, kind, rest, ids);
    if (kind == QLatin1String("task"))
        return QHIntentResult::ofEntities(QHTaskQuery::entities(ids));
    // The collection is what remains: the check of the kinds at the top has let nothing else come
    // this far.
    return kind == QLatin1String("note") ? QHIntentResult::ofEntities(QHNoteQuery::entities(ids))
                                         : QHIntentResult::ofEntities(QHCollectionQuery::entities(ids));
}

// ---- Answers ----

void print(const QHIntentResult &result, bool json, QTextStream &out)
{
    if (json) {
        // The object holds the dialog, when there is one, and the value. The lines and the text of
        // a result belong to the plain output alone, so what a JSON reader needs has to be in the
        // value.
        QJsonObject object;
        if (result.dialog) {
            object.insert(QStringLiteral("dialog"),
                QJsonObject { { QStringLiteral("full"), result.dialog->full }, { QStringLiteral("supporting"), result.dialog->supporting } });
        }
        object.insert(QStringLiteral("value"), result.value);
        out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
        return;
    }
    using QHIntentActions::escapedForTerminal;
    if (result.dialog)
        out << escapedForTerminal(result.dialog->full) << '\n';
    for (const QHIntentEntityLine &line : result.lines) {
        // Each line has a title, a subtitle and an id, separated by tabs. A text id is used where
        // there is one, otherwise the UUID in capitals without braces, the form that idText() also
        // gives.
        out << escapedForTerminal(line.title) << '\t' << escapedForTerminal(line.subtitle) << '\t'
            << (line.textID.isEmpty() ? line.id.toString(QUuid::WithoutBraces).toUpper() : escapedForTerminal(line.textID))
            << '\n';
    }
    // A note's text goes to a pipe as it is; a terminal gets its controls escaped.
    if (result.text)
        out << (isatty(STDOUT_FILENO) ? escapedForTerminal(*result.text) : *result.text);
}

// Builds the help of one action from its declaration alone, so a changed parameter shows up
// without an edit here. The switch adds the form of the value after the option, and the sentences
// below it add the title, the description, the choices, the range and the default.
QString help(const QHIntentDeclaration &declaration)
{
    QString text = QStringLiteral("Usage: quillhive-intents ") + declaration.command() + QStringLiteral(" [options] [--json]\n\n")
        + declaration.title + QStringLiteral(": ") + declaration.description + QStringLiteral("\n\nOptions:\n");
    for (const QHIntentParameter &parameter : declaration.parameters) {
        QString line = QStringLiteral("  ") + parameter.option();
        switch (parameter.kind) {
        // Shown without a value, because the option alone means true.
        case QHIntentParameter::Kind::boolean:
            break;
        case QHIntentParameter::Kind::integer:
            line += QStringLiteral(" N");
            break;
        case QHIntentParameter::Kind::choice:
            line += u' ' + parameter.choices.join(u'|');
            break;
        case QHIntentParameter::Kind::collection:
        case QHIntentParameter::Kind::note:
            line += QStringLiteral(" ID|NAME");
            break;
        case QHIntentParameter::Kind::task:
            line += QStringLiteral(" ID|TEXT");
            break;
        case QHIntentParameter::Kind::date:
            line += QStringLiteral(" YYYY-MM-DD");
            break;
        case QHIntentParameter::Kind::dateTime:
            line += QStringLiteral(" YYYY-MM-DDTHH:MM");
            break;
        case QHIntentParameter::Kind::text:
            line += QStringLiteral(" TEXT");
            break;
        }
        text += line + QStringLiteral("\n      ") + parameter.title;
        if (!parameter.description.isEmpty())
            text += QStringLiteral(": ") + parameter.description;
        if (parameter.required)
            text += QStringLiteral(" Required.");
        if (parameter.kind == QHIntentParameter::Kind::choice) {
            QStringList listed;
            // value(i) gives an empty text when there are fewer titles than choices, so a short
            // title list does not read past its end.
            for (qsizetype i = 0; i < parameter.choices.size(); ++i)
                listed.append(parameter.choices[i] + QStringLiteral(" (") + parameter.choiceTitles.value(i) + u')');
            text += QStringLiteral(" One of: ") + listed.join(QStringLiteral(", ")) + u'.';
        }
        // The range is printed only when both ends are declared.
        if (parameter.minimum && parameter.maximum)
            text += QStringLiteral(" From %1 to %2.").arg(*parameter.minimum).arg(*parameter.maximum);
        if (parameter.defaultValue)
            text += QStringLiteral(" Default: ") + *parameter.defaultValue + u'.';
        text += u'\n';
    }
    text += QStringLiteral("  --json\n      Print the answer as one JSON object.\n");
    return text;
}

// The pointer leads into the list passed in, so that list has to outlive it; run() keeps its list
// in a local for that reason. A null result means that no action has the command.
const QHIntentDeclaration *declarationFor(const QList<QHIntentDeclaration> &all, const QString &command)
{
    for (const QHIntentDeclaration &declaration : all) {
        if (declaration.command() == command)
            return &declaration;
    }
    return nullptr;
}

} // namespace

namespace {

// The shortcuts whose action this build offers.
QList<QHAppShortcut> offeredShortcuts()
{
    // Shortcuts are matched by their command word alone and keep the provider's order.
    const QStringList offered = QHIntentActions::names();
    QList<QHAppShortcut> shortcuts;
    for (const QHAppShortcut &shortcut : QHShortcutsProvider::appShortcuts()) {
        if (offered.contains(shortcut.command))
            shortcuts.append(shortcut);
    }
    return shortcuts;
}

} // namespace

namespace QHIntentActions {

QStringList names()
{
    QStringList list;
    for (const QHIntentDeclaration &declaration : QHIntentDeclarations::all())
        list.append(declaration.command());
    // The words that run() handles itself, without a declaration. offeredShortcuts() and
    // runShortcuts() measure a shortcut against this list, so a word added to run() must be added
    // here before a shortcut can use it.
    list << QStringLiteral("find") << QStringLiteral("suggest") << QStringLiteral("resolve") << QStringLiteral("shortcuts")
         << QStringLiteral("shortcut") << QStringLiteral("reindex");
    return list;
}

QString usage()
{
    QString text = QStringLiteral(
        "Usage: quillhive-intents <action> [options] [--json]\n"
        "\n"
        "Runs one Quillhive action over your collections and prints its result.\n"
        "\n"
        "Actions:\n");
    for (const QHIntentDeclaration &declaration : QHIntentDeclarations::all()) {
        const QString name = declaration.command();
        // Names shorter than 16 characters are padded to a column of 16: a name of 10 gets 6
        // spaces. A longer name gets a single space, so that it does not run into its description.
        text += QStringLiteral("  ") + (name.size() < 16 ? name.leftJustified(16) : name + u' ') + declaration.description + u'\n';
    }
    text += QStringLiteral("  find ") + kEntityKinds + QStringLiteral(" TEXT\n      Finds entities by their text.\n");
    text += QStringLiteral("  suggest ") + kEntityKinds + QStringLiteral("\n      Lists the entities offered first.\n");
    text += QStringLiteral("  resolve ") + kEntityKinds + QStringLiteral(" ID...\n      Finds entities by their ids.\n");
    text += QStringLiteral("  find|suggest|resolve ") + kReminderKinds
        + QStringLiteral(" …\n      The same for tasks as reminders and their lists (list ids such as project:Home).\n");
    text += QStringLiteral("  find|suggest|resolve ") + kNotesSchemaKinds
        + QStringLiteral(" ...\n      The same for the assistant's notes, while notes are shown to search and assistant commands.\n");
    text += QStringLiteral("  reindex notes.note\n      Asks the running Quillhive to index every note again for search.\n");
    text += QStringLiteral("  shortcuts\n      Lists the ready-made phrases.\n");
    text += QStringLiteral("  shortcut PHRASE\n      Runs the action a phrase names.\n");
    text += QStringLiteral("  reindex reminders.list\n      Brings the search index of reminder lists up to date.\n");
    text += QStringLiteral("\nOptions:\n  -h, --help    show this text, or an action's options after its name\n"
                           "  --json        print the answer as one JSON object\n");
    return text;
}

QString escapedForTerminal(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            out += QStringLiteral("\\u") + QString::number(uint(u), 16).toUpper().rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
}

int runShortcuts(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Read by hand because this path does not go through readOptions(). The flag may stand
    // anywhere, and removing it leaves just the words to be counted.
    const bool json = arguments.contains(QStringLiteral("--json"));
    QStringList words = arguments.mid(1);
    words.removeAll(QStringLiteral("--json"));
    if (arguments.first() == QLatin1String("shortcuts")) {
        if (!words.isEmpty()) {
            err << "quillhive-intents shortcuts: takes no text\n";
            return 2;
        }
        QJsonArray list;
        for (const QHAppShortcut &shortcut : offeredShortcuts()) {
            QStringList phrases;
            for (const QString &phrase : shortcut.phrases)
                phrases.append(QHShortcutsProvider::spoken(phrase));
            // In JSON the shortcuts are gathered and printed as one object after the loop; as text
            // each is printed at once, with its phrases indented beneath it.
            if (json) {
                list.append(QJsonObject { { QStringLiteral("shortTitle"), shortcut.shortTitle },
                    { QStringLiteral("systemImageName"), shortcut.systemImageName },
                    { QStringLiteral("action"), shortcut.command },
                    { QStringLiteral("phrases"), QJsonArray::fromStringList(phrases) } });
                continue;
            }
            out << shortcut.shortTitle << '\t' << shortcut.systemImageName << '\t' << shortcut.command << '\n';
            for (const QString &phrase : std::as_const(phrases))
                out << "    " << phrase << '\n';
        }
        if (json)
            out << QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("value"), list } }).toJson(QJsonDocument::Compact)) << '\n';
        return 0;
    }
    if (words.size() != 1) {
        err << "quillhive-intents shortcut: takes one phrase, in quotes\n";
        return 2;
    }
    std::optional<QStringList> command = QHShortcutsProvider::commandFor(words.first());
    // The phrase's command must also be an action on offer, so a shortcut that the listing leaves
    // out is refused here as well, with the same message as an unknown phrase.
    if (!command || !names().contains(command->first())) {
        err << "quillhive-intents shortcut: no shortcut has the phrase \u201C" << words.first() << "\u201D; "
            << "quillhive-intents shortcuts lists them\n";
        return 2;
    }
    // The flag was taken out of the words above, so it has to be put back for run() to see it.
    if (json)
        command->append(QStringLiteral("--json"));
    // The command goes through the same reading and checking as one typed by hand, and its exit
    // code becomes this one's.
    return run(*command, out, err);
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Without any words the usage is an answer and not an error, so it goes to the normal output
    // with code 0. The first() calls below rely on this test for a list that is not empty.
    if (arguments.isEmpty() || arguments.first() == QLatin1String("-h") || arguments.first() == QLatin1String("--help")) {
        out << usage();
        return 0;
    }
    const QString command = arguments.first();
    // Kept in a local because the declaration pointer leads into it until the end of the call.
    const QList<QHIntentDeclaration> all = QHIntentDeclarations::all();
    const QHIntentDeclaration *declaration = declarationFor(all, command);
    const bool query = command == QLatin1String("find") || command == QLatin1String("suggest") || command == QLatin1String("resolve")
        || command == QLatin1String("reindex");
    // Taken before the options are read, since the word after "shortcut" is a phrase and these two
    // have no declaration to read options by.
    if (command == QLatin1String("shortcuts") || command == QLatin1String("shortcut"))
        return runShortcuts(arguments, out, err);
    if (!declaration && !query) {
        err << "quillhive-intents: unknown action \"" << command << "\"\n\n" << usage();
        return 2;
    }
    // Declared outside the try block so that the handler for intent errors can see it. Once the
    // options are read, their own flag replaces this first look, because a "--json" that was the
    // value of another option is not the flag.
    bool json = arguments.contains(QStringLiteral("--json"));
    try {
        const Options options = readOptions(arguments.mid(1), declaration);
        json = options.json;
        // Comes before the check for stray words and before any value is taken, so help is printed
        // even when required options are absent. The query words have no declaration and show the
        // general usage.
        if (options.help) {
            out << (declaration ? help(*declaration) : usage());
            return 0;
        }
        // Declared actions take their input from options alone; positional words are for the
        // queries, which check them themselves.
        if (declaration && !options.positional.isEmpty())
            throw UsageError { QStringLiteral("unexpected argument ") + quoted(options.positional.first()) };
        QHIntentResult result;
        // The order matters: the two actions picked by title come before the tests of the
        // category, and Get Note Text is kept out of the Reading branch because performNoteWrite()
        // handles it. Another Reading declaration would reach performTaskAction(), and a category
        // not named here performNoteWrite(), each of which ends in a default action.
        if (query)
            result = performQuery(command, options);
        else if (declaration->category == QLatin1String("Assistant"))
            result = performAssistantCommand(*declaration, options);
        else if (declaration->title == QLatin1String("List Notes"))
            result = performListNotes(options);
        else if (declaration->title == QLatin1String("Search Notes"))
            result = performSearchNotes(options);
        else if (declaration->category == QLatin1String("Reminders"))
            result = performReminder(*declaration, options);
        else if (declaration->category == QLatin1String("Reading") && declaration->title != QLatin1String("Get Note Text"))
            result = performTaskAction(*declaration, options);
        else
            result = performNoteWrite(*declaration, options);
        // Reached only when the action has returned, so an action that throws leaves no partial
        // answer on the output.
        print(result, json, out);
        return 0;
    } catch (const UsageError &error) {
        // A usage error is reported as text on the error stream only, with or without --json.
        err << "quillhive-intents " << command << ": " << error.message << '\n';
        return 2;
    } catch (const QHIntentError &error) {
        // The sentence goes to the error stream in either case. With --json an object with the key
        // "error" also goes to the output, so a program reading it gets JSON for a failed action
        // too.
        err << error.description() << '\n';
        if (json)
            out << QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("error"), error.description() } }).toJson(QJsonDocument::Compact)) << '\n';
        return 1;
    }
}

} // namespace QHIntentActions
