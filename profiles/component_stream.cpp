#include "component_stream.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/code_page.h"
#include "platform/error.h"

namespace lexmora {
namespace {

enum ValueType : std::uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaLString = 12,
  vaCollection = 14,
  vaWString = 18,
  vaUTF8String = 20,
};

constexpr std::uint16_t kResourceType = 10;
constexpr std::uint16_t kResourceFlags = 0x1030;
constexpr std::size_t kMaxResourceName = 64;
constexpr int kMaxNesting = 8;

class Writer {
 public:
  std::string bytes;

  void Byte(std::uint8_t b) { bytes += static_cast<char>(b); }
  void U16(std::uint16_t v) { Byte(v & 0xFF), Byte(v >> 8); }
  void U32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) Byte((v >> shift) & 0xFF);
  }
  void ShortString(std::string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    Byte(static_cast<std::uint8_t>(length));
    bytes.append(text.substr(0, length));
  }

  void Properties(const PropertyList& properties) {
    for (const auto& [name, value] : properties) {
      ShortString(name);
      Value(value);
    }
    Byte(vaNull);
  }

  void Value(const PropertyValue& value) {
    switch (value.type) {
      case PropertyValue::Type::kInteger: Integer(value.integer); break;
      case PropertyValue::Type::kBoolean: Byte(value.boolean ? vaTrue : vaFalse); break;
      case PropertyValue::Type::kText: Text(value.text); break;
      case PropertyValue::Type::kIdent:
        Byte(vaIdent);
        ShortString(value.text);
        break;
      case PropertyValue::Type::kBinary:
        Byte(vaBinary);
        U32(static_cast<std::uint32_t>(value.text.size()));
        bytes += value.text;
        break;
      case PropertyValue::Type::kCollection:
        Byte(vaCollection);
        for (const PropertyList& item : value.items) {
          Byte(vaList);
          Properties(item);
        }
        Byte(vaNull);
        break;
    }
  }

  void Integer(std::int32_t v) {
    if (v >= -128 && v <= 127) {
      Byte(vaInt8);
      Byte(static_cast<std::uint8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      Byte(vaInt16);
      U16(static_cast<std::uint16_t>(v));
    } else {
      Byte(vaInt32);
      U32(static_cast<std::uint32_t>(v));
    }
  }

  // The first rule that applies: wide when UTF-8 takes at least two bytes a UTF-16 unit,
  // UTF-8 when any byte is above 0x7F, short when it fits 255 bytes, else long.
  void Text(const std::string& utf8) {
    const std::u16string utf16 = Utf16FromUtf8(utf8);
    const bool high = std::ranges::any_of(utf8, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (utf8.size() >= 2 * utf16.size()) {
      Byte(vaWString);
      U32(static_cast<std::uint32_t>(utf16.size()));
      for (char16_t unit : utf16) U16(unit);
    } else if (high) {
      Byte(vaUTF8String);
      U32(static_cast<std::uint32_t>(utf8.size()));
      bytes += utf8;
    } else if (utf8.size() <= 255) {
      Byte(vaString);
      ShortString(utf8);
    } else {
      Byte(vaLString);
      U32(static_cast<std::uint32_t>(utf8.size()));
      bytes += utf8;
    }
  }
};

Error StreamFormatError() { return Error("Ungültiges Stream-Format", "invalid stream format"); }
Error ReadError() { return Error("Stream-Lesefehler", "stream read error"); }
Error ValueError() { return Error("Ungültiger Eigenschaftswert", "invalid property value"); }

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Left() const { return bytes_.size() - at_; }
  bool AtEnd() const { return Left() == 0; }

  std::string_view Take(std::size_t count) {
    if (count > Left()) throw ReadError();
    const std::string_view taken = bytes_.substr(at_, count);
    at_ += count;
    return taken;
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::uint16_t U16() {
    const std::uint16_t lo = Byte();
    return static_cast<std::uint16_t>(lo | (Byte() << 8));
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8) v |= std::uint32_t{Byte()} << shift;
    return v;
  }
  // A 4-byte length that must fit in what is left, unitSize bytes a unit.
  std::size_t Length(std::size_t unitSize) {
    const auto length = static_cast<std::int32_t>(U32());
    if (length < 0 || static_cast<std::size_t>(length) > Left() / unitSize) throw ReadError();
    return static_cast<std::size_t>(length);
  }
  std::string ShortString() { return std::string(Take(Byte())); }

  PropertyList Properties(int depth) {
    PropertyList properties;
    for (std::uint8_t length = Byte(); length != 0; length = Byte()) {
      std::string name(Take(length));
      properties.emplace_back(std::move(name), Value(depth));
    }
    return properties;
  }

  PropertyValue Value(int depth) {
    switch (Byte()) {
      case vaInt8: return PropertyValue::Integer(static_cast<std::int8_t>(Byte()));
      case vaInt16: return PropertyValue::Integer(static_cast<std::int16_t>(U16()));
      case vaInt32: return PropertyValue::Integer(static_cast<std::int32_t>(U32()));
      case vaFalse: return PropertyValue::Boolean(false);
      case vaTrue: return PropertyValue::Boolean(true);
      case vaString: return PropertyValue::Text(Utf8FromAnsi(ShortString()));
      case vaLString: return PropertyValue::Text(Utf8FromAnsi(Take(Length(1))));
      case vaUTF8String: return PropertyValue::Text(std::string(Take(Length(1))));
      case vaWString: {
        const std::size_t count = Length(2);
        std::u16string units;
        units.reserve(count);
        for (std::size_t i = 0; i < count; ++i) units += static_cast<char16_t>(U16());
        return PropertyValue::Text(Utf8FromUtf16(units));
      }
      case vaIdent: return PropertyValue::Ident(ShortString());
      case vaBinary: return PropertyValue::Binary(std::string(Take(Length(1))));
      case vaCollection: {
        if (depth >= kMaxNesting) throw ValueError();
        std::vector<PropertyList> items;
        for (std::uint8_t marker = Byte(); marker != vaNull; marker = Byte()) {
          if (marker != vaList) throw ValueError();
          items.push_back(Properties(depth + 1));
        }
        return PropertyValue::Collection(std::move(items));
      }
      default: throw ValueError();
    }
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

std::string ResourceName(const std::string& name) { return AsciiUpper(name.substr(0, kMaxResourceName)); }

}  // namespace

std::string WriteComponentResource(const Component& component) {
  Writer stream;
  stream.bytes = "TPF0";
  stream.ShortString(component.className);
  stream.ShortString(component.name);
  stream.Properties(component.properties);
  stream.Byte(vaNull);  // no children

  Writer file;
  file.Byte(0xFF);
  file.U16(kResourceType);
  file.bytes += ResourceName(component.name);
  file.Byte(0);
  file.U16(kResourceFlags);
  file.U32(static_cast<std::uint32_t>(stream.bytes.size()));
  return file.bytes + stream.bytes;
}

void ReadComponentResource(std::string_view bytes, ComponentVisitor& visitor) {
  Reader reader(bytes);
  if (reader.Left() < 3 || reader.Byte() != 0xFF || reader.U16() != kResourceType) {
    throw StreamFormatError();
  }
  while (reader.Byte() != 0) {
  }
  reader.Take(2 + 4);  // flags and data size, not checked
  if (reader.Left() < 4 || reader.Take(4) != "TPF0") throw StreamFormatError();
  const std::string className = reader.ShortString();
  visitor.Begin(className, reader.ShortString());
  for (std::uint8_t length = reader.Byte(); length != 0; length = reader.Byte()) {
    const std::string name(reader.Take(length));
    visitor.Property(name, reader.Value(0));
  }
  if (reader.Byte() != 0) throw StreamFormatError();  // a child component: not ours
}

}  // namespace lexmora
