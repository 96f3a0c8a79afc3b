#pragma once

// Where a query window's results go: one value, shown by its caption in the window's list, the
// options dialog and the options file.

#include <QString>

enum class OutputKind { None, Grid, Text, File };

// The choices in the order the lists show them.
inline constexpr OutputKind kOutputChoices[] = {OutputKind::Grid, OutputKind::Text,
                                                OutputKind::File};

// The caption of a choice; empty for None.
QString outputText(OutputKind kind);
// The choice with this caption, in any case; None when there is none.
OutputKind outputKindOf(const QString &text);
