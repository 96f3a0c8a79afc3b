#pragma once

// The "Bind Variables" dialog: a value and a type (text, number, date, NULL) for each
// placeholder of a batch, before it runs. The values last given are offered again for the rest
// of the session.

#include "db/core/Session.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;

class frmBindVariables : public QDialog {
    Q_OBJECT
public:
    // names: the placeholders, as written, without their colon. substitution: the names are
    // SQL*Plus's substitution variables (&name), whose values are text written into the
    // statements; no types are asked for.
    frmBindVariables(const QStringList &names, QWidget *parent = nullptr,
                     bool substitution = false);

    // The values given, once accepted.
    bm::db::BindValues values() const;

    struct Row {
        QString name;
        QLineEdit *value;
        QComboBox *type;
    };
    QList<Row> rows;
    QLabel *lblProblem;

    // The values remembered for the session go (a new log-on).
    static void forgetValues();

    void accept() override;

private:
    bool substitution_ = false;
    // The first value that is not of its type: the row, and what is wrong; -1 when none.
    std::pair<int, QString> problem() const;
};

// Asks for the values of the batch's placeholders (through the prompt); false when the user
// cancelled. No placeholders: true at once, with no values.
bool askBindValues(const QStringList &names, QWidget *parent, bm::db::BindValues &values,
                   bool substitution = false);
