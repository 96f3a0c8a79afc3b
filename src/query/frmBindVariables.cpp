/*
 * Asks for a value, and for bind variables also a type, for each placeholder of a batch, one grid
 * row per name. Accepted values go into a process-wide hash keyed by the mark (":" or "&") plus
 * the name's key, so a bind variable and a substitution variable of one name are kept apart. Those
 * values fill the rows the next time the dialog opens. accept checks the rows with problem() and
 * keeps the dialog open on the first bad one. askBindValues shows the dialog through the prompt
 * and then reads values().
 */
#include "frmBindVariables.h"

#include "common/DialogButtons.h"
#include "common/Prompt.h"
#include "sql/BindVariables.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using Kind = bm::db::BindValue::Kind;

// The types in the order the lists show them.
const Kind kKinds[] = {Kind::Text, Kind::Number, Kind::Date, Kind::Null};
// Must stay parallel to kKinds: a list's index selects from both, and index 3 (NULL) is the one
// that disables the value box.
const char *const kKindNames[] = {"Text", "Number", "Date", "NULL"};
constexpr int kRowsShown = 12; // beyond these the rows scroll

// The values last given, by name as Oracle knows it (any case), for the session.
QHash<QString, bm::db::BindValue> &remembered() {
    // A function-local static, so the values last for the whole process until forgetValues clears
    // them.
    static QHash<QString, bm::db::BindValue> values;
    return values;
}

// Lookups and stores both go through this key, so two spellings of a name share a value whenever
// bindKey maps them to one key.
QString keyOf(const QString &name) {
    return QString::fromStdString(bm::sql::bindKey(name.toStdString()));
}

} // namespace

frmBindVariables::frmBindVariables(const QStringList &names, QWidget *parent, bool substitution)
    : QDialog(parent), substitution_(substitution) {
    setObjectName(substitution ? "frmSubstitutionVariables" : "frmBindVariables");
    setWindowTitle(substitution ? "Substitution Variables" : "Bind Variables");
    const QString mark = substitution ? "&" : ":";
    // The rows scroll when a batch has more placeholders than the screen takes.
    auto *table = new QWidget;
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("<b>Variable</b>", table), 0, 0);
    grid->addWidget(new QLabel("<b>Value</b>", table), 0, 1);
    if (!substitution)
        grid->addWidget(new QLabel("<b>Type</b>", table), 0, 2);
    for (const QString &name : names) {
        const int line = static_cast<int>(rows.size()) + 1;
        // (A label takes "&" for a shortcut's mark: doubled, it shows.)
        auto *label = new QLabel((substitution ? "&&" : ":") + name, table);
        auto *value = new QLineEdit(table);
        value->setObjectName((substitution ? "txtSubstitute_" : "txtBind_") + name);
        value->setAccessibleName("Value of " + mark + name);
        value->setMinimumWidth(220);
        label->setBuddy(value);
        // The type list is made for substitution variables too, hidden, so problem() and values()
        // read every row alike; left at index 0, it gives Text.
        auto *type = new QComboBox(table);
        type->setObjectName("cboBind_" + name);
        type->setAccessibleName("Type of :" + name);
        for (const char *kind : kKindNames)
            type->addItem(kind);
        const auto known = remembered().constFind(mark + keyOf(name));
        if (known != remembered().constEnd()) {
            value->setText(QString::fromStdString(known->value));
            type->setCurrentIndex(static_cast<int>(
                std::find(std::begin(kKinds), std::end(kKinds), known->kind) - std::begin(kKinds)));
        }
        // A remembered NULL opens with its value box disabled.
        value->setEnabled(type->currentIndex() != 3);
        connect(type, &QComboBox::currentIndexChanged, value,
                [value](int index) { value->setEnabled(index != 3); });
        grid->addWidget(label, line, 0);
        grid->addWidget(value, line, 1);
        if (substitution)
            type->hide(); // text, always
        else
            grid->addWidget(type, line, 2);
        rows.append({name, value, type});
    }
    grid->setColumnStretch(1, 1);
    lblProblem = new QLabel(this);
    lblProblem->setObjectName("lblProblem");
    lblProblem->setStyleSheet("QLabel { color: #b03a2e; }");
    lblProblem->setWordWrap(true);
    lblProblem->hide();
    auto *hint = new QLabel(
        substitution
            ? "The values are written into the statements where &name stands, as SQL*Plus does."
            : "The values are sent beside the statements, not written into them.",
        this);
    hint->setWordWrap(true);
    const DialogButtons buttons = makeDialogButtons(this, "OK", "Cancel");
    connect(buttons.ok, &QPushButton::clicked, this, &frmBindVariables::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &frmBindVariables::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    if (names.size() > kRowsShown) {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName("scrBindVariables");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(table);
        // Gives about twelve rows' height: the table's height divided by its rows (headings
        // included), times 12. For example, 30 names with a table 620 high give 620 × 12 / 31 =
        // 240.
        scroll->setMinimumHeight(table->sizeHint().height() * kRowsShown /
                                 static_cast<int>(names.size() + 1));
        // As wide as the rows with the scroll bar beside them: nothing cut, no sideways scroll.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMinimumWidth(table->sizeHint().width() +
                                scroll->verticalScrollBar()->sizeHint().width());
        layout->addWidget(scroll, 1);
    } else {
        layout->addWidget(table);
    }
    layout->addWidget(lblProblem);
    layout->addStretch(1);
    layout->addLayout(buttons.row);
    // Typing goes to the first value as the dialog opens (set once the rows are the dialog's).
    if (!rows.isEmpty()) {
        rows.front().value->setFocus();
        rows.front().value->selectAll();
    }
}

// Text and NULL are never wrong; Number and Date are checked on the trimmed text, and the first
// failing row is returned.
std::pair<int, QString> frmBindVariables::problem() const {
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        const std::string text = row.value->text().trimmed().toStdString();
        const Kind kind = kKinds[row.type->currentIndex()];
        if (kind == Kind::Number && !bm::sql::isBindNumber(text))
            return {i, ":" + row.name + " is not a number (such as 42, -1.5 or 2E3)."};
        if (kind == Kind::Date && !bm::sql::bindDate(text))
            return {i, ":" + row.name + " is not a date as YYYY-MM-DD or YYYY-MM-DD HH24:MI:SS."};
    }
    return {-1, {}};
}

// Nothing is remembered until every row passes; a failing row keeps the dialog open with its text
// selected for retyping.
void frmBindVariables::accept() {
    const auto [row, why] = problem();
    if (row >= 0) {
        lblProblem->setText(why);
        lblProblem->show();
        rows[row].value->setFocus();
        rows[row].value->selectAll();
        return;
    }
    // Stored under the same mark-plus-key that the constructor looks up.
    for (const bm::db::BindValue &value : values())
        remembered().insert((substitution_ ? "&" : ":") + keyOf(QString::fromStdString(value.name)),
                            value);
    QDialog::accept();
}

bm::db::BindValues frmBindVariables::values() const {
    bm::db::BindValues values;
    for (const Row &row : rows) {
        const Kind kind = kKinds[row.type->currentIndex()];
        QString text = row.value->text();
        // Number and Date lose surrounding spaces, as they were checked; Text keeps its spaces as
        // typed, and NULL sends empty text whatever the box holds.
        if (kind == Kind::Number || kind == Kind::Date)
            text = text.trimmed();
        values.push_back({row.name.toStdString(), kind,
                          kind == Kind::Null ? std::string() : text.toStdString()});
    }
    return values;
}

void frmBindVariables::forgetValues() {
    remembered().clear();
}

bool askBindValues(const QStringList &names, QWidget *parent, bm::db::BindValues &values,
                   bool substitution) {
    // Cleared first, so a cancel leaves no values from an earlier call.
    values.clear();
    if (names.isEmpty())
        return true;
    frmBindVariables dialog(names, parent, substitution);
    if (bm::Prompt::current().showDialog(dialog) != QDialog::Accepted)
        return false;
    values = dialog.values();
    return true;
}
