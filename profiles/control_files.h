#pragma once
// settings.dat (the tagger path in Edit1) and the profiles (the tag table in ListView1):
// each control's state as its file holds it, written and read in the component format.
//
// Loading is all or nothing: the whole file is read and checked first, and the control
// changes only when the file reads without error. Saving writes a temporary file in
// the same folder and renames it over the old one, so a failed save leaves the old file.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tag_row.h"

namespace lexmora {

struct Geometry {
  int left, top, width, height;
  bool operator==(const Geometry&) const = default;
};

// Edit1 on the Controls page.
struct EditControl {
  std::string name = "Edit1";
  Geometry geometry{16, 48, 313, 25};
  std::string text;  // the tagger path, UTF-8
};

// ListView1 on the options page.
struct ListViewControl {
  std::string name = "ListView1";
  Geometry geometry{16, 78, 361, 161};
  int firstColumnWidth = 100;
  bool enabled = true;       // false while a single update is open
  std::vector<TagRow> rows;  // display order; a load leaves them to be sorted
};

// The names of the window's other components, which a file may not give its control.
const std::vector<std::string>& WindowComponentNames();

std::string SettingsBytes(const EditControl& edit);
std::string ProfileBytes(const ListViewControl& list);

// Apply a file's bytes to the control; throw Error with the format's messages and leave
// the control as it was.
void ApplySettingsBytes(std::string_view bytes, EditControl& edit);
void ApplyProfileBytes(std::string_view bytes, ListViewControl& list);

// No settings file or profile comes near this size; a larger file is none of them.
inline constexpr std::size_t kMaxControlFileSize = 1024 * 1024;

// Saving throws Error "Datei \"%s\" kann nicht erstellt werden. %s". Loading throws Error
// "Datei %s kann nicht geöffnet werden. %s", or "Datei %s kann nicht geladen werden. %s"
// with the format's message, or with the size for a file larger than kMaxControlFileSize,
// which is refused before it is read (a device or pipe as soon as it passes the size).
// Loading holds at most the file's bytes and what they decode to, whatever the file.
void SaveComponentToFile(const EditControl& edit, const std::filesystem::path& file);
void SaveComponentToFile(const ListViewControl& list, const std::filesystem::path& file);
void LoadComponentFromFile(EditControl& edit, const std::filesystem::path& file);
void LoadComponentFromFile(ListViewControl& list, const std::filesystem::path& file);

// The rows as the "Items.ItemData" payload (version 5) and back.
std::string EncodeItemData(const std::vector<TagRow>& rows);
std::vector<TagRow> DecodeItemData(std::string_view payload);

}  // namespace lexmora
