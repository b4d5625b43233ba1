/*
 * Runs the desktop program from the creation of the Qt application to the end of its event loop,
 * whose exit status it returns. Language and locale are settled first, then the feedback object is
 * registered, and the main window comes last, so a failed language file is reported before any
 * window opens.
 */
#include "app/Desktop.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/FileDialogs.h"
#include "app/GuiFeedback.h"
#include "app/Icons.h"
#include "app/Language.h"
#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "app/UiText.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/Settings.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {

void RestoreMainPlacement(CMainFrame& frame) {
    const int x = LoadWindowValue("FrameX", 100);
    const int y = LoadWindowValue("FrameY", 100);
    const int width = LoadWindowValue("FrameW", 600);
    const int height = LoadWindowValue("FrameH", 400);
    frame.move(x, y);
    frame.resize(width, height);
    // The stored size is the outer one; the window frame is known once the
    // window is shown.
    QTimer::singleShot(0, &frame, [&frame, x, y, width, height] {
        // Takes the borders and title bar off the stored outer size. If they add 8x32, a stored
        // 600x400 becomes a client area of 592x368. Without this step the window would grow by the
        // frame each time its outer size was stored and restored.
        const QSize extra = frame.frameGeometry().size() - frame.geometry().size();
        frame.resize(width - extra.width(), height - extra.height());
        frame.move(x, y);
    });
}

int RunDesktop(int argc, char** argv, bool languageFailed,
               const CommandInstaller& installCommands) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vesmar"));
    QApplication::setApplicationDisplayName(UiText(kTextAppTitle));
    QApplication::setWindowIcon(ProgramIcon());
    QApplication::setDesktopFileName(QStringLiteral("vesmar"));
    SelectQtTranslation();
    // English needs both the setting and a loaded language file; after a failed load the locale
    // stays Russian.
    SelectInterfaceLocale(IsEnglish(AppSettings().LangID) && !languageFailed);

    GuiFeedback feedback;
    SetCurrentFeedback(&feedback);
    if (languageFailed) {
        QApplication::beep();
        QMessageBox::warning(
            nullptr, UiText(kTextAppTitle),
            QString::fromStdString(GetErrorText(22, std::string(kLanguageFileName))));
    }

    const Settings& settings = AppSettings();
    int status = 0;
    {
        // The inner block destroys the main window while the application and the feedback object
        // still exist.
        CMainFrame frame;
        if (installCommands)
            installCommands(frame);
        if (settings.SavePos)
            RestoreMainPlacement(frame);
        if (settings.Minimize)
            frame.showMinimized();
        else
            frame.show();
        // AutoExc names a data exchange this program does not have: the
        // program starts as usual, so the setting can be switched off again.
        if (settings.SplashW)
            QTimer::singleShot(0, &frame, &CMainFrame::ShowAboutBox);
        // The zero timers set above, for the placement and the about box, run once this loop
        // handles events, when the window has already been shown.
        status = QApplication::exec();
    }
    // Unregistered before the local object goes out of scope, so no pointer to it is left behind.
    SetCurrentFeedback(nullptr);
    return status;
}

}  // namespace vesmar
