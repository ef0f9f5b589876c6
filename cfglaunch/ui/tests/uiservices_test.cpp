// User-interface services: how boxes are recorded (icons, line breaks,
// default answers), standard error when there is neither a log nor a
// display, context help, and the Qt side on the offscreen platform (a box
// answered by a timer, the busy cursor).
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "qtdisplay.h"
#include "support.h"
#include "uiservices.h"

using namespace cfgui;

namespace {

// Captures what is written to file descriptor 2 while alive.
class StderrCapture {
public:
    // Points descriptor 2 at a scratch file by duplicating the real one into saved_ and then
    // putting the file in its place. Descriptor level is needed because record() writes to
    // STDERR_FILENO directly, past the stdio stream.
    StderrCapture() : file_(dir_ / "stderr") {
        // Text still buffered from before the capture goes to the real standard error, not into
        // the file.
        fflush(stderr);
        saved_ = dup(2);
        int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, so call it after the last write of interest; anything
    // written later goes to the real standard error.
    std::string text() {
        restore();
        return readFile(file_);
    }

private:
    void restore() {
        // -1 marks the capture as ended, so the destructor does nothing after text() has already
        // restored.
        if (saved_ < 0) return;
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    // Must stay declared before file_, whose initializer uses it.
    Scratch dir_;
    fs::path file_;
    int saved_ = -1;
};

TEST(UiServices, RecordedBoxesAreOneLineAnsweredWithTheDefaultButton) {
    struct Case {
        unsigned style;
        int answer;
        const char *icon;
    };
    // For example, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING is 0x131: button kind 1, default
    // index 1, icon 0x30, hence IDCANCEL and "warning".
    const Case cases[] = {
        {MB_OK, IDOK, "none"},
        {MB_OK | MB_ICONSTOP | MB_TASKMODAL, IDOK, "error"},
        {MB_OKCANCEL | MB_ICONINFORMATION, IDOK, "information"},
        {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, IDCANCEL, "warning"},
        {MB_YESNO | MB_ICONQUESTION, IDYES, "question"},
        {MB_YESNO | MB_DEFBUTTON2, IDNO, "none"},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, "none"},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, "none"},
        {MB_RETRYCANCEL, IDRETRY, "none"},
        {MB_OK | MB_DEFBUTTON3, IDOK, "none"},  // a default the box lacks: the first
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        // A fresh log for each case, since only() fails unless exactly one line was recorded.
        UiLog log;
        EXPECT_EQ(MessageBox(nullptr, "two\nlines\r\nend", "Title", c.style), c.answer);
        EXPECT_EQ(log.only(), std::string("Title\t") + c.icon + "\ttwo\\nlines\\r\\nend");
    }
    UiLog log;
    // A null caption becomes kDefaultCaption and a null text an empty field, so the line ends with
    // the second tab.
    MessageBox(nullptr, nullptr, nullptr, MB_OK);
    EXPECT_EQ(log.only(), "Config\tnone\t");
}

TEST(UiServices, WithoutLogOrDisplayTheLineGoesToStandardError) {
    EnvVar noLog("ORVANE_UI_LOG", nullptr);
    StderrCapture capture;
    EXPECT_EQ(MessageBox(nullptr, "text", "Config", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(capture.text(), "Config\tquestion\ttext\n");
}

TEST(UiServices, ALogThatCannotBeWrittenFallsBackToStandardError) {
    Scratch dir;
    // Opening the log creates a missing file but not missing folders, so the open fails and
    // record() falls through to descriptor 2.
    EnvVar badLog("ORVANE_UI_LOG", (dir / "no/such/folder/ui.log").c_str());
    StderrCapture capture;
    EXPECT_EQ(MessageBox(nullptr, "kept", "Config", MB_ICONSTOP), IDOK);
    EXPECT_EQ(capture.text(), "Config\terror\tkept\n");
}

TEST(UiServices, ContextHelpIsRecordedWithTopicAndHelpFile) {
    UiLog log;
    // Expects that no help file is set yet, so the line has no " of " part.
    ShowContextHelp(163);
    SetHelpFile("/root/packages/kor/orvane/help/doc/k8xorvane.hlp");
    ShowContextHelp(178);
    // The help file is process-wide state: null resets it to "" for whatever runs next.
    SetHelpFile(nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Help\thelp\ttopic 163",
                               "Help\thelp\ttopic 178 of /root/packages/kor/orvane/help/doc/k8xorvane.hlp"}));
    EXPECT_STREQ(GetHelpFile(), "");
}

// The Qt side, on the offscreen platform the test environment sets.
class UiServicesQt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "cfglaunch_ui_tests";
        static char *argv[] = {name, nullptr};
        // app_ stays null when an application already exists, so the teardown deletes only one
        // made here.
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    static QApplication *app_;
};
QApplication *UiServicesQt::app_ = nullptr;

TEST_F(UiServicesQt, OffscreenCountsAsNoDisplay) {
    EXPECT_EQ(qt::Application(false), QApplication::instance());
    EXPECT_FALSE(qt::DisplayReady());
}

// Calls ShowBox directly, because MessageBox would record the box while a log is set or the
// platform is offscreen.
TEST_F(UiServicesQt, ARealBoxShowsCaptionTextIconAndButtons) {
    QString caption, text, buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton;
    // Answers the box once it is up ("No"); gives up after 10 s by closing
    // every window, so a box that never appears fails instead of hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QTimer poll;
    // Runs inside the event loop of box.exec(), which blocks this test until the click below
    // closes the box.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton *b : box->buttons()) buttons += b->text() + ";";
            if (box->defaultButton()) defaultButton = box->defaultButton()->text();
            box->button(QMessageBox::No)->click();
        } else if (std::chrono::steady_clock::now() > deadline) {
            QApplication::closeAllWindows();
        }
    });
    poll.start(10);
    // The style is 0x123: kind 3 gives Yes, No and Cancel, and default index 1 picks No.
    int answer = qt::ShowBox(nullptr, "Replace it?", "Config", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    poll.stop();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(caption.toStdString(), "Config");
    EXPECT_EQ(text.toStdString(), "Replace it?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons.count(';'), 3);
    // Button texts may carry an '&' that marks the shortcut key.
    EXPECT_EQ(defaultButton.remove('&').toStdString(), "No");
}

TEST_F(UiServicesQt, TheWaitCursorIsShownUntilRestored) {
    {
        // The fixture's application already exists, so the cursor is shown even with ORVANE_UI_LOG
        // set; that variable only keeps WaitCursor from making one.
        WaitCursor wait;
        // Fatal on failure, as the next line dereferences the cursor.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        wait.Restore();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ForegroundWindow(), nullptr);
}

}  // namespace
