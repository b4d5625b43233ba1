// What the pipeline card edits, without its widgets: the entry of the
// registered list (index, type, file, name), the content of the pipeline file
// (parameters, the two connection rows, the jobs) and which of the two groups
// changed. Save writes only the group that changed: the content to
// DirPpl + file, the entry to the settings store.
#pragma once

#include <string>
#include <vector>

#include "engine/runtime/Settings.h"
#include "engine/pipeline/PipelineInfo.h"
#include "ui/ConnectFields.h"

namespace vesmar {

class CCardModel {
public:
    // What a failed Save or Load reports: the error code of its message and
    // the message text itself.
    struct Failure {
        unsigned Code = 0;
        std::string Text;
    };

    // The entry of the registered list.
    int EntryIndex = -1;
    int Type = 0;
    std::string File;
    std::string Name;

    // The content of the file.
    std::string Parameters;
    ConnectFields Source;
    ConnectFields Dest;
    std::vector<_VSM_INFO> Jobs;

    bool IsNew = false;
    bool EntryChanged = false;
    bool ContentChanged = false;

    // DirPpl + File.
    std::string Path() const;

    // Empties the content, then reads DirPpl + File; each connection row
    // gets the keys its string holds (a key it lacks leaves its field empty). On failure (code 21
    // with the path) the content stays empty.
    bool Load(Failure& failure);

    // A new pipeline: entry and content empty, type 0, both flags set.
    void MakeNew();

    // Writes what changed: nothing when neither flag is set (true). Code 10
    // for an empty file name, 9 for an empty name, 23 when the file cannot be
    // written (flags and store untouched); the entry goes to the store only
    // after the file was written. On success both flags are clear and the
    // card is no longer new.
    bool Save(Failure& failure);

    // The connection strings as they will be written: a row whose fields are
    // those it was loaded with gives the loaded string itself.
    std::string SourceConnect() const;
    std::string DestConnect() const;

    // The registry entry record of the card.
    _PPL Entry() const;

    // The pipeline record the card would write.
    _PPL_INFO Pipeline() const;

private:
    // Parameters, jobs and data source names emptied; users and passwords stay.
    void EmptyContent();

    std::string m_loadedSource;
    std::string m_loadedDest;
};

// True when two rows hold the same texts and keys.
bool SameFields(const ConnectFields& a, const ConnectFields& b);

}  // namespace vesmar
