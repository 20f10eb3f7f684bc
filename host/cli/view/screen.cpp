// The ncurses screen over the pager: drawing, keys, the mouse wheel, resizes, the read-ahead count.
#include "screen.h"

#include <curses.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cwchar>

#include "cell_text.h"
#include "column_widths.h"

namespace zuved::cli::view {
namespace {

// Draws a frame, waits for a key and turns it into a pager move, a search or an exit, over and
// over until the user quits. The typed count, the last search and the message for the next frame
// are kept in the Screen object, while record text and totals come from the store. Moves that may
// have to count many records carry a progress callback; when a key stops one, the false result
// passes back through the key handlers and becomes a message. The curses session belongs to a
// local object in the run loop, so its destructor restores the terminal on a return or an
// exception.
constexpr const char* kGap = "\xE2\x94\x82";  // "│" between columns
constexpr int kWheelLines = 3;
constexpr int kCtrlB = 2, kCtrlC = 3, kCtrlF = 6, kCtrlL = 12, kEscape = 27;
// A long read repaints its count this often.
constexpr auto kRepaintEvery = std::chrono::milliseconds(100);

// A comma goes in front of a digit when the number of digits left is a multiple of three: 1234567
// gets them at positions 1 and 4 and becomes 1,234,567. Position 0 is left out, or 123456 would
// start with a comma.
std::string withSeparators(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Ends curses mode however the viewer is left.
class Terminal {
 public:
  bool open(std::string& error) {
    // When standard input is a pipe or a file, keys are read from the controlling terminal
    // instead.
    if (!isatty(STDIN_FILENO)) {
      input_ = std::fopen("/dev/tty", "r");
      if (input_ == nullptr) {
        error = "no terminal to read keys from";
        return false;
      }
    }
    // newterm reports failure by returning null, where initscr would end the process, so the
    // caller can still print a reason.
    screen_ = newterm(nullptr, stdout, input_ != nullptr ? input_ : stdin);
    if (screen_ == nullptr) {
      const char* term = std::getenv("TERM");
      error = term == nullptr || *term == '\0'
                  ? std::string("TERM is not set, so the terminal cannot be driven")
                  : "the terminal type \"" + std::string(term) + "\" is not known here";
      return false;
    }
    set_term(screen_);
    raw();  // Ctrl-C arrives as a key, so that quitting restores the screen
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // A lone Escape looks like the start of a function key's sequence; waiting only 25 ms for the
    // rest keeps cancelling quick.
    set_escdelay(25);
    curs_set(0);
    mousemask(BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    mouseinterval(0);
    return true;
  }
  // Also runs after a failed open, hence the null checks. The input file is closed last because
  // the screen reads from it.
  ~Terminal() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (input_ != nullptr) std::fclose(input_);
  }

 private:
  SCREEN* screen_ = nullptr;
  FILE* input_ = nullptr;
};

// Encodes by the current locale, which must be set beforehand; a character it cannot represent is
// dropped and the text stays unchanged.
void appendWide(wint_t ch, std::string& out) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
  if (n != static_cast<size_t>(-1)) out.append(bytes, n);
}

// Pops UTF-8 continuation bytes until the byte that starts the character is gone too: for C3 A9,
// A9 is removed, then C3 ends the loop.
void dropLastCharacter(std::string& text) {
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) break;  // a lead byte or ASCII
  }
}

}  // namespace

// Members are initialized in the order of their declaration: the widths are computed from the
// setup already moved in, and the pager takes the widths, so that order must be kept.
Screen::Screen(RecordStore& store, ScreenSetup setup)
    : store_(store),
      setup_(std::move(setup)),
      widths_(columnWidths(setup_.columns, setup_.names)),
      pager_(store, widths_) {}

ReadProgress Screen::progress(const char* what) {
  // Shared, because a std::function may be copied and the copies must agree on the last repaint.
  // Starting from now means a read shorter than 100 ms paints nothing.
  auto last =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  return [this, what, last](uint64_t counted) {
    const auto now = std::chrono::steady_clock::now();
    if (now - *last >= kRepaintEvery) {
      *last = now;
      const std::string line =
          std::string(what) + "... " + withSeparators(counted) + " records counted (any key stops)";
      attron(A_REVERSE);
      mvaddstr(LINES - 1, 0, fitCell(line, static_cast<size_t>(COLS)).c_str());
      attroff(A_REVERSE);
      refresh();
    }
    // Without a delay getch returns ERR at once when no key waits; blocking reads are restored for
    // the main loop.
    nodelay(stdscr, TRUE);
    const int key = getch();
    nodelay(stdscr, FALSE);
    // A resize does not stop the read; the next draw takes up the new size.
    if (key == ERR || key == KEY_RESIZE) return true;
    // Ctrl-C also makes handleKey end the viewer once the read has returned.
    if (key == kCtrlC || key == 'q') quit_ = key == kCtrlC;
    return false;
  };
}

// The mark positions count screen cells, not bytes: the gap is three bytes but one cell. With
// widths 8 and 5 and the second column current, the mark starts at 9.
std::string Screen::headerLine(std::vector<int>& markStart, std::vector<int>& markWidth) {
  std::string line;
  int at = 0;
  for (size_t c : pager_.visibleColumns()) {
    if (!line.empty()) {
      line += kGap;
      at += 1;
    }
    if (c == pager_.column()) {
      markStart.push_back(at);
      markWidth.push_back(static_cast<int>(widths_[c]));
    }
    line += fitCell(setup_.names[c], widths_[c]);
    at += static_cast<int>(widths_[c]);
  }
  return line;
}

std::string Screen::recordLine(uint64_t line) {
  // Tested first, because the shortfall line has no record behind it and record() accepts only
  // counted numbers.
  if (pager_.isShortfallLine(line))
    return "!! " + store_.shortfallMessage(setup_.database, setup_.names);
  const RecordCells& cells = store_.record(line);
  std::string text;
  bool first = true;
  for (size_t c : pager_.visibleColumns()) {
    if (!first) text += kGap;
    first = false;
    // A record with fewer cells than there are columns is filled up with blanks.
    text += fitCell(c < cells.size() ? cells[c] : std::string(), widths_[c]);
  }
  return text;
}

void Screen::drawStatus() {
  std::string status;
  if (!message_.empty()) {
    status = message_;
  } else {
    const uint64_t cursor = pager_.cursor();
    status = setup_.fileName + "  ";
    if (pager_.lineCount() == 0) {
      status += "no records";
    } else if (pager_.isShortfallLine(cursor)) {
      status += "reading fell short";
    } else {
      // The cursor counts from 0, the display from 1.
      status += "record " + withSeparators(cursor + 1);
    }
    status +=
        " of " + withSeparators(store_.counted()) + (store_.complete() ? "" : " counted so far");
    const size_t c = pager_.column();
    if (c < setup_.names.size() && c < setup_.columns.size())
      status += "  column " + std::to_string(c + 1) + " " + setup_.names[c] + " " +
                zuved::kindName(setup_.columns[c].kind) + " width " +
                std::to_string(setup_.columns[c].width);
    status += "  " + setup_.codePage;
    if (!count_.empty()) status += "  " + count_;
  }
  attron(A_REVERSE);
  mvaddstr(LINES - 1, 0, fitCell(status, static_cast<size_t>(COLS)).c_str());
  attroff(A_REVERSE);
}

void Screen::draw() {
  // Two lines are kept back, the header on top and the status at the bottom: 24 lines leave 22 for
  // records.
  pager_.resize(LINES - 2, COLS);
  // The page below the top is counted before it is drawn: a few records.
  store_.ensure(pager_.top() + static_cast<uint64_t>(pager_.rows()));
  erase();
  const auto width = static_cast<size_t>(COLS);
  std::vector<int> markStart, markWidth;
  const std::string header = headerLine(markStart, markWidth);
  attron(A_BOLD);
  mvaddstr(0, 0, fitCell(header, width).c_str());
  attroff(A_BOLD);
  // mvchgat recolours cells already on the screen, so it must follow the header text. A column
  // that starts beyond the right edge is skipped.
  for (size_t i = 0; i < markStart.size(); ++i)
    if (markStart[i] < COLS) mvchgat(0, markStart[i], markWidth[i], A_BOLD | A_REVERSE, 0, nullptr);
  const uint64_t lines = pager_.lineCount();
  for (int row = 0; row < pager_.rows(); ++row) {
    const uint64_t line = pager_.top() + static_cast<uint64_t>(row);
    if (line >= lines) break;
    const bool damaged = pager_.isShortfallLine(line);
    const attr_t attr =
        (line == pager_.cursor() ? A_REVERSE : A_NORMAL) | (damaged ? A_BOLD : A_NORMAL);
    attron(attr);
    mvaddstr(row + 1, 0, fitCell(recordLine(line), width).c_str());
    attroff(attr);
  }
  drawStatus();
  refresh();
}

// An accepted line may be empty, so callers check the text as well as the result. Backspace on an
// empty line cancels, as Escape and Ctrl-C do.
bool Screen::prompt(const std::string& lead, std::string& text) {
  text.clear();
  curs_set(1);
  while (true) {
    const std::string line = lead + text;
    mvaddstr(LINES - 1, 0, fitCell(line, static_cast<size_t>(COLS)).c_str());
    move(LINES - 1, static_cast<int>(std::min(displayWidth(line), static_cast<size_t>(COLS - 1))));
    refresh();
    wint_t ch = 0;
    const int kind = get_wch(&ch);
    if (kind == ERR) continue;
    // Function keys and characters are told apart by the return kind, since their numbers can
    // coincide.
    if (kind == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        // Repaints the page at the new size; the loop then writes the prompt over the status line
        // again.
        draw();
      } else if (ch == KEY_BACKSPACE) {
        if (text.empty()) break;
        dropLastCharacter(text);
      } else if (ch == KEY_ENTER) {
        curs_set(0);
        return true;
      }
      continue;
    }
    if (ch == '\r' || ch == '\n') {
      curs_set(0);
      return true;
    }
    if (ch == kEscape || ch == kCtrlC) break;
    if (ch == 127 || ch == 8) {
      if (text.empty()) break;
      dropLastCharacter(text);
      continue;
    }
    if (std::iswprint(static_cast<wint_t>(ch))) appendWide(ch, text);
  }
  curs_set(0);
  return false;
}

// Starts from the cursor, so repeating a search moves on to the next match. On failure or
// interruption the cursor stays put and a message says why.
void Screen::search(bool forward) {
  if (lastSearch_.empty()) {
    message_ = "no search yet: /text searches forward, ?text back";
    return;
  }
  bool interrupted = false;
  const auto found =
      store_.find(lastSearch_, pager_.cursor(), forward, progress("searching"), interrupted);
  if (found) {
    pager_.goTo(*found);
  } else if (interrupted) {
    message_ = "search stopped at " + withSeparators(store_.counted()) + " records counted";
  } else {
    message_ = "not found: " + lastSearch_;
  }
}

Screen::Count Screen::takeCount() {
  Count count;
  count.given = !count_.empty();
  count.value = count_.empty() ? 0 : std::stoull(count_);
  count_.clear();
  // A typed 0 still moves by one line.
  count.times = count.given ? static_cast<int64_t>(std::max<uint64_t>(count.value, 1)) : 1;
  return count;
}

bool Screen::handleKey(int key, bool isKeyCode) {
  // Digits typed before a command are its count (NG goes to record N).
  if (!isKeyCode && key >= '0' && key <= '9') {
    // Eighteen digits fit both the unsigned parse and the signed move count; further digits are
    // ignored.
    if (count_.size() < 18) count_ += static_cast<char>(key);
    return true;
  }
  // Taken before the key is looked at, so an unknown key discards the count too.
  const Count count = takeCount();
  if (!isKeyCode && (key == 'q' || key == kCtrlC)) return false;
  const bool whole = isKeyCode ? handleKeyCode(key, count) : handleCharacter(key, count);
  if (!whole && message_.empty())
    message_ = "stopped at " + withSeparators(store_.counted()) + " records counted";
  return !quit_;
}

bool Screen::handleKeyCode(int key, const Count& count) {
  switch (key) {
    // Downward moves may have to count further records and can be stopped; upward ones stay among
    // those already counted.
    case KEY_DOWN: return pager_.moveBy(count.times, progress("moving"));
    case KEY_UP: pager_.moveBy(-count.times); break;
    case KEY_NPAGE: return pager_.pageDown(progress("moving"));
    case KEY_PPAGE: pager_.pageUp(); break;
    case KEY_HOME: pager_.home(); break;
    case KEY_END: return pager_.end(progress("going to the end"));
    case KEY_LEFT: pager_.columnBy(-1); break;
    case KEY_RIGHT: pager_.columnBy(1); break;
    case KEY_ENTER: return pager_.moveBy(count.times, progress("moving"));
    case KEY_RESIZE: break;  // drawn again at the new size
    case KEY_MOUSE: return wheel();
    default: break;
  }
  return true;
}

bool Screen::wheel() {
  MEVENT event{};
  bool whole = true;
  if (getmouse(&event) == OK) {
    if (event.bstate & BUTTON4_PRESSED) pager_.scrollBy(-kWheelLines);
    if (event.bstate & BUTTON5_PRESSED) whole = pager_.scrollBy(kWheelLines, progress("moving"));
  }
  return whole;
}

bool Screen::handleCharacter(int key, const Count& count) {
  switch (key) {
    case 'j':
    case '\r':
    case '\n': return pager_.moveBy(count.times, progress("moving"));
    case 'k': pager_.moveBy(-count.times); break;
    case ' ':
    case 'f':
    case kCtrlF: return pager_.pageDown(progress("moving"));
    case 'b':
    case kCtrlB: pager_.pageUp(); break;
    case 'h': pager_.columnBy(-1); break;
    case 'l': pager_.columnBy(1); break;
    case 'g':
    case '<':
      // With a count both g and G go to that record: 5g and 5G show record 5.
      if (count.given) return goToRecord(count.value);
      pager_.home();
      break;
    case 'G':
    case '>':
      if (count.given) return goToRecord(count.value);
      return pager_.end(progress("going to the end"));
    case ':': return goToTypedRecord();
    case '/':
    case '?': searchTyped(key == '/'); break;
    case 'n': search(lastForward_); break;
    // Reverses the direction for this search only; lastForward_ keeps the typed one.
    case 'N': search(!lastForward_); break;
    case kCtrlL: clearok(stdscr, TRUE); break;
    case kEscape: break;
    default: break;
  }
  return true;
}

// Turns 5 into index 4; the test for 0 keeps the subtraction from wrapping round to the largest
// number.
bool Screen::goToRecord(uint64_t number) {
  return pager_.goTo(number > 0 ? number - 1 : 0, progress("going to the record"));
}

bool Screen::goToTypedRecord() {
  std::string text;
  // Cancelling returns true, as false would be reported as a stopped read.
  if (!prompt(":", text) || text.empty()) return true;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  // The end check turns down text such as 12x. The minus needs its own test, because strtoull
  // accepts -5 and returns it wrapped to a huge value.
  if (end == nullptr || *end != '\0' || text[0] == '-') {
    message_ = "not a record number: " + text;
    return true;
  }
  return goToRecord(n);
}

void Screen::searchTyped(bool forward) {
  std::string text;
  if (prompt(forward ? "/" : "?", text) && !text.empty()) {
    // Stored only once a text is accepted, so a cancelled prompt leaves the earlier search for n
    // and N.
    lastSearch_ = text;
    lastForward_ = forward;
    search(lastForward_);
  }
}

bool Screen::run(std::string& error) {
  Terminal terminal;
  if (!terminal.open(error)) return false;
  while (true) {
    draw();
    // Cleared after drawing, so a message lasts for one frame.
    message_.clear();
    wint_t ch = 0;
    const int kind = get_wch(&ch);
    if (kind == ERR) continue;
    if (!handleKey(static_cast<int>(ch), kind == KEY_CODE_YES)) break;
  }
  return true;
}

}  // namespace zuved::cli::view
