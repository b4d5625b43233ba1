/*
 * Holds the state of one pipeline card and moves it between memory, the pipeline file and the
 * settings store. Load and Save split each connection string into fields and keep the string
 * itself beside them, so that ConnectOf can later tell an untouched row from an edited one. Save
 * checks the names, then writes the content and the entry as two separate steps, each clearing its
 * own flag once it has succeeded.
 */
#include "ui/CardModel.h"

#include "app/SettingsStore.h"
#include "engine/pipeline/PipelineFile.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// These codes go out in Failure.Code, and CCardPPLView::Save compares 9 and 10 as plain numbers to
// choose the field to focus.
constexpr unsigned kErrorNoName = 9;
constexpr unsigned kErrorNoFile = 10;
constexpr unsigned kErrorReadFile = 21;
constexpr unsigned kErrorWriteFile = 23;

// The string to write for a row: the loaded one while the row is as loaded,
// so that its attributes keep their order and spelling.
std::string ConnectOf(const ConnectFields& fields, const std::string& loaded) {
    // The loaded string is split again for each comparison, so a field that was changed and then
    // typed back gives the loaded string once more.
    if (SameFields(fields, SplitConnectString(loaded)))
        return loaded;
    return BuildConnectString(fields);
}

// A row emptied for a load or a new pipeline: the user and password stay.
void EmptyRow(ConnectFields& row) {
    // Starting from a default row also resets the hidden part and the key flags, not just the
    // visible texts.
    ConnectFields emptied;
    emptied.Uid = row.Uid;
    emptied.Pwd = row.Pwd;
    row = emptied;
}

}  // namespace

bool SameFields(const ConnectFields& a, const ConnectFields& b) {
    // The Has flags count too: rows with equal texts differ when only one of them has the key.
    return a.Dsn == b.Dsn && a.Uid == b.Uid && a.Pwd == b.Pwd && a.Other == b.Other &&
           a.Hidden == b.Hidden && a.HasDsn == b.HasDsn && a.HasUid == b.HasUid &&
           a.HasPwd == b.HasPwd;
}

std::string CCardModel::Path() const {
    // Nothing is put between the two parts, so DirPpl must end with its own separator.
    return AppSettings().DirPpl + File;
}

void CCardModel::EmptyContent() {
    Parameters.clear();
    Jobs.clear();
    EmptyRow(Source);
    EmptyRow(Dest);
    m_loadedSource.clear();
    m_loadedDest.clear();
}

bool CCardModel::Load(Failure& failure) {
    // Emptying comes first, so after a failed read only the user and password are left. The
    // changed flags are not touched here; that is up to the caller.
    EmptyContent();

    _PPL_INFO pipeline;
    if (!ReadPipeline(Path(), pipeline)) {
        failure.Code = kErrorReadFile;
        failure.Text = GetErrorText(kErrorReadFile, Path());
        return false;
    }
    Parameters = pipeline.Parameters;
    // A key the file lacks leaves its field empty: the user and password of
    // the pipeline shown before must not slip into this one's strings.
    Source = SplitConnectString(pipeline.SourceConnect);
    Dest = SplitConnectString(pipeline.DestConnect);
    m_loadedSource = pipeline.SourceConnect;
    m_loadedDest = pipeline.DestConnect;
    Jobs = std::move(pipeline.Jobs);
    return true;
}

void CCardModel::MakeNew() {
    File.clear();
    Name.clear();
    Type = 0;
    EmptyContent();
    EntryIndex = -1;
    IsNew = true;
    EntryChanged = true;
    ContentChanged = true;
}

std::string CCardModel::SourceConnect() const {
    return ConnectOf(Source, m_loadedSource);
}

std::string CCardModel::DestConnect() const {
    return ConnectOf(Dest, m_loadedDest);
}

_PPL CCardModel::Entry() const {
    _PPL entry;
    entry.Index = EntryIndex;
    entry.Type = Type;
    entry.File = File;
    entry.Name = Name;
    return entry;
}

_PPL_INFO CCardModel::Pipeline() const {
    _PPL_INFO pipeline;
    pipeline.Parameters = Parameters;
    pipeline.SourceConnect = SourceConnect();
    pipeline.DestConnect = DestConnect();
    pipeline.Jobs = Jobs;
    return pipeline;
}

bool CCardModel::Save(Failure& failure) {
    if (!EntryChanged && !ContentChanged)
        return true;
    if (File.empty()) {
        failure.Code = kErrorNoFile;
        failure.Text = GetErrorText(kErrorNoFile);
        return false;
    }
    if (Name.empty()) {
        failure.Code = kErrorNoName;
        failure.Text = GetErrorText(kErrorNoName);
        return false;
    }
    if (ContentChanged) {
        const _PPL_INFO pipeline = Pipeline();
        std::string error;
        if (!WritePipeline(Path(), Name, pipeline, error)) {
            failure.Code = kErrorWriteFile;
            failure.Text = GetErrorText(kErrorWriteFile, Path());
            if (!error.empty())
                failure.Text += "\n" + error;
            return false;
        }
        // The strings just written become the loaded ones, and splitting them gives the rows the
        // same fields a fresh Load would.
        m_loadedSource = pipeline.SourceConnect;
        m_loadedDest = pipeline.DestConnect;
        Source = SplitConnectString(m_loadedSource);
        Dest = SplitConnectString(m_loadedDest);
        // Cleared before the entry is stored: if the store then fails, the next Save writes the
        // entry alone and not the file again.
        ContentChanged = false;
    }
    if (EntryChanged) {
        // A local copy, because the index is read back from it after the call.
        _PPL entry = Entry();
        if (!StorePipelineEntry(entry, IsNew || EntryIndex < 0)) {
            failure.Code = kErrorWriteFile;
            failure.Text = GetErrorText(kErrorWriteFile, "");
            return false;
        }
        EntryIndex = entry.Index;
        EntryChanged = false;
    }
    IsNew = false;
    return true;
}

}  // namespace vesmar
