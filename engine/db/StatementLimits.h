// How large one statement may grow on a data source: the most bound
// parameters its driver takes, and the most conditions a WHERE may join
// with "or". Every statement that grows with a batch (multi-row INSERTs, the
// look-ups of a batch of keys) splits by these, so that any batch size works
// on every data source.
#pragma once

#include <cstddef>

#include "engine/db/ConnectionInfo.h"

namespace vesmar {

// The most parameters one statement may carry on the data source.
std::size_t ParameterLimit(const ConnectionInfo& info);

// The most conditions one WHERE may join with "or", each of them a key's
// condition of a few comparisons.
std::size_t OrConditionLimit(const ConnectionInfo& info);

}  // namespace vesmar
