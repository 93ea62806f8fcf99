#include "QHIntentActions.h"

namespace QHIntentActions {

QStringList names()
{
    return {};
}

QString usage()
{
    QString text = QStringLiteral(
        "Usage: quillhive-intents <action> [options]\n"
        "\n"
        "Runs one Quillhive action over your collections and prints its result.\n"
        "\n"
        "Actions:\n");
    const QStringList actions = names();
    if (actions.isEmpty())
        text += QStringLiteral("  (none yet)\n");
    for (const QString &name : actions)
        text += QStringLiteral("  ") + name + u'\n';
    text += QStringLiteral("\nOptions:\n  -h, --help    show this text\n");
    return text;
}

} // namespace QHIntentActions
