// What the desktop program's tests share: a settings file and pipeline
// folder of the test's own, an odbc.ini of its own named by ODBCINI, and the
// run of a pipeline file with the built program.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "support/TestSupport.h"

namespace vesmar::test {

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

// Runs `act` on the next modal window that opens (polled by a timer while
// the caller's code runs its own event loop), once.
void WhenModal(std::function<void(QWidget* modal)> act);

// Answers the next message box with `button` and returns its text through
// `text` when given.
void AnswerBox(int button, QString* text = nullptr);

}  // namespace vesmar::test
