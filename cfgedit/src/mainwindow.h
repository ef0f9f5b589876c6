// Editor, widgets layer: the main window. The object tree beside the field
// table, the message bar over the table, the problems list below; menus
// and keys for every action. Each user action goes through the Document
// (the checked session) and is recorded in the History for undo and redo.
#pragma once

#include "document.h"
#include "history.h"
#include "prompts.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QTableView;

namespace cfgedit {

class FieldModel;
class FindDialog;
class MessageBar;
class NewInstanceDialog;
class ObjectTree;
class ProblemList;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::unique_ptr<Prompts> prompts = nullptr);
    ~MainWindow() override;

    // Opens a database (asking first when there are unsaved changes); false
    // when it is not opened (the reason is shown).
    bool openFile(const QString &path);

    // The user's actions, as the menus and keys run them.
    void editValue(uint32_t object, uint32_t field, const QString &typed);
    QString createInstance(const QString &module, const QString &name);
    void removeInstance(uint32_t instance);
    bool save();
    bool saveAs();
    void generate();
    void goTo(uint32_t object, uint32_t field);
    FindDialog *showFind();
    NewInstanceDialog *showNewInstance();

    Document &document() { return document_; }
    History &history() { return history_; }
    MessageBar *messageBar() const { return bar_; }
    ObjectTree *tree() const { return tree_; }
    QTableView *table() const { return table_; }
    FieldModel *fieldModel() const { return model_; }
    ProblemList *problemList() const { return problems_; }
    QAction *action(const QString &name) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void showObject(uint32_t object);
    // Shows what an action changed: values, instances, problems, title.
    void changed(const QList<Change> &changes, bool structure);
    void updateTitle();
    void updateActions();
    bool maySetAside();    // asks about unsaved changes: false to stay
    void editCurrent();    // F2: the value of the current row
    void nextProblem();
    void historyMoved(int index);
    QString describe(uint32_t object, uint32_t field) const;
    QString sideEffects(uint32_t object, uint32_t field, const QList<Change> &kept) const;

    std::unique_ptr<Prompts> prompts_;
    Document document_;
    History history_;
    QList<Problem> currentProblems_;
    ObjectTree *tree_;
    QLabel *objectTitle_;
    QTableView *table_;
    FieldModel *model_;
    MessageBar *bar_;
    ProblemList *problems_;
    QLabel *problemCount_;
    QAction *showHidden_ = nullptr;
    FindDialog *find_ = nullptr;
    int historyIndex_ = 0;
    bool recording_ = false;
};

}  // namespace cfgedit
