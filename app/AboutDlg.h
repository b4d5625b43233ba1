// The about box: the program's name, version and purpose, and the check box
// that says whether the box shows at start-up (SplashW).
#pragma once

#include <QDialog>

class QCheckBox;

namespace vesmar {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    CAboutDlg(bool showAtStart, QWidget* parent = nullptr);

    bool ShowAtStart() const;

private:
    QCheckBox* m_showAtStart;
};

}  // namespace vesmar
