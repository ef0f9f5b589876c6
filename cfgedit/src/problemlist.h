// Editor, widgets layer: the problems list. Every member-test and
// enumeration violation of the database and every "validate" message, one
// row each (object, field, message); activating a row (click, Enter) asks
// the window to go to its object and field.
#pragma once

#include "document.h"

#include <QTreeWidget>

namespace cfgedit {

class ProblemList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ProblemList(QWidget *parent = nullptr);
    void show(const Document &document, const QList<Problem> &problems);

signals:
    void goTo(uint32_t object, uint32_t field);
};

}  // namespace cfgedit
