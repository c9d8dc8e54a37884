// A message between the main process and a web process: a name and indexed
// arguments, each a string or a 32-bit integer. Carried as a WebKit user message
// whose parameters are a GVariant tuple of "s" and "i" items.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

typedef struct _GVariant GVariant;

namespace web {

enum class ValueType { Null, String, Int };

// A plain value; copy it freely between threads.
class ProcessMessage {
 public:
  ProcessMessage() = default;
  explicit ProcessMessage(std::string name) : name_(std::move(name)) {}

  const std::string& GetName() const { return name_; }
  size_t GetSize() const { return args_.size(); }
  ValueType GetType(size_t index) const;

  // Setting an index past the end grows the list with null items.
  void SetString(size_t index, std::string value);
  void SetInt(size_t index, int32_t value);
  // A missing or differently typed item reads as "" or 0.
  std::string GetString(size_t index) const;
  int32_t GetInt(size_t index) const;

  // A floating tuple of the arguments; null items travel as "mv" (maybe nothing).
  GVariant* ToVariant() const;
  // Any tuple or single value; items of other types read as null.
  static ProcessMessage FromVariant(const std::string& name, GVariant* parameters);

 private:
  using Item = std::variant<std::monostate, std::string, int32_t>;
  Item& At(size_t index);

  std::string name_;
  std::vector<Item> args_;
};

}  // namespace web
