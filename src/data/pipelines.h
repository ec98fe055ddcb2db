#pragma once

// Saved chains under the key `pipelines`, oldest first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "tools/tool.h"

namespace quorvix::data {

inline constexpr std::string_view kPipelinesKey = "pipelines";

struct Pipeline {
  std::string id;
  std::string name;
  std::vector<std::string> toolIds;
  std::int64_t createdAt = 0;  // ms since the Unix epoch

  friend bool operator==(const Pipeline&, const Pipeline&) = default;
};

// Appends a pipeline with a new id and the current time; names need not be
// unique.
void savePipeline(DataFile& file, const tools::ToolEnv& env, std::string name,
                  std::vector<std::string> toolIds, DataDone done = {});

// Records that are not pipelines are skipped.
std::vector<Pipeline> listPipelines(const DataFile& file);

}  // namespace quorvix::data
