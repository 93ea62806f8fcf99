#pragma once
// How project names read: a project's place in the tree is spelled out by its name, its levels
// joined by "/", and the user's words for "project" give the titles.

#include <QString>

namespace QHProjectDisplay {

// The text after the name's last "/"; the whole name when it has none or ends with it:
// "Work/Clients/Acme" gives "Acme", "Work/" stays "Work/".
QString leaf(const QString &name);
// The user's singular and plural project words as titles, every word capitalised ("Project",
// "Areas Of Focus"), from the words current at the call.
QString termTitle();
QString termsTitle();

} // namespace QHProjectDisplay
