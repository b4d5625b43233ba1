// CVsmStartDlg: the run start dialog of an interactive run. The user edits
// the value of every pipeline parameter (the input follows the parameter's
// type) and ticks the prepared jobs that are to run. The parameter and job
// records are the run driver's, borrowed for the dialog's lifetime; nothing
// is written into them unless the dialog closes with OK and every value that
// must be present is.
#pragma once

#include <QDialog>
#include <QString>
#include <ctime>
#include <vector>

#include "engine/db/FieldInfo.h"
#include "engine/pipeline/PipelineInfo.h"

class QListWidget;

namespace vesmar {

class CEditGrid;

// Whether `text` is a valid value for a parameter of that type code: numeric
// and integer texts are empty or begin with one of "-1234567890."; date, time
// and timestamp texts must read as one; other types take any text.
bool StartValueValid(int sqlType, const QString& text);

// The value a parameter opens with: numeric and integer values lose their
// blanks and ","; a value that is not valid for the type is dropped; an empty
// value becomes the type's default at `now` ("0", today, the time now...).
QString StartValueOnOpening(int sqlType, const std::string& value, std::time_t now);

class CVsmStartDlg : public QDialog {
    Q_OBJECT
public:
    CVsmStartDlg(const std::string& title, std::vector<_VSM_INFO>& jobs,
                 std::vector<_FLD_INFO>& parameters, QWidget* parent = nullptr);

    void accept() override;

private:
    void SetAllTicks(bool ticked);
    bool CheckValue(int row, const QString& text);
    void ChooseInput(int row);

    std::vector<_VSM_INFO>& m_jobs;
    std::vector<_FLD_INFO>& m_parameters;
    CEditGrid* m_grid;
    QListWidget* m_list;
};

// Shows the dialog modally; true on OK (the records then hold the values and
// choices), false on Cancel.
bool ShowRunStartDialog(QWidget* parent, const std::string& title, std::vector<_VSM_INFO>& jobs,
                        std::vector<_FLD_INFO>& parameters);

}  // namespace vesmar
