#pragma once
// The words of a heading line, as the outline lists a heading and a link to a heading names it.

#include <QString>
#include <QStringView>

// The line without its leading "#" marks, the spaces and tabs around the words and its line break.
QString qhHeadingWords(QStringView line);
