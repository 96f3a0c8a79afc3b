#include "NullDisplay.h"

#include "ProgramSettings.h"

namespace {

const char *const kKey = "Results/NullText";

// Read once: the grid asks for every NULL cell it paints.
QString &cached() {
    static QString text = programSettings()->value(kKey, QStringLiteral("(null)")).toString();
    return text;
}

} // namespace

QString nullDisplayText() {
    return cached();
}

void setNullDisplayText(const QString &text) {
    cached() = text;
    programSettings()->setValue(kKey, text);
}
