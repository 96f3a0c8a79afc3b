#pragma once

// How the result grid shows a NULL: "(null)" unless the user chose another text in the options
// (empty shows nothing, as an empty text would). Kept in the program's settings.

#include <QString>

QString nullDisplayText();
void setNullDisplayText(const QString &text);
