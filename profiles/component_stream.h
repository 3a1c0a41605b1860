#pragma once
// The component-resource format of settings.dat and the profiles: a resource header and
// a component stream holding one control's properties as names with typed values. All
// integers little-endian.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexmora {

struct PropertyValue;
using PropertyList = std::vector<std::pair<std::string, PropertyValue>>;

// One typed value. Texts are UTF-8; the writer picks the text type by the format's rule.
struct PropertyValue {
  enum class Type { kInteger, kBoolean, kText, kIdent, kBinary, kCollection };
  Type type = Type::kInteger;
  std::int32_t integer = 0;
  bool boolean = false;
  std::string text;                     // text, identifier or binary bytes
  std::vector<PropertyList> items;      // collection items

  static PropertyValue Integer(std::int32_t v) { return {Type::kInteger, v, false, {}, {}}; }
  static PropertyValue Boolean(bool v) { return {Type::kBoolean, 0, v, {}, {}}; }
  static PropertyValue Text(std::string v) { return {Type::kText, 0, false, std::move(v), {}}; }
  static PropertyValue Ident(std::string v) { return {Type::kIdent, 0, false, std::move(v), {}}; }
  static PropertyValue Binary(std::string v) { return {Type::kBinary, 0, false, std::move(v), {}}; }
  static PropertyValue Collection(std::vector<PropertyList> v) {
    return {Type::kCollection, 0, false, {}, std::move(v)};
  }
};

struct Component {
  std::string className;
  std::string name;
  PropertyList properties;
};

// The whole file: header (resource name = the component name in capitals) and stream.
std::string WriteComponentResource(const Component& component);

// What the reader finds, in the file's order: the component's class and name, then each
// property as soon as it is read. Either may throw to end the reading there.
class ComponentVisitor {
 public:
  virtual ~ComponentVisitor() = default;
  virtual void Begin(const std::string& className, const std::string& name) = 0;
  virtual void Property(const std::string& name, const PropertyValue& value) = 0;
};

// Reads a whole file's bytes into the visitor. Throws Error with "Ungültiges
// Stream-Format" (header, signature, or a child component after the properties),
// "Stream-Lesefehler" (the bytes end early) or "Ungültiger Eigenschaftswert" (a value type
// that does not exist), besides what the visitor throws. Every length is checked against
// the bytes left and collections may nest only a few levels, so no input makes it crash
// or hang. Only one property is held at a time: memory stays within a small multiple of
// the file's size (a collection of many empty items, two bytes each, is the worst case).
void ReadComponentResource(std::string_view bytes, ComponentVisitor& visitor);

}  // namespace lexmora
