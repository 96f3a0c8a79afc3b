#pragma once

// The execution plan as a tree: each step under its parent (by the plan table's ID and
// PARENT_ID), with its operation, options, object, cost, cardinality, bytes and the access and
// filter predicates, all expanded. The columns a plan leaves empty throughout are hidden.

#include "db/core/Recordset.h"

#include <QTreeWidget>

class PlanTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit PlanTree(QWidget *parent = nullptr);

    // Shows the plan table's rows of one statement, in ID order (any columns; those it lacks
    // stay empty).
    void showPlan(const bm::db::Recordset &steps);
    // Says there is no plan to show.
    void showNotAvailable();
};
