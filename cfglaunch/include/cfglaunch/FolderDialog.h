/* User-interface library: CFolderDialog, a dialog that chooses a folder
 * rather than a file (Qt's own file dialog, not the desktop's, set up for
 * it). It lists folders and files named platform.tci; confirming takes the
 * folder shown, or the one subfolder selected in the list; selecting
 * platform.tci, or typing its name in any letter case, chooses the folder
 * that holds it and sets m_bPlatformFileChosen. Included through
 * NewDialog.h (CfgLaunch.h).
 *
 * Made on the caller's stack, run once with DoModal, read after IDOK.
 *
 * A path typed into the name box and confirmed means that path (absolute,
 * or relative to the folder shown): ending in platform.tci it chooses the
 * folder that holds it, with the platform flag; a folder that does not
 * exist is refused with a message ("The folder ... does not exist.") and
 * the dialog stays open.
 *
 * Without a person (tests, scripts): with the environment variable
 * ORVANE_UI_FOLDER set, DoModal shows nothing and answers as a person
 * would have by typing the value and confirming: an empty value cancels;
 * a path (relative ones from the initial folder) ending in "platform.tci"
 * (any letter case) chooses the folder that holds it with the platform
 * flag; any other path is that folder; a folder that does not exist is
 * refused with the message, and DoModal answers IDCANCEL. The handlers OnOK and OnFileNameChange are public so
 * that tests can drive the real dialog (GetFileDialog) too. */
#ifndef CFGLAUNCH_FOLDERDIALOG_H
#define CFGLAUNCH_FOLDERDIALOG_H

#include <memory>
#include <string>

#include "../CfgLaunch.h"

class QFileDialog;
class QWidget;

class CFGLAUNCH_API CFolderDialog : public CWnd {
public:
    /* A folder dialog with the caption `title`, over `parent` (may be
     * null). Needs the host's QApplication (one is made on the offscreen
     * platform when there is none and no display). */
    explicit CFolderDialog(CString title, QWidget *parent = nullptr);
    ~CFolderDialog() override;

    /* The folder the dialog starts in (default: the current folder). */
    void SetInitialDir(CString folder);
    /* Runs the dialog: IDOK (1) or IDCANCEL (2); -1 when no dialog could
     * be made (a host with a QCoreApplication only). */
    int DoModal();
    /* The chosen folder, without a trailing "/"; "" until one is chosen. */
    CString GetFolderPath() const;

    /* Set when the user selected or typed platform.tci: the chosen folder
     * is a platform folder itself. */
    bool m_bPlatformFileChosen = false;

    /* The confirm button: takes the path typed in the name box, else the
     * folder shown (or the one selected subfolder, or the folder of a
     * selected platform.tci), and ends the dialog with IDOK; a typed
     * folder that does not exist is refused and the dialog stays open. */
    void OnOK();
    /* The file-name box changed to `text`. */
    void OnFileNameChange(CString text);
    /* The Qt dialog behind this one (tests); null as for DoModal -1. */
    QFileDialog *GetFileDialog() const;

private:
    bool confirmTyped(const std::string &shown, const std::string &typed);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

#endif
