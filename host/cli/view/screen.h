// The terminal side of the viewer: draws the pager's lines with ncurses and
// turns keys and mouse wheel events into the pager's moves.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pager.h"
#include "record_store.h"

namespace zuved::cli::view {

struct ScreenSetup {
  std::string fileName;  // shown in the status line
  std::string database;  // as named, in the message of a read that fell short
  std::string codePage;  // shown in the status line
  std::vector<zuved::Column> columns;
  std::vector<std::string> names;  // column names in UTF-8
};

class Screen {
 public:
  Screen(RecordStore& store, ScreenSetup setup);
  // Runs until the user quits; the terminal is left as it was found.
  // Returns false when the terminal could not be set up (`error` says why).
  bool run(std::string& error);

 private:
  void draw();
  void drawStatus();
  std::string recordLine(uint64_t line);
  std::string headerLine(std::vector<int>& markStart, std::vector<int>& markWidth);
  // Reads a line typed after `prompt`; false when cancelled.
  bool prompt(const std::string& lead, std::string& text);
  void search(bool forward);
  // A read that may take long: counts are shown as it goes; any key stops it.
  ReadProgress progress(const char* what);
  bool handleKey(int key, bool isKeyCode);

  // The count typed before a command; taking it clears it.
  struct Count {
    bool given = false;
    uint64_t value = 0;
    int64_t times = 1;  // for a move: the count, at least 1
  };
  Count takeCount();
  // These return false when a long read was stopped before it was done.
  bool handleKeyCode(int key, const Count& count);
  bool handleCharacter(int key, const Count& count);
  bool wheel();
  // Goes to the record numbered from 1 (0 is taken as 1).
  bool goToRecord(uint64_t number);
  // The ':' command: a record number typed at the prompt.
  bool goToTypedRecord();
  // The '/' and '?' commands: a text typed at the prompt, searched for.
  void searchTyped(bool forward);

  RecordStore& store_;
  ScreenSetup setup_;
  std::vector<size_t> widths_;
  Pager pager_;
  std::string message_;
  std::string count_;  // digits typed before a command
  std::string lastSearch_;
  bool lastForward_ = true;
  bool quit_ = false;
};

}  // namespace zuved::cli::view
