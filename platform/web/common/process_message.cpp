// Encoding of process messages as GVariant tuples.
#include "web/process_message.h"

#include <glib.h>

namespace web {

// An index past the end and a monostate item both read as Null.
ValueType ProcessMessage::GetType(size_t index) const {
  if (index >= args_.size()) return ValueType::Null;
  if (std::holds_alternative<std::string>(args_[index])) return ValueType::String;
  if (std::holds_alternative<int32_t>(args_[index])) return ValueType::Int;
  return ValueType::Null;
}

ProcessMessage::Item& ProcessMessage::At(size_t index) {
  // resize fills the gap with default-constructed items, which are monostate (null). For example,
  // SetInt(3, 7) on an empty message gives size 4, with items 0–2 null.
  if (index >= args_.size()) args_.resize(index + 1);
  return args_[index];
}

void ProcessMessage::SetString(size_t index, std::string value) { At(index) = std::move(value); }
void ProcessMessage::SetInt(size_t index, int32_t value) { At(index) = value; }

// Returns a copy; an item of another type reads as empty, as an index past the end does.
std::string ProcessMessage::GetString(size_t index) const {
  if (index < args_.size())
    if (auto* s = std::get_if<std::string>(&args_[index])) return *s;
  return {};
}

int32_t ProcessMessage::GetInt(size_t index) const {
  if (index < args_.size())
    if (auto* v = std::get_if<int32_t>(&args_[index])) return *v;
  return 0;
}

// Items go into the tuple in index order, so positions survive the trip. The result is the
// builder's floating reference; the caller must sink it or hand it to an API that does.
GVariant* ProcessMessage::ToVariant() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_TUPLE);
  for (const Item& item : args_) {
    if (auto* s = std::get_if<std::string>(&item)) {
      // GVariant strings must be valid UTF-8; invalid bytes would abort the encoder.
      if (g_utf8_validate(s->data(), static_cast<gssize>(s->size()), nullptr) &&
          s->find('\0') == std::string::npos) {
        g_variant_builder_add_value(&builder, g_variant_new_string(s->c_str()));
      } else {
        // The repaired copy is given to the variant with take_string, which then owns and frees
        // it.
        gchar* fixed = g_utf8_make_valid(s->data(), static_cast<gssize>(s->size()));
        g_variant_builder_add_value(&builder, g_variant_new_take_string(fixed));
      }
    } else if (auto* v = std::get_if<int32_t>(&item)) {
      g_variant_builder_add_value(&builder, g_variant_new_int32(*v));
    } else {
      // A null item still takes up its tuple slot, so later indices keep their positions.
      // FromVariant reads it back as null, because it is neither "s" nor "i".
      g_variant_builder_add_value(&builder, g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr));
    }
  }
  return g_variant_builder_end(&builder);
}

// The add lambda writes each value at its own index through the setters, so the message grows to
// match. Any type other than "s" or "i" becomes a null slot.
ProcessMessage ProcessMessage::FromVariant(const std::string& name, GVariant* parameters) {
  ProcessMessage msg(name);
  if (!parameters) return msg;
  auto add = [&msg](size_t index, GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
      msg.SetString(index, g_variant_get_string(value, nullptr));
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) {
      msg.SetInt(index, g_variant_get_int32(value));
    } else {
      msg.At(index) = std::monostate{};
    }
  };
  // Each child of a tuple lands at its own index, 0 to n-1, and an empty tuple gives no arguments.
  // Any other value becomes the single argument 0.
  if (g_variant_is_container(parameters) && g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE)) {
    const gsize n = g_variant_n_children(parameters);
    for (gsize i = 0; i < n; ++i) {
      // get_child_value returns a new reference, so each child is unreferenced once its value has
      // been copied.
      GVariant* child = g_variant_get_child_value(parameters, i);
      add(i, child);
      g_variant_unref(child);
    }
  } else {
    add(0, parameters);
  }
  return msg;
}

}  // namespace web
