// Reader and writer of pipeline files (*.ppl): the PARAMETERS and CONNECT
// blocks and one VESMAR block per job. The caller owns the _PPL_INFO; files
// are Windows-1251 with CR LF line ends (UTF-8 with a byte-order mark when a
// text does not fit Windows-1251). Passwords are protected only in the file.
#pragma once

#include <string>
#include <string_view>

#include "engine/pipeline/PipelineInfo.h"

namespace vesmar {

// Reads the file into `pipeline` (which it replaces). Job blocks that fail
// ParseJob are dropped after a warning box; the others are kept. A file
// that holds no pipeline (FileProblem) and a job whose table name cannot be
// read whole (UnreadableName) are noted for the caller to refuse. Returns
// false, leaving `pipeline` untouched, only when the file cannot be read.
bool ReadPipeline(const std::string& path, _PPL_INFO& pipeline);

// Fills `job` from the content of one VESMAR block. Fails with error code 105
// for "<Name>", "<Source>" or "<Destination>" when that element is absent.
// Elements absent otherwise leave `job` as it was.
bool ParseJob(std::string_view content, _VSM_INFO& job, std::string& error);

// Writes the whole pipeline, `name` on its header line, creating or
// truncating the file. Fails, without touching the file, when a password
// cannot be protected; fails when the file cannot be written.
bool WritePipeline(const std::string& path, const std::string& name, const _PPL_INFO& pipeline);

// The same, with the reason of a failure in `error` (the caller adds its
// context, code 23 with the path).
bool WritePipeline(const std::string& path, const std::string& name, const _PPL_INFO& pipeline,
                   std::string& error);

// The text WritePipeline writes, as UTF-8 and before encoding: the grammar
// with CR LF line ends and protected passwords.
bool BuildPipelineText(const std::string& name, const _PPL_INFO& pipeline, std::string& text,
                       std::string& error);

}  // namespace vesmar
