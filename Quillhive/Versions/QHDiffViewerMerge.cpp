// The merge of the diff viewer: the two texts line by line and the two front matters property by
// property; what conflicts the user settles on the merge page, and Accept Merge ends the viewer
// with the merged text as Keep Mine does.

#include "QHDiffViewerWindowController.h"

void QHDiffViewerWindowController::performMerge()
{
    mergeResult = QHLineDiff::merge(myText, theirText);
    if (myFrontMatter && theirFrontMatter)
        propertyMergeResult = QHPropertyDiff::mergeProperties(*myFrontMatter, *theirFrontMatter);
    mergeConflictChoices.clear();
    mergePropertyChoices.clear();
    isMerging = true;
    if (mergeResult->conflictCount() > 0 || (propertyMergeResult && !propertyMergeResult->conflicts.isEmpty()))
        loadMergePage();
    else
        loadComparison(mergeResult->buildText({}));
    rebuildToolbar();
}

void QHDiffViewerWindowController::acceptMerge()
{
    if (!mergeResult)
        return;
    QString text = mergeResult->buildText(mergeConflictChoices);
    // The merge works on lines, so a note's last line break would be dropped: the merged note
    // ends with one when either side did.
    if ((myText.endsWith(u'\n') || theirText.endsWith(u'\n')) && !text.endsWith(u'\n'))
        text.append(u'\n');
    std::optional<QHFileFrontMatter> frontMatter = myFrontMatter;
    if (propertyMergeResult && myFrontMatter) {
        const auto takesTheirs = [this](const QString &key) { return mergePropertyChoices.value(key) == u"theirs"; };
        QMap<QString, QString> properties = propertyMergeResult->properties;
        std::optional<QString> title = propertyMergeResult->title;
        bool titleSettled = false;
        for (const QHPropertyDiff::Conflict &conflict : propertyMergeResult->conflicts) {
            const QString value = takesTheirs(conflict.key) ? conflict.theirs : conflict.mine;
            properties.insert(conflict.key, value);
            if (conflict.key == u"title" && !titleSettled) {
                title = value;
                titleSettled = true;
            }
        }
        properties.remove(QStringLiteral("title"));
        QHFileFrontMatter::Changes changes;
        changes.title = title;
        changes.userProperties = properties;
        frontMatter = myFrontMatter->with(changes);
    }
    if (theirFrontMatter && frontMatter)
        frontMatter = frontMatter->joiningTaskDates(*theirFrontMatter);
    resolve(text, frontMatter);
}

void QHDiffViewerWindowController::cancelMerge()
{
    isMerging = false;
    mergeConflictChoices.clear();
    mergePropertyChoices.clear();
    loadDiffPage();
    rebuildToolbar();
}
