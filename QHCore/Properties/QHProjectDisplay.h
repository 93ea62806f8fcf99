#pragma once
// How project names read: a project's place in the tree is spelled out by its name, its levels
// joined by "/", and the user's words for "project" give the titles.

#include <QString>

#include <optional>

namespace QHProjectDisplay {

// The text after the name's last "/"; the whole name when it has none or ends with it:
// "Work/Clients/Acme" gives "Acme", "Work/" stays "Work/".
QString leaf(const QString &name);
// The name up to and including its last "/", ready for a leaf to be appended; none when the name
// has no "/" or only a first one: "Work/Clients/Acme" gives "Work/Clients/", "/Acme" none.
std::optional<QString> parentPrefix(const QString &name);
// How many levels the name has, empty ones not counted: "Work//Acme" has 2, "/" none.
int depth(const QString &name);
// The user's singular and plural project words as titles, every word capitalised ("Project",
// "Areas Of Focus"), from the words current at the call.
QString termTitle();
QString termsTitle();

} // namespace QHProjectDisplay
