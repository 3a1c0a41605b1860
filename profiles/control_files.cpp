#include "control_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>

#include "component_stream.h"
#include "platform/ascii.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"

namespace lexmora {
namespace {

using Type = PropertyValue::Type;
using Value = PropertyValue;

Error ValueError() { return Error("Ungültiger Eigenschaftswert", "invalid property value"); }
Error ReadError() { return Error("Stream-Lesefehler", "stream read error"); }
Error UnknownProperty(const std::string& name) {
  return Error("Eigenschaft " + name + " existiert nicht", "property " + name + " does not exist");
}

const Value& Expect(const Value& value, Type type) {
  if (value.type != type) throw ValueError();
  return value;
}
int IntegerOf(const Value& v) { return Expect(v, Type::kInteger).integer; }
bool BooleanOf(const Value& v) { return Expect(v, Type::kBoolean).boolean; }
const std::string& TextOf(const Value& v) { return Expect(v, Type::kText).text; }
const std::string& IdentOf(const Value& v, std::initializer_list<const char*> allowed = {}) {
  const std::string& ident = Expect(v, Type::kIdent).text;
  if (allowed.size() > 0 && std::ranges::none_of(allowed, [&](const char* a) { return ident == a; })) {
    throw ValueError();
  }
  return ident;
}

// Property handlers of one control: each checks the value's type and applies it.
template <typename Control>
using Handlers = std::map<std::string, std::function<void(const Value&, Control&)>>;

template <typename Control>
Handlers<Control> GeometryHandlers() {
  return {
      {"Left", [](const Value& v, Control& c) { c.geometry.left = IntegerOf(v); }},
      {"Top", [](const Value& v, Control& c) { c.geometry.top = IntegerOf(v); }},
      {"Width", [](const Value& v, Control& c) { c.geometry.width = IntegerOf(v); }},
      {"Height", [](const Value& v, Control& c) { c.geometry.height = IntegerOf(v); }},
      {"TabOrder", [](const Value& v, Control&) { IntegerOf(v); }},
      {"Visible", [](const Value& v, Control&) { BooleanOf(v); }},
  };
}

// A file may not give its control the name of another component of the window.
void CheckName(const std::string& name, const std::string& ownName) {
  for (const std::string& other : WindowComponentNames()) {
    if (other != ownName && AsciiLower(other) == AsciiLower(name)) {
      throw Error("Komponente mit der Bezeichnung " + name + " existiert bereits",
                  "a component named " + name + " already exists");
    }
  }
}

// Each property is applied to a copy as soon as it is read; the control takes the copy
// only when the whole file has read without error.
template <typename Control>
void Apply(std::string_view bytes, Control& control, const Handlers<Control>& handlers) {
  class Applier : public ComponentVisitor {
   public:
    Applier(const Control& control, const Handlers<Control>& handlers)
        : changed(control), handlers_(handlers) {}
    void Begin(const std::string&, const std::string& name) override {
      CheckName(name, Control().name);
      changed.name = name;
    }
    void Property(const std::string& name, const Value& value) override {
      const auto handler = handlers_.find(name);
      if (handler == handlers_.end()) throw UnknownProperty(name);
      handler->second(value, changed);
    }
    Control changed;

   private:
    const Handlers<Control>& handlers_;
  };
  Applier applier(control, handlers);
  ReadComponentResource(bytes, applier);
  control = std::move(applier.changed);
}

void ApplyColumns(const Value& value, ListViewControl& list) {
  const std::vector<PropertyList>& items = Expect(value, Type::kCollection).items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const auto& [name, item] : items[i]) {
      if (name == "Width") {
        const int width = IntegerOf(item);
        if (i == 0) list.firstColumnWidth = width;
      } else if (name == "Caption") {
        TextOf(item);
      } else if (name == "AutoSize") {
        BooleanOf(item);
      } else {
        throw UnknownProperty(name);
      }
    }
  }
}

const Handlers<EditControl>& EditHandlers() {
  static const Handlers<EditControl> handlers = [] {
    Handlers<EditControl> h = GeometryHandlers<EditControl>();
    h["AutoSize"] = [](const Value& v, EditControl&) { BooleanOf(v); };
    h["ReadOnly"] = [](const Value& v, EditControl&) { BooleanOf(v); };
    h["Enabled"] = [](const Value& v, EditControl&) { BooleanOf(v); };
    h["Text"] = [](const Value& v, EditControl& c) { c.text = TextOf(v); };
    return h;
  }();
  return handlers;
}

const Handlers<ListViewControl>& ListViewHandlers() {
  static const Handlers<ListViewControl> handlers = [] {
    Handlers<ListViewControl> h = GeometryHandlers<ListViewControl>();
    for (const char* flag : {"Checkboxes", "FullDrag", "GridLines", "ReadOnly", "RowSelect"}) {
      h[flag] = [](const Value& v, ListViewControl&) { BooleanOf(v); };
    }
    h["Enabled"] = [](const Value& v, ListViewControl& c) { c.enabled = BooleanOf(v); };
    h["Columns"] = ApplyColumns;
    h["Items.ItemData"] = [](const Value& v, ListViewControl& c) {
      c.rows = DecodeItemData(Expect(v, Type::kBinary).text);
    };
    h["PopupMenu"] = [](const Value& v, ListViewControl&) { IdentOf(v); };
    h["SortType"] = [](const Value& v, ListViewControl&) {
      IdentOf(v, {"stNone", "stData", "stText", "stBoth"});
    };
    h["ViewStyle"] = [](const Value& v, ListViewControl&) {
      IdentOf(v, {"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
    };
    return h;
  }();
  return handlers;
}

// Little-endian pieces of the item payload.
void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}
void PutUnits(std::string& out, const std::u16string& units) {
  for (char16_t unit : units) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
}
std::u16string CutTo255(std::u16string units) {
  if (units.size() > 255) units.resize(255);
  return units;
}

class PayloadReader {
 public:
  explicit PayloadReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Left() const { return bytes_.size() - at_; }
  std::string_view Take(std::size_t n) {
    if (n > Left()) throw ReadError();
    at_ += n;
    return bytes_.substr(at_ - n, n);
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::int32_t I32() {
    const std::string_view b = Take(4);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[i]);
    return static_cast<std::int32_t>(v);
  }
  std::string Units(std::size_t count) {
    const std::string_view b = Take(2 * count);
    std::u16string units;
    for (std::size_t i = 0; i < count; ++i) {
      units += static_cast<char16_t>(static_cast<unsigned char>(b[2 * i]) |
                                     (static_cast<unsigned char>(b[2 * i + 1]) << 8));
    }
    return AnsiFromUtf16(units);
  }
  // A count that cannot be negative and must fit, at minSize bytes each, in what is left.
  std::size_t Count(std::size_t minSize) {
    const std::int32_t count = I32();
    if (count < 0 || static_cast<std::size_t>(count) > Left() / minSize) throw ValueError();
    return static_cast<std::size_t>(count);
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The format's messages say what is wrong, not where: a load names its file first.
template <typename Action>
void WithFileNamed(const std::filesystem::path& file, Action action) {
  try {
    action();
  } catch (const Error& e) {
    throw Error("Datei " + Utf8Path(file) + " kann nicht geladen werden. " + e.what(),
                "cannot load " + Utf8Path(file) + ": " + e.English());
  }
}

Error TooLargeError(const std::filesystem::path& file) {
  const std::string megabytes = std::to_string(kMaxControlFileSize / (1024 * 1024));
  return Error("Datei " + Utf8Path(file) + " kann nicht geladen werden. Sie ist größer als " + megabytes +
                   " MB, also weder Einstellungen noch ein Profil",
               "cannot load " + Utf8Path(file) + ": it is larger than " + megabytes +
                   " MB, so it is neither settings nor a profile");
}

// The file's bytes, at most kMaxControlFileSize of them. A regular file that is larger is
// refused before it is read; a device or a pipe, whose size is not known beforehand, is
// read up to one byte past the limit and then refused, so /dev/zero ends too.
std::string ReadControlFile(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);  // fails for all but regular files
  if (!ec && size > kMaxControlFileSize) throw TooLargeError(file);
  const FileHandle handle = OpenForReading(file);
  std::string bytes;
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 14];
  while (bytes.size() <= kMaxControlFileSize) {
    const std::size_t wanted = std::min(sizeof buffer, kMaxControlFileSize + 1 - bytes.size());
    const std::size_t got = std::fread(buffer, 1, wanted, handle.get());
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  if (std::ferror(handle.get())) throw CannotOpenError(file, errno);
  if (bytes.size() > kMaxControlFileSize) throw TooLargeError(file);
  return bytes;
}

constexpr std::uint8_t kItemDataVersion = 5;
constexpr std::size_t kRowMinSize = 25;    // six fields and a caption length
constexpr std::size_t kSubItemMinSize = 5;  // a length and an object value

}  // namespace

const std::vector<std::string>& WindowComponentNames() {
  static const std::vector<std::string> names = {
      "PageControl1", "TabSheet1", "TabSheet5", "TabSheet7", "TabSheet4", "TabSheet6",
      "TabSheet3", "Panel3", "Label1", "Label9", "Label2", "DriveComboBox1",
      "DirectoryListBox1", "filelist", "Memo1", "Label8", "Label16", "Button4", "Button5",
      "CheckBox1", "Button3", "Memo3", "Memo4", "Memo7", "Label15", "ComboBox7",
      "RadioButton1", "RadioButton2", "ListView1", "GroupBox3", "GroupBox4", "CheckBox2",
      "CheckBox4", "CheckBox5", "CheckBox3", "Button24", "Button6", "Button1", "ProgressBar1",
      "Label17", "Memo10", "Memo2", "Label18", "Edit5", "Label19", "ComboBox1", "Button12",
      "Button20", "Label21", "ComboBox3", "Button21", "Button22", "Button23", "GroupBox2",
      "Label11", "Edit1", "Button7", "Button10", "Memo9", "Button16", "Button17", "RichEdit1",
      "Panel6", "Memo6", "Memo5", "od", "sdat", "odat", "PopupMenu2", "Allitemschecked1",
      "Allitemsunchecked1"};
  return names;
}

std::string EncodeItemData(const std::vector<TagRow>& rows) {
  std::string rowBytes;
  std::uint32_t size = 0;
  for (const TagRow& row : rows) {
    const std::u16string caption = CutTo255(Utf16FromAnsi(row.tag));
    const std::u16string target = CutTo255(Utf16FromAnsi(row.target));
    PutU32(rowBytes, 0);                      // image index
    PutU32(rowBytes, row.checked ? 1 : 0);    // state index: the check mark shown
    PutU32(rowBytes, 0xFFFFFFFF);             // overlay index
    PutU32(rowBytes, 1);                      // one sub-item: the target word
    PutU32(rowBytes, 0xFFFFFFFF);             // group id
    PutU32(rowBytes, 0);                      // data
    rowBytes += static_cast<char>(caption.size());
    PutUnits(rowBytes, caption);
    rowBytes += static_cast<char>(target.size());
    PutUnits(rowBytes, target);
    PutU32(rowBytes, 0);  // object value
    size += 26 + 2 * caption.size() + 2 * target.size() + 7;
  }
  std::string payload(1, static_cast<char>(kItemDataVersion));
  PutU32(payload, size);
  PutU32(payload, static_cast<std::uint32_t>(rows.size()));
  payload += rowBytes;
  for (std::size_t i = 0; i < rows.size(); ++i) payload += "\xFF\xFF";  // sub-item image -1
  return payload;
}

std::vector<TagRow> DecodeItemData(std::string_view payload) {
  PayloadReader reader(payload);
  if (reader.Byte() != kItemDataVersion) throw ValueError();  // other layouts are not known
  reader.I32();  // size, not used
  const std::size_t count = reader.Count(kRowMinSize);
  std::vector<TagRow> rows;
  std::vector<std::size_t> subItemCounts;
  for (std::size_t i = 0; i < count; ++i) {
    reader.I32();  // image index
    const std::int32_t state = reader.I32();
    reader.I32();  // overlay index
    const std::size_t subItems = reader.Count(kSubItemMinSize);
    reader.I32();  // group id
    reader.I32();  // data
    TagRow row{reader.Units(reader.Byte()), "", state == 1};
    for (std::size_t s = 0; s < subItems; ++s) {
      std::string text = reader.Units(reader.Byte());
      reader.I32();  // object value
      if (s == 0) row.target = std::move(text);
    }
    subItemCounts.push_back(subItems);
    rows.push_back(std::move(row));
  }
  for (std::size_t subItems : subItemCounts) reader.Take(2 * subItems);  // image indexes
  return rows;
}

std::string SettingsBytes(const EditControl& edit) {
  PropertyList properties = {
      {"Left", Value::Integer(edit.geometry.left)},
      {"Top", Value::Integer(edit.geometry.top)},
      {"Width", Value::Integer(edit.geometry.width)},
      {"Height", Value::Integer(edit.geometry.height)},
      {"AutoSize", Value::Boolean(false)},
      {"ReadOnly", Value::Boolean(true)},
      {"TabOrder", Value::Integer(0)},
  };
  if (!edit.text.empty()) properties.emplace_back("Text", Value::Text(edit.text));
  return WriteComponentResource({"TEdit", edit.name, std::move(properties)});
}

std::string ProfileBytes(const ListViewControl& list) {
  const PropertyList firstColumn = {{"Caption", Value::Text("part of speech")},
                                    {"Width", Value::Integer(list.firstColumnWidth)}};
  const PropertyList secondColumn = {{"AutoSize", Value::Boolean(true)},
                                     {"Caption", Value::Text("transfer to")}};
  PropertyList properties = {
      {"Left", Value::Integer(list.geometry.left)},
      {"Top", Value::Integer(list.geometry.top)},
      {"Width", Value::Integer(list.geometry.width)},
      {"Height", Value::Integer(list.geometry.height)},
      {"Checkboxes", Value::Boolean(true)},
      {"Columns", Value::Collection({firstColumn, secondColumn})},
  };
  if (!list.enabled) properties.emplace_back("Enabled", Value::Boolean(false));
  properties.emplace_back("FullDrag", Value::Boolean(true));
  properties.emplace_back("GridLines", Value::Boolean(true));
  if (!list.rows.empty()) properties.emplace_back("Items.ItemData", Value::Binary(EncodeItemData(list.rows)));
  properties.emplace_back("ReadOnly", Value::Boolean(true));
  properties.emplace_back("RowSelect", Value::Boolean(true));
  properties.emplace_back("PopupMenu", Value::Ident("Form1.PopupMenu2"));
  properties.emplace_back("SortType", Value::Ident("stText"));
  properties.emplace_back("TabOrder", Value::Integer(2));
  properties.emplace_back("ViewStyle", Value::Ident("vsReport"));
  return WriteComponentResource({"TListView", list.name, std::move(properties)});
}

void ApplySettingsBytes(std::string_view bytes, EditControl& edit) { Apply(bytes, edit, EditHandlers()); }
void ApplyProfileBytes(std::string_view bytes, ListViewControl& list) {
  Apply(bytes, list, ListViewHandlers());
}

void SaveComponentToFile(const EditControl& edit, const std::filesystem::path& file) {
  // Users keep their settings where they like and link them here: that link is followed.
  WriteFileAtomically(file, SettingsBytes(edit), LinkRule::kFollowedToARegularFile);
}
void SaveComponentToFile(const ListViewControl& list, const std::filesystem::path& file) {
  WriteFileAtomically(file, ProfileBytes(list));
}
void LoadComponentFromFile(EditControl& edit, const std::filesystem::path& file) {
  const std::string bytes = ReadControlFile(file);
  WithFileNamed(file, [&] { ApplySettingsBytes(bytes, edit); });
}
void LoadComponentFromFile(ListViewControl& list, const std::filesystem::path& file) {
  const std::string bytes = ReadControlFile(file);
  WithFileNamed(file, [&] { ApplyProfileBytes(bytes, list); });
}

}  // namespace lexmora
