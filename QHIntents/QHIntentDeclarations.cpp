#include "QHIntentDeclarations.h"

#include "QHIntents/QHNoteListOptions.h"

QString QHIntentDeclarations::dashed(const QString &words)
{
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QChar c = words[i];
        if (c == u' ') {
            out += u'-';
        } else if (c.isUpper()) {
            if (i > 0 && words[i - 1] != u' ')
                out += u'-';
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

QString QHIntentParameter::option() const
{
    return QStringLiteral("--") + QHIntentDeclarations::dashed(name);
}

QString QHIntentDeclaration::command() const
{
    return QHIntentDeclarations::dashed(title).replace(QStringLiteral("--"), QStringLiteral("-"));
}

const QHIntentParameter *QHIntentDeclaration::parameter(const QString &name) const
{
    for (const QHIntentParameter &parameter : parameters) {
        if (parameter.name == name)
            return &parameter;
    }
    return nullptr;
}

namespace {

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

    QHIntentParameter tag;
    tag.name = QStringLiteral("tag");
    tag.title = QStringLiteral("Tag");
    tag.description = QStringLiteral("Optional tag path (e.g. \"projects/marketing\"). Notes must have this tag.");

    QHIntentParameter tagMatch;
    tagMatch.name = QStringLiteral("tagMatch");
    tagMatch.kind = QHIntentParameter::Kind::choice;
    tagMatch.title = QStringLiteral("Tag match");
    tagMatch.description = QStringLiteral("Whether the tag filter matches exactly, or also includes sub-tags.");
    tagMatch.defaultValue = QStringLiteral("exact");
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
    limit.minimum = 1;
    limit.maximum = 500;

    declaration.parameters = { favourites, tag, tagMatch, recency, limit,
        collectionParameter(QStringLiteral("Which Quillhive collection to read. Defaults to your default collection. "
                                           "iOS users have a single collection.")) };
    return declaration;
}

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

QList<QHIntentDeclaration> QHIntentDeclarations::all()
{
    return { listNotes(), searchNotes() };
}
