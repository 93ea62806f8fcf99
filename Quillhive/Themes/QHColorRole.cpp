/*
 * Looks up a role's name in a table generated from the role list.
 */
#include "QHColorRole.h"

QString QHColorRoles::name(QHColorRole role)
{
    static const std::array<QString, count> names {
#define QH_COLOR_ROLE_NAME(name) QStringLiteral(#name),
        QH_COLOR_ROLES(QH_COLOR_ROLE_NAME)
#undef QH_COLOR_ROLE_NAME
    };
    return names[static_cast<int>(role)];
}
