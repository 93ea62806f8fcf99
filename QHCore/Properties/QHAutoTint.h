#pragma once
// The tint key an item without a chosen tint gets from its name: a djb2 hash of the name's UTF-8
// bytes picks one of nine keys, so a name always gets the same one; never "default".

#include <QString>

QString qhAutoTintKey(const QString &name);
