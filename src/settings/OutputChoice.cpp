/*
 * Maps each output choice to its caption constant, and maps a caption back by trying each listed
 * choice in turn.
 */
#include "OutputChoice.h"

#include "AppOptions.h"

QString outputText(OutputKind kind) {
    switch (kind) {
    case OutputKind::Grid:
        return kOutputGrid;
    case OutputKind::Text:
        return kOutputCsv;
    case OutputKind::File:
        return kOutputFile;
    case OutputKind::None:
        break;
    }
    // None, and any value outside the enum, give an empty caption.
    return {};
}

OutputKind outputKindOf(const QString &text) {
    for (const OutputKind kind : kOutputChoices)
        if (text.compare(outputText(kind), Qt::CaseInsensitive) == 0)
            return kind;
    // Text that matches no listed caption, in any case, gives None.
    return OutputKind::None;
}
