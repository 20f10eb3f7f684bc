// cell.h - one value of a data record, as the caller writes it.
//
// A row is a list of cells, one per field in field-table order. How a cell
// becomes bytes depends on the field it lands in:
//
//   text / digits / date / time   a string: its bytes, the rest zero-filled
//   number, integer storage       an integer (1, 2, 4 bytes) or a double (8)
//   number, float storage         a double (8 bytes) or a float (4 bytes);
//                                 an integer is converted
//   choice                        a number (0 = empty) or one of the texts
//                                 of the field's choice list
//   any field                     Cell::bytes(...): raw bytes at the field's
//                                 offset, at most dataLen of them
//                                 Cell::empty(): the field's empty pattern
//                                 Cell(): nothing written (bytes stay zero)
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zuved::maker {

class Cell {
 public:
  struct Skip {};
  struct Empty {};
  struct Raw {
    std::vector<uint8_t> bytes;
  };
  using Content = std::variant<Skip, Empty, std::string, int64_t, double, float, Raw>;

  Cell() = default;
  Cell(const char* text) : content_(std::string(text)) {}
  Cell(std::string text) : content_(std::move(text)) {}
  Cell(std::string_view text) : content_(std::string(text)) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Cell(T value)
      : content_(static_cast<int64_t>(value)) {}
  Cell(double value) : content_(value) {}
  Cell(float value) : content_(value) {}

  static Cell empty() { return Cell(Content(Empty{})); }
  static Cell bytes(std::vector<uint8_t> raw) { return Cell(Content(Raw{std::move(raw)})); }

  const Content& content() const { return content_; }

 private:
  explicit Cell(Content content) : content_(std::move(content)) {}
  Content content_;
};

}  // namespace zuved::maker
