#include "data/pipelines.h"

#include <optional>

#include "data/json_fields.h"
#include "data/record_id.h"

namespace quorvix::data {

namespace {

json::JsonValue pipelineToJson(const Pipeline& pipeline) {
  json::JsonArray toolIds(pipeline.toolIds.begin(), pipeline.toolIds.end());
  json::JsonObject object;
  object.set("id", pipeline.id);
  object.set("name", pipeline.name);
  object.set("toolIds", std::move(toolIds));
  object.set("createdAt", integerValue(pipeline.createdAt));
  return object;
}

std::optional<Pipeline> pipelineFromJson(const json::JsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const json::JsonObject& object = value.asObject();
  const std::string* id = stringField(object, "id");
  const std::string* name = stringField(object, "name");
  const json::JsonValue* toolIds = object.find("toolIds");
  const auto createdAt = integerField(object, "createdAt");
  if (!id || !name || !toolIds || !toolIds->isArray() || !createdAt) return std::nullopt;
  Pipeline pipeline{*id, *name, {}, *createdAt};
  for (const json::JsonValue& toolId : toolIds->asArray()) {
    if (!toolId.isString()) return std::nullopt;
    pipeline.toolIds.push_back(toolId.asString());
  }
  return pipeline;
}

}  // namespace

void savePipeline(DataFile& file, const tools::ToolEnv& env, std::string name,
                  std::vector<std::string> toolIds, DataDone done) {
  Pipeline pipeline{newRecordId(env.random), std::move(name), std::move(toolIds),
                    env.clock.nowMs()};
  file.updateKey(
      std::string(kPipelinesKey),
      [pipeline = std::move(pipeline)](json::JsonValue& pipelines) -> DataResult {
        if (pipelines.isNull()) pipelines = json::JsonArray();
        if (!pipelines.isArray())
          return std::unexpected(std::string("the pipelines are not a list"));
        pipelines.asArray().push_back(pipelineToJson(pipeline));
        return {};
      },
      std::move(done));
}

std::vector<Pipeline> listPipelines(const DataFile& file) {
  std::vector<Pipeline> pipelines;
  const KeyValue stored = file.readKey(kPipelinesKey);
  if (!stored || !stored->isArray()) return pipelines;
  for (const json::JsonValue& element : stored->asArray()) {
    if (auto pipeline = pipelineFromJson(element)) pipelines.push_back(std::move(*pipeline));
  }
  return pipelines;
}

}  // namespace quorvix::data
