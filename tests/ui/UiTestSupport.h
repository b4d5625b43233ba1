// What the tests of the editors and dialogs share: answering a modal window
// as a user would (a timer that finds the active modal widget and presses
// its buttons), finding controls by their visible text, typing, a small
// SQLite pipeline with two jobs for runs started from the windows, and a
// settings file, pipeline folder and odbc.ini of the test's own.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "engine/runtime/Feedback.h"
#include "engine/runtime/Settings.h"
#include "res/CodePage.h"
#include "tests/support/JobRun.h"
#include "tests/support/TestSupport.h"
#include "ui/RunStartDialog.h"

namespace vesmar::test {

// The button of `window` whose text, without "&", is `text`; null when none.
inline QAbstractButton* FindButton(QWidget* window, const QString& text) {
    if (!window)
        return nullptr;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    }
    return nullptr;
}

// Runs `act` on the first modal widget that becomes active (polling every
// 20 ms, for at most 10 s), once. The caller then opens the modal window.
// With `owner`, the wait ends when the owner goes (a test that may leave a
// wait unanswered passes an object that lives as long as it does).
inline void WhenModal(std::function<void(QWidget*)> act, QObject* owner = nullptr) {
    auto* timer = new QTimer(owner);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal)
            act(modal);
    });
    timer->start(20);
}

// The text of the message box answered last by PressInModal.
inline QString& LastModalText() {
    static QString text;
    return text;
}

// Presses the button `text` of the next modal window and remembers the
// texts of its labels (a message box's message) in LastModalText().
inline void PressInModal(const QString& text) {
    WhenModal([text](QWidget* modal) {
        QString shown;
        for (QObject* child : modal->findChildren<QObject*>()) {
            if (const auto label = child->property("text");
                label.isValid() && !qobject_cast<QAbstractButton*>(child))
                shown += label.toString() + QLatin1Char('\n');
        }
        LastModalText() = shown;
        if (QAbstractButton* button = FindButton(modal, text))
            button->click();
        else
            modal->close();
    });
}

// A feedback that shows the real run start dialog and keeps every box text.
class StartDialogFeedback final : public Feedback {
public:
    std::vector<std::string> Boxes;
    std::string StartTitle;
    int StartDialogs = 0;
    bool RunStartDialog(const std::string& title, std::vector<_VSM_INFO>& jobs,
                        std::vector<_FLD_INFO>& parameters) override {
        ++StartDialogs;
        StartTitle = title;
        return ShowRunStartDialog(nullptr, title, jobs, parameters);
    }
    void WarningBox(const std::string&, const std::string& text) override { Boxes.push_back(text); }
};

// Answers the next message box with its standard button `button`, keeping
// its text in LastModalText().
inline void AnswerBox(QMessageBox::StandardButton button) {
    WhenModal([button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        LastModalText() = box->text();
        if (QAbstractButton* pressed = box->button(button))
            pressed->click();
        else
            box->close();
    });
}

// A registered SQLite pipeline with one integer parameter LIMIT (default 5)
// and two ADD jobs, "Первый" into first_items and "Второй" into
// second_items, each copying the source rows whose qty is below LIMIT.
struct SqlitePipeline {
    std::string Connect;
    std::string File;
};

inline SqlitePipeline MakeSqlitePipeline(const TempDir& dir, const std::string& file) {
    SqlitePipeline pipeline;
    pipeline.Connect = FreshDatabase(Dbms::Sqlite, dir);
    pipeline.File = file;
    ExecSql(pipeline.Connect,
            {"create table src (code varchar(10), qty integer)", "insert into src values ('A', 1)",
             "insert into src values ('B', 4)", "insert into src values ('C', 8)",
             "create table first_items (code varchar(10), qty integer)",
             "create table second_items (code varchar(10), qty integer)",
             "create unique index first_code on first_items (code)",
             "create unique index second_code on second_items (code)"});
    JobText first;
    first.Name = "Первый";
    first.Source = "select code, qty from src where qty < :LIMIT order by code";
    first.Table = "first_items";
    first.Columns = "CODE=$CODE; QTY=$QTY";
    JobText second = first;
    second.Name = "Второй";
    second.Table = "second_items";
    const std::string text = PipelineText("integer LIMIT(Предел)=5", pipeline.Connect,
                                          pipeline.Connect, {first, second});
    std::ofstream out(dir.File(file), std::ios::binary);
    out << FromUtf8(text, CodePage::Cp1251);
    return pipeline;
}

// Settings for runs started from the windows: pipelines in `dir`, protocol
// "protocol.txt" there with the run's steps.
inline void UseFolderSettings(const TempDir& dir) {
    Settings& settings = AppSettings();
    settings.DirPpl = dir.Path().string() + "/";
    settings.DirLog = settings.DirPpl;
    settings.FileLog = "protocol.txt";
    settings.WriteOpr = 1;
    settings.ShowErr = 1;
}

// The protocol of those runs, UTF-8 with "\n"; empty when no run wrote one.
inline std::string FolderProtocol(const TempDir& dir) {
    return FileText(dir.Path() / "protocol.txt");
}

// Points VESMAR_CONFIG at a settings file in `dir`, loads the (empty)
// settings and makes `dir` the pipeline folder DirPpl.
void UseOwnSettings(const TempDir& dir);

// Writes `dir`/odbc.ini with one section per data source (its attributes
// as "key=value" lines) and points ODBCINI at it.
void UseOwnDataSources(const TempDir& dir,
                       const std::map<std::string, std::map<std::string, std::string>>& sources);

// The attributes of a connection string as a data source section: DRIVER
// (braces removed) becomes Driver, SERVER Servername; UID and PWD are left
// out (the card's fields give them).
std::map<std::string, std::string> DataSourceOf(const std::string& connect);

// Runs `vesmar -f path -v` with the test's settings; the exit status.
int RunVesmar(const std::string& path);

// The stored text of the registry value "PPL" + n, or of "Count"; empty
// when absent.
QString StoredPipelineValue(const QString& name);

// Types `text` into `widget` key by key, letters outside ASCII included.
void TypeText(QWidget* widget, const QString& text);

}  // namespace vesmar::test
