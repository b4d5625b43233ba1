// The two small windows of a run. CMessageDlg shows the driver's steps
// while the pipeline is read, connected and prepared; CProgressDlg exists
// while one job executes, with its step text, second line, bar, row counter
// and abort button. While the main window is minimised the progress window
// stays hidden and the main window's title shows the percentage instead
// (title mode). Both are modeless children of the main window.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesmar {

class CMessageDlg : public QDialog {
    Q_OBJECT

public:
    explicit CMessageDlg(const QString& caption, QWidget* parent);

    void SetText(const QString& text);
    QLabel* Text() const { return m_text; }
    QPushButton* AbortButton() const { return m_abort; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_text;
    QPushButton* m_abort;
};

class CProgressDlg : public QDialog {
    Q_OBJECT

public:
    // `parent` is the main window (null for a run without one).
    CProgressDlg(const QString& caption, QWidget* parent);
    ~CProgressDlg() override;

    // Shows the window, or keeps it hidden in title mode while the main
    // window is minimised.
    void Start();

    void SetCaption(const QString& caption);
    void EnableAbort(bool enable);
    void SetRange(int lower, int upper);
    void SetPos(int position);
    void SetStepText(const QString& text);
    void SetRowCounter(long done, long total);
    void SetSecondLine(const QString& text);

    bool AbortRequested() const { return m_abortRequested; }
    // Stops the job at its next row without a question (the close box).
    void RequestAbort();
    bool TitleMode() const { return m_titleMode; }

    QLabel* StepLabel() const { return m_step; }
    QLabel* SecondLabel() const { return m_second; }
    QLabel* RowsLabel() const { return m_rows; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* AbortButton() const { return m_abort; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AskAbort();
    void EnterTitleMode();
    void LeaveTitleMode();
    void ShowTitleProgress();

    QPointer<QWidget> m_parent;
    QString m_parentTitle;
    bool m_titleMode = false;
    bool m_abortRequested = false;
    QLabel* m_step;
    QLabel* m_second;
    QProgressBar* m_bar;
    QLabel* m_rows;
    QPushButton* m_abort;
};

}  // namespace vesmar
