// Terminal output from the console model: every update is priced several
// ways (a plain diff of the cells, a clear first, a block of rows moved by
// insert or delete line first) and the cheapest is sent.
#include "screen/render.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "screen/cp437.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI.
const int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

int Background(int attribute) { return (attribute >> 4) & 7; }

bool IsBlank(ScreenCell cell) { return cell.character == ' ' || cell.character == 0; }

// A blank's foreground and blink do not show: blanks on the same background
// look alike whatever the rest of their attribute. An erased cell is taken to
// hold the model's blank it looks like, so the next update compares exactly.
bool LooksAlike(ScreenCell shown, ScreenCell wanted) {
  return shown == wanted || (IsBlank(shown) && IsBlank(wanted) &&
                             Background(shown.attribute) == Background(wanted.attribute));
}

// In code page 437 a byte below 0x20, from 0x7F to 0xA0, or 0xFF is a glyph
// to an ANSI-BBS terminal, but a control or no character at all to terminals
// of other character sets, which then do not move the cursor.
bool MayNotAdvance(uint8_t character, TerminalEncoding encoding) {
  return encoding == TerminalEncoding::Cp437 &&
         (character < 0x20 || (character >= 0x7F && character <= 0xA0) || character == 0xFF);
}

// A control sequence with one count, the count left out where it is 1.
void AppendCounted(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) AppendNumber(out, count);
  out += final;
}

// The SGR sequence that turns the pen `from` (-1: unknown) into `to`, empty
// when nothing changes: the change alone. Switching bold (bright in code page
// 437) or blink off is 22 or 25, which every terminal served takes, ANSI-BBS
// terminals included; a reset would resend all three colours.
std::string ColourChange(int from, TextAttribute to, TerminalEncoding encoding) {
  if (from == to) return "";
  if (from < 0) return ColourSequence(to, encoding);
  return ColourChangeSequence(static_cast<TextAttribute>(from), to, encoding);
}

void SetPen(TerminalState& terminal, TextAttribute attribute, std::string& out) {
  out += ColourChange(terminal.sgr, attribute, terminal.encoding);
  terminal.sgr = attribute;
}

// The cheapest pen that erases to `blank`'s background: the current pen with
// only its background changed.
TextAttribute ErasePen(const TerminalState& terminal, ScreenCell blank) {
  if (terminal.sgr < 0) return blank.attribute;
  return static_cast<TextAttribute>((terminal.sgr & 0x8F) | (blank.attribute & 0x70));
}

// The cursor moved to (row, column) as the shortest of: an absolute position
// (CUP), relative moves (CUU, CUD, CUF, CUB, CR, LF, BS), or rewriting the
// cells between with what they already show. LF never runs on the last row,
// where it would scroll. `target` is the screen being drawn, `pen` the pen
// that rewritten cells would be written in.
std::string CursorMove(const TerminalState& terminal, const ScreenCell* target, int row, int column,
                       int pen) {
  if (terminal.cursorRow == row && terminal.cursorColumn == column) return "";
  std::string best = "\x1b[";
  if (row > 0 || column > 0) AppendNumber(best, row + 1);
  if (column > 0) {
    best += ';';
    AppendNumber(best, column + 1);
  }
  best += 'H';
  if (terminal.cursorRow < 0 || terminal.cursorColumn < 0) return best;

  std::string vertical;
  const int down = row - terminal.cursorRow;
  if (down > 0) {
    std::string counted;
    AppendCounted(counted, down, 'B');
    vertical = down < static_cast<int>(counted.size()) ? std::string(down, '\n') : counted;
  } else if (down < 0) {
    AppendCounted(vertical, -down, 'A');
  }
  const auto consider = [&](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  for (const int from : {terminal.cursorColumn, 0}) {
    std::string start = vertical;
    if (from != terminal.cursorColumn) start += '\r';
    if (from == column) {
      consider(start);
      continue;
    }
    if (column > from) {
      std::string forward = start;
      AppendCounted(forward, column - from, 'C');
      consider(forward);
      // The cells between, written again as they are.
      std::string rewrite = start;
      bool possible = true;
      for (int at = from; at < column && possible && rewrite.size() < best.size(); ++at) {
        const ScreenCell shown = terminal.front[row * ScreenColumns + at];
        const ScreenCell wanted = target[row * ScreenColumns + at];
        possible = shown == wanted && pen == wanted.attribute &&
                   !MayNotAdvance(wanted.character, terminal.encoding);
        if (possible) AppendGlyph(rewrite, wanted.character, terminal.encoding);
      }
      if (possible) consider(rewrite);
    } else {
      const int back = from - column;
      std::string backward = start;
      if (back <= 3)
        backward.append(static_cast<size_t>(back), '\b');
      else
        AppendCounted(backward, back, 'D');
      consider(backward);
    }
  }
  return best;
}

void MoveTo(TerminalState& terminal, const ScreenCell* target, int row, int column,
            std::string& out) {
  out += CursorMove(terminal, target, row, column, terminal.sgr);
  terminal.cursorRow = row;
  terminal.cursorColumn = column;
}

// Writes one cell at the terminal's cursor; the cursor moves right. After the
// last column its place depends on the terminal's wrap rule: unknown.
void PutGlyph(TerminalState& terminal, int index, ScreenCell cell, std::string& out) {
  SetPen(terminal, cell.attribute, out);
  AppendGlyph(out, cell.character, terminal.encoding);
  terminal.front[index] = cell;
  if (++terminal.cursorColumn == ScreenColumns || MayNotAdvance(cell.character, terminal.encoding))
    terminal.cursorRow = terminal.cursorColumn = -1;
}

// The bottom-right cell: written in column 79 and pushed into column 80 by an
// insert (ICH), so no terminal wraps or scrolls; then column 79 is written
// again. The row is first erased from column 79 on, so that on a terminal
// wider than 80 columns the insert pushes a blank beyond column 80.
void PutBottomRight(TerminalState& terminal, const ScreenCell* cells, std::string& out) {
  const int last = ScreenCellCount - 1;
  MoveTo(terminal, cells, ScreenRows - 1, ScreenColumns - 2, out);
  out += "\x1b[K";
  SetPen(terminal, cells[last].attribute, out);
  AppendGlyph(out, cells[last].character, terminal.encoding);
  if (MayNotAdvance(cells[last].character, terminal.encoding))
    terminal.cursorRow = terminal.cursorColumn = -1;
  else
    ++terminal.cursorColumn;
  MoveTo(terminal, cells, ScreenRows - 1, ScreenColumns - 2, out);
  out += "\x1b[@";
  terminal.front[last] = cells[last];
  PutGlyph(terminal, last - 1, cells[last - 1], out);
}

// Erases the cells from `index` to `end` (exclusive, same row) to `blank`'s
// background: EL when the run reaches the row's end, ECH otherwise. Neither
// moves the cursor or wraps.
void EraseRun(TerminalState& terminal, const ScreenCell* target, int index, int end,
              std::string& out) {
  const int row = index / ScreenColumns;
  MoveTo(terminal, target, row, index % ScreenColumns, out);
  SetPen(terminal, ErasePen(terminal, target[index]), out);
  if (end == (row + 1) * ScreenColumns)
    out += "\x1b[K";
  else
    AppendCounted(out, end - index, 'X');
  std::copy(target + index, target + end, terminal.front + index);
}

// The cells from `first` to `end` after an erase in the current pen: the
// model's blank where it looks like the erased cell.
void Erased(TerminalState& terminal, const ScreenCell* target, int first, int end) {
  const ScreenCell erased = {' ', static_cast<TextAttribute>(terminal.sgr)};
  for (int index = first; index < end; ++index)
    terminal.front[index] = LooksAlike(erased, target[index]) ? target[index] : erased;
}

// Whether `cell` is written in its own background colour: it shows nothing.
bool Unseen(ScreenCell cell) { return (cell.attribute & 0x0F) == Background(cell.attribute); }

// The cells to send: those that look different, and the row neighbours of a
// glyph that gives way to another character or fades out into its
// background. Some terminals draw a glyph a pixel or so beyond its cell, and
// blend a new colour over what was there; repainting the cells beside it
// removes what it left there.
void MarkDirty(const TerminalState& terminal, const ScreenCell* target, bool* dirty) {
  for (int index = 0; index < ScreenCellCount; ++index)
    dirty[index] = !LooksAlike(terminal.front[index], target[index]);
  for (int index = 0; index < ScreenCellCount; ++index) {
    const ScreenCell shown = terminal.front[index], wanted = target[index];
    const bool fadesOut = !Unseen(shown) && Unseen(wanted);
    if (IsBlank(shown) || (shown.character == wanted.character && !fadesOut)) continue;
    const int column = index % ScreenColumns;
    if (column > 0) dirty[index - 1] = true;
    if (column < ScreenColumns - 1) dirty[index + 1] = true;
  }
}

// Whether writing `cell`'s character in the pen `pen` shows it as the model
// has it (a blank needs only the background).
bool PenShows(int pen, ScreenCell cell) {
  return pen == cell.attribute ||
         (pen >= 0 && IsBlank(cell) && Background(pen) == Background(cell.attribute));
}

// Writes `target[index]` in `pen` once the bytes that place the cursor at
// (row, column) and set the pen have been sent: the terminal's state follows.
void PutPlaced(TerminalState& terminal, const ScreenCell* target, int index, int row, int column,
               TextAttribute pen, std::string& out) {
  terminal.sgr = pen;
  terminal.cursorRow = row;
  terminal.cursorColumn = column;
  PutGlyph(terminal, index, {target[index].character, pen}, out);
  terminal.front[index] = target[index];
}

// Writes `cell` at `index`, the cursor moved there first and the pen set, in
// whichever order is shorter (a move may rewrite cells in the new pen).
void DrawCell(TerminalState& terminal, const ScreenCell* target, int index, std::string& out) {
  const int row = index / ScreenColumns, column = index % ScreenColumns;
  const TextAttribute pen = PenShows(terminal.sgr, target[index])
                                ? static_cast<TextAttribute>(terminal.sgr)
                                : target[index].attribute;
  const std::string moveFirst = CursorMove(terminal, target, row, column, terminal.sgr);
  const std::string penBytes = ColourChange(terminal.sgr, pen, terminal.encoding);
  const std::string afterPen = CursorMove(terminal, target, row, column, pen);
  out += moveFirst.size() <= afterPen.size() ? moveFirst + penBytes : penBytes + afterPen;
  PutPlaced(terminal, target, index, row, column, pen, out);
}

// One step of the plain left-to-right diff at the dirty cell `index`: the
// cell, or the blank run it starts. Returns the index to go on from.
int DrawStep(TerminalState& terminal, const ScreenCell* target, const bool* dirty, int index,
             std::string& out) {
  const int rowEnd = (index / ScreenColumns + 1) * ScreenColumns;
  const ScreenCell wanted = target[index];
  if (!IsBlank(wanted)) {
    if (index == ScreenCellCount - 1)
      PutBottomRight(terminal, target, out);
    else
      DrawCell(terminal, target, index, out);
    return index + 1;
  }
  // The blank run from here, and the last cell in it that must change.
  int end = index, lastDirty = index;
  while (end < rowEnd && IsBlank(target[end]) &&
         Background(target[end].attribute) == Background(wanted.attribute)) {
    if (dirty[end]) lastDirty = end;
    ++end;
  }
  const int count = end - index;
  const int eraseLength = end == rowEnd || count == 1 ? 3 : count < 10 ? 4 : 5;
  const bool moreAfter = std::find(dirty + end, dirty + rowEnd, true) != dirty + rowEnd;
  if (terminal.backgroundErase &&
      (end == rowEnd || eraseLength + (moreAfter ? 3 : 0) < lastDirty - index + 1)) {
    EraseRun(terminal, target, index, end, out);
    return end;
  }
  // Short, or no erasing: the blanks written (where the terminal erases in
  // the pen, through the few clean ones between: a cell costs less than a
  // move). The bottom-right cell still goes in by insert.
  for (int at = index; at <= lastDirty; ++at) {
    if (!dirty[at] && !terminal.backgroundErase) continue;
    if (at == ScreenCellCount - 1)
      PutBottomRight(terminal, target, out);
    else
      DrawCell(terminal, target, at, out);
  }
  return lastDirty + 1;
}

// The plain diff of the dirty cells from `first` to `last`; returns the index
// to go on from.
int DrawLeftToRight(TerminalState& terminal, const ScreenCell* target, const bool* dirty, int first,
                    int last, std::string& out) {
  int index = first;
  while (index <= last) {
    if (dirty[index])
      index = DrawStep(terminal, target, dirty, index, out);
    else
      ++index;
  }
  return index;
}

// What drawing a stretch of one row may change, kept so that another way of
// drawing it can be tried.
struct Checkpoint {
  int sgr, cursorRow, cursorColumn;
  int first;  // the cells kept run from here to the row's end
  ScreenCell cells[ScreenColumns];
};

void Keep(const TerminalState& terminal, int first, Checkpoint& kept) {
  kept.sgr = terminal.sgr;
  kept.cursorRow = terminal.cursorRow;
  kept.cursorColumn = terminal.cursorColumn;
  kept.first = first;
  const int end = (first / ScreenColumns + 1) * ScreenColumns;
  std::copy(terminal.front + first, terminal.front + end, kept.cells);
}

void GoBack(TerminalState& terminal, const Checkpoint& kept) {
  terminal.sgr = kept.sgr;
  terminal.cursorRow = kept.cursorRow;
  terminal.cursorColumn = kept.cursorColumn;
  const int end = (kept.first / ScreenColumns + 1) * ScreenColumns;
  std::copy(kept.cells, kept.cells + (end - kept.first), terminal.front + kept.first);
}

constexpr int SegmentSpan = 16;  // cells a stretch drawn by passes may cover
constexpr int SegmentGap = 4;    // clean cells it may hold between two dirty ones
constexpr int MaxPasses = 3;
constexpr int MaxLeftwardCells = 6;  // dirty cells for which leftward passes are tried too

// The stretch of dirty cells from `index`: its last dirty cell.
int SegmentEnd(const bool* dirty, int index) {
  const int rowEnd = (index / ScreenColumns + 1) * ScreenColumns;
  int end = index;
  for (int at = index + 1; at < rowEnd && at - index < SegmentSpan; ++at) {
    if (!dirty[at]) continue;
    if (at - end > SegmentGap) break;
    end = at;
  }
  return end;
}

// Draws the dirty cells from `first` to `last` (one row) in passes, one pen
// per pass in the order given. A glyph is written by the pass of its pen, a
// blank by the first pass that shows it; a pass may write straight over
// cells that a later pass rewrites or that its pen shows as they are. A few
// cells in three colours, as a shimmering highlight, cost a pen change per
// pass instead of one per cell.
void DrawInPasses(TerminalState& terminal, const ScreenCell* target, const bool* dirty, int first,
                  int last, const TextAttribute* pens, int passes, unsigned leftward,
                  std::string& out) {
  int finalPass[SegmentSpan];
  for (int at = first; at <= last; ++at) {
    finalPass[at - first] = -1;
    for (int pass = passes - 1; dirty[at] && pass >= 0; --pass)
      if (PenShows(pens[pass], target[at])) finalPass[at - first] = pass;
  }
  const int row = first / ScreenColumns;
  for (int pass = 0; pass < passes; ++pass) {
    const TextAttribute pen = pens[pass];
    bool started = false;
    const bool backwards = leftward & (1u << pass);
    for (int step = 0; step <= last - first; ++step) {
      const int at = backwards ? last - step : first + step;
      if (finalPass[at - first] != pass) continue;
      const int column = at % ScreenColumns;
      const std::string penBytes =
          started ? "" : ColourChange(terminal.sgr, pen, terminal.encoding);
      // Straight over the cells between, where that is allowed.
      const int from = terminal.cursorRow == row ? terminal.cursorColumn + row * ScreenColumns : -1;
      bool bridge = from >= first && from < at;
      std::string across;
      for (int between = from; bridge && between < at; ++between) {
        const ScreenCell cell = target[between];
        bridge = !MayNotAdvance(cell.character, terminal.encoding) &&
                 (finalPass[between - first] > pass || PenShows(pen, cell));
        AppendGlyph(across, cell.character, terminal.encoding);
      }
      std::string best = penBytes + CursorMove(terminal, target, row, column, pen);
      if (!started) {
        const std::string moveFirst =
            CursorMove(terminal, target, row, column, terminal.sgr) + penBytes;
        if (moveFirst.size() < best.size()) best = moveFirst;
      }
      if (bridge && penBytes.size() + across.size() < best.size()) {
        best = penBytes + across;
        for (int between = from; between < at; ++between)
          terminal.front[between] = PenShows(pen, target[between])
                                        ? target[between]
                                        : ScreenCell{target[between].character, pen};
      }
      out += best;
      started = true;
      PutPlaced(terminal, target, at, row, column, pen, out);
    }
  }
}

// Draws the stretch from `first` to `last` the shortest way: left to right,
// or in passes of one pen each in every order of its pens. Returns the index
// to go on from (an erase left to right may have run past `last`).
int DrawSegment(TerminalState& terminal, const ScreenCell* target, const bool* dirty, int first,
                int last, std::string& out) {
  TextAttribute pens[MaxPasses];
  int passes = 0, cells = 0;
  for (int at = first; at <= last; ++at) {
    if (!dirty[at]) continue;
    bool shown = false;
    for (int pass = 0; pass < passes && !shown; ++pass) shown = PenShows(pens[pass], target[at]);
    ++cells;
    if (!shown && passes == MaxPasses) {
      passes = 0;  // too many for passes
      break;
    }
    if (!shown) pens[passes++] = target[at].attribute;
  }
  if (passes < 2) return DrawLeftToRight(terminal, target, dirty, first, last, out);
  Checkpoint kept;
  Keep(terminal, first, kept);
  // Each way is appended to `out` after the best so far, which it replaces
  // when shorter: no buffer of its own.
  const size_t start = out.size();
  int next = DrawLeftToRight(terminal, target, dirty, first, last, out);
  size_t best = out.size() - start;
  Checkpoint plain;
  Keep(terminal, first, plain);
  for (int i = 1; i < passes; ++i)  // sorted, the first of the orders
    for (int j = i; j > 0 && pens[j] < pens[j - 1]; --j) std::swap(pens[j], pens[j - 1]);
  do {
    const unsigned orders = cells <= MaxLeftwardCells ? 1u << passes : 1u;
    for (unsigned leftward = 0; leftward < orders; ++leftward) {
      GoBack(terminal, kept);
      const size_t tried = out.size();
      DrawInPasses(terminal, target, dirty, first, last, pens, passes, leftward, out);
      if (out.size() - tried < best) {
        out.erase(start, best);
        best = out.size() - start;
        next = last + 1;
        Keep(terminal, first, plain);
      } else {
        out.resize(tried);
      }
    }
  } while (std::next_permutation(pens, pens + passes));
  GoBack(terminal, plain);
  return next;
}

// Brings every cell of `target` onto the terminal, row by row, left to right;
// with `inPasses`, short stretches are also priced as passes of one pen each.
void DrawCells(TerminalState& terminal, const ScreenCell* target, bool inPasses, std::string& out) {
  bool dirty[ScreenCellCount];
  MarkDirty(terminal, target, dirty);
  const int last = ScreenCellCount - 1;
  for (int row = 0; row < ScreenRows; ++row) {
    const int rowEnd = (row + 1) * ScreenColumns;
    int index = row * ScreenColumns;
    while (index < rowEnd) {
      if (!dirty[index]) {
        ++index;
        continue;
      }
      const int end = SegmentEnd(dirty, index);
      if (inPasses && end > index && end < last) {
        index = DrawSegment(terminal, target, dirty, index, end, out);
      } else {
        index = DrawStep(terminal, target, dirty, index, out);
      }
    }
  }
}

// The clear: ED in the colours of the most common blank of `target`, the
// cursor home first (ANSI-BBS terminals home it with the clear). Where
// erasing takes the terminal's default colours the clear is in those, and
// every cell is drawn after it.
void ClearFirst(TerminalState& terminal, const ScreenCell* target, ScreenCell blank,
                std::string& out) {
  MoveTo(terminal, target, 0, 0, out);
  if (!terminal.backgroundErase) {
    out += "\x1b[0m\x1b[2J";
    terminal.sgr = -1;
    for (int index = 0; index < ScreenCellCount; ++index)
      terminal.front[index] = {static_cast<uint8_t>(target[index].character ^ 1),
                               target[index].attribute};  // shows something else
    return;
  }
  SetPen(terminal, ErasePen(terminal, blank), out);
  out += "\x1b[2J";
  Erased(terminal, target, 0, ScreenCellCount);
}

// The blank that most of `target`'s blanks look like, and how many there are.
ScreenCell CommonBlank(const ScreenCell* target, int first, int end, int& count) {
  int counts[8] = {};
  ScreenCell example[8] = {};
  for (int index = first; index < end; ++index) {
    if (!IsBlank(target[index])) continue;
    const int background = Background(target[index].attribute);
    if (counts[background]++ == 0) example[background] = target[index];
  }
  const int best = static_cast<int>(std::max_element(counts, counts + 8) - counts);
  count = counts[best];
  return count > 0 ? example[best] : ScreenCell{' ', 0x07};
}

// A block of rows that moved: rows `first` to `last` of the new screen show
// what rows first - shift to last - shift showed (shift > 0: down).
struct RowShift {
  int first, last, shift;
  int saved;  // cells that would otherwise be sent
};

bool RowsAlike(const ScreenCell* shown, const ScreenCell* wanted) {
  for (int column = 0; column < ScreenColumns; ++column)
    if (!(shown[column] == wanted[column])) return false;
  return true;
}

uint64_t RowHash(const ScreenCell* cells) {
  uint64_t hash = 1469598103934665603u;
  for (int column = 0; column < ScreenColumns; ++column) {
    const ScreenCell cell = cells[column];
    hash = (hash ^ static_cast<uint64_t>(cell.character << 8 | cell.attribute)) * 1099511628211u;
  }
  return hash;
}

// The best block of moved rows for every shift, best first (at most `limit`).
std::vector<RowShift> FindShifts(const TerminalState& terminal, const ScreenCell* target,
                                 size_t limit) {
  uint64_t shownHash[ScreenRows], wantedHash[ScreenRows];
  int changed[ScreenRows];
  for (int row = 0; row < ScreenRows; ++row) {
    shownHash[row] = RowHash(terminal.front + row * ScreenColumns);
    wantedHash[row] = RowHash(target + row * ScreenColumns);
    changed[row] = 0;
    for (int column = 0; column < ScreenColumns; ++column) {
      const int index = row * ScreenColumns + column;
      if (!(terminal.front[index] == target[index])) ++changed[row];
    }
  }
  std::vector<RowShift> found;
  for (int shift = -(ScreenRows - 1); shift < ScreenRows; ++shift) {
    if (shift == 0) continue;
    RowShift best = {0, 0, shift, 0};
    RowShift run = {-1, -1, shift, 0};
    for (int row = std::max(0, shift); row <= std::min(ScreenRows - 1, ScreenRows - 1 + shift);
         ++row) {
      const int from = row - shift;
      const bool moved =
          shownHash[from] == wantedHash[row] &&
          RowsAlike(terminal.front + from * ScreenColumns, target + row * ScreenColumns);
      if (!moved) {
        run = {-1, -1, shift, 0};
        continue;
      }
      if (run.first < 0) run.first = row;
      run.last = row;
      run.saved += changed[row];
      // The longest block that saves the most: rows that match anyway widen
      // it, which costs nothing.
      if (run.saved >= best.saved) best = run;
    }
    if (best.saved >= ScreenColumns / 4) found.push_back(best);
  }
  std::sort(found.begin(), found.end(),
            [](const RowShift& a, const RowShift& b) { return a.saved > b.saved; });
  if (found.size() > limit) found.resize(limit);
  return found;
}

// Moves the rows of `shift` on the terminal: insert (IL) or delete lines (DL)
// at the block's top inside a scroll region (DECSTBM) around it, reset at
// once. The region holds the move to the screen's 25 rows also on a taller
// terminal, whose rows below are never touched. The rows uncovered are
// erased in the pen, chosen as the blank most of them become.
void MoveRows(TerminalState& terminal, const ScreenCell* target, const RowShift& shift,
              std::string& out) {
  const int count = shift.shift > 0 ? shift.shift : -shift.shift;
  const int top = shift.shift > 0 ? shift.first - count : shift.first;
  const int bottom = shift.shift > 0 ? shift.last : shift.last + count;
  const int uncovered = shift.shift > 0 ? top : bottom - count + 1;
  int blanks = 0;
  const ScreenCell blank =
      CommonBlank(target, uncovered * ScreenColumns, (uncovered + count) * ScreenColumns, blanks);
  if (blanks > 0 || terminal.sgr < 0) SetPen(terminal, ErasePen(terminal, blank), out);
  out += "\x1b[";
  AppendNumber(out, top + 1);
  out += ';';
  AppendNumber(out, bottom + 1);
  out += 'r';
  terminal.cursorRow = terminal.cursorColumn = -1;
  MoveTo(terminal, target, top, 0, out);
  AppendCounted(out, count, shift.shift > 0 ? 'L' : 'M');
  out += "\x1b[r";
  terminal.cursorRow = terminal.cursorColumn = -1;

  ScreenCell* rows = terminal.front;
  const size_t rowBytes = sizeof(ScreenCell) * ScreenColumns;
  if (shift.shift > 0)
    std::memmove(rows + (top + count) * ScreenColumns, rows + top * ScreenColumns,
                 rowBytes * static_cast<size_t>(bottom - top + 1 - count));
  else
    std::memmove(rows + top * ScreenColumns, rows + (top + count) * ScreenColumns,
                 rowBytes * static_cast<size_t>(bottom - top + 1 - count));
  Erased(terminal, target, uncovered * ScreenColumns, (uncovered + count) * ScreenColumns);
}

// How an update begins before the cells are drawn: as it is, with a clear,
// or with a block of rows moved.
struct Opening {
  enum Kind { Diff, Clear, Shift } kind;
  RowShift shift;
};

void DrawUpdate(TerminalState& terminal, const ScreenCell* cells, const Opening& opening,
                bool inPasses, std::string& out) {
  if (opening.kind == Opening::Clear) {
    int blanks = 0;
    ClearFirst(terminal, cells, CommonBlank(cells, 0, ScreenCellCount, blanks), out);
    terminal.frontKnown = true;
  } else if (opening.kind == Opening::Shift) {
    MoveRows(terminal, cells, opening.shift, out);
  }
  DrawCells(terminal, cells, inPasses, out);
}

// The bytes an opening costs with the cells drawn plainly.
size_t PlainCost(const TerminalState& terminal, const ScreenCell* cells, const Opening& opening) {
  TerminalState copy = terminal;
  std::string bytes;
  DrawUpdate(copy, cells, opening, false, bytes);
  return bytes.size();
}

}  // namespace

TerminalState NewTerminalState(TerminalEncoding encoding, bool backgroundErase) {
  TerminalState terminal{};
  terminal.frontKnown = false;
  terminal.backgroundErase = backgroundErase;
  terminal.encoding = encoding;
  terminal.sgr = -1;
  terminal.cursorRow = terminal.cursorColumn = -1;
  terminal.cursorVisible = -1;
  return terminal;
}

std::string ColourSequence(TextAttribute attribute, TerminalEncoding encoding) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string out = "\x1b[0;";
  if (foreground >= 8 && encoding == TerminalEncoding::Cp437) out += "1;";
  const int base = (foreground >= 8 && encoding == TerminalEncoding::Utf8) ? 90 : 30;
  AppendNumber(out, base + AnsiColour[foreground & 7]);
  out += ';';
  AppendNumber(out, 40 + AnsiColour[background]);
  if (attribute & 0x80) out += ";5";
  out += 'm';
  return out;
}

std::string ColourChangeSequence(TextAttribute from, TextAttribute to, TerminalEncoding encoding) {
  std::string parameters;
  const auto add = [&](int value) {
    if (!parameters.empty()) parameters += ';';
    AppendNumber(parameters, value);
  };
  const int foreground = to & 0x0F;
  if ((from & 0x0F) != foreground) {
    const bool bright = foreground >= 8;
    // In code page 437 bright is bold: a change of brightness alone is 1 or 22.
    const bool cp437 = encoding == TerminalEncoding::Cp437;
    if (cp437 && bright != ((from & 0x0F) >= 8)) add(bright ? 1 : 22);
    if (!cp437 || (from & 7) != (foreground & 7))
      add((bright && !cp437 ? 90 : 30) + AnsiColour[foreground & 7]);
  }
  if ((from & 0x70) != (to & 0x70)) add(40 + AnsiColour[(to >> 4) & 0x07]);
  if ((from & 0x80) != (to & 0x80)) add(to & 0x80 ? 5 : 25);
  return parameters.empty() ? parameters : "\x1b[" + parameters + "m";
}

void AppendGlyph(std::string& out, uint8_t character, TerminalEncoding encoding) {
  if (encoding == TerminalEncoding::Utf8) {
    AppendUtf8(out, Cp437ToUnicode(character));
    return;
  }
  // Raw code page 437, but the bytes that every ANSI terminal obeys as
  // controls (NUL, BEL, BS, TAB, LF, VT, FF, CR, the charset shifts SO and SI,
  // ESC) would move, ring or switch glyph sets instead of showing a glyph:
  // those go as blanks. (VT and FF are line feeds to VT100-style terminals:
  // on the last row they would scroll the screen.)
  switch (character) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 27:
      out += ' ';
      break;
    default:
      out += static_cast<char>(character);
  }
}

void RenderScreen(TerminalState& terminal, const ConsoleState& console, std::string& out,
                  RenderEnd end) {
  const size_t start = out.size();
  const bool hideWhileDrawing = terminal.cursorVisible != 0;
  if (hideWhileDrawing) out += "\x1b[?25l";
  const size_t drawingStart = out.size();
  const ScreenCell* cells = console.cells;

  // The openings are priced with the cells drawn plainly, each on a copy of
  // the terminal; the cheapest is drawn for real, short stretches in passes
  // where that is shorter. A clear is only worth pricing when the diff costs
  // more than the glyphs it would have to write again; a row move when the
  // diff is more than a few cells. Neither where erased cells take the
  // terminal's default colours.
  Opening best = {terminal.frontKnown ? Opening::Diff : Opening::Clear, {}};
  int changed = 0;
  for (int index = 0; index < ScreenCellCount; ++index)
    changed += terminal.front[index] == cells[index] ? 0 : 1;
  if (terminal.frontKnown && terminal.backgroundErase && changed > ScreenColumns / 4) {
    const size_t diff = PlainCost(terminal, cells, best);
    size_t bestCost = diff;
    int blanks = 0;
    CommonBlank(cells, 0, ScreenCellCount, blanks);
    int glyphs = 0;
    for (int index = 0; index < ScreenCellCount; ++index) glyphs += IsBlank(cells[index]) ? 0 : 1;
    if (blanks >= ScreenCellCount / 3 && diff > static_cast<size_t>(glyphs)) {
      const Opening clear = {Opening::Clear, {}};
      const size_t cost = PlainCost(terminal, cells, clear);
      if (cost < bestCost) best = clear, bestCost = cost;
    }
    if (diff > 40) {
      for (const RowShift& shift : FindShifts(terminal, cells, 2)) {
        const Opening moved = {Opening::Shift, shift};
        const size_t cost = PlainCost(terminal, cells, moved);
        if (cost < bestCost) best = moved, bestCost = cost;
      }
    }
  }
  DrawUpdate(terminal, cells, best, true, out);

  const int visible = CursorShapeVisible(console) ? 1 : 0;
  if (visible || end == RenderEnd::Settled) {
    if (terminal.cursorRow != console.cursorY - 1 || terminal.cursorColumn != console.cursorX - 1)
      MoveTo(terminal, cells, console.cursorY - 1, console.cursorX - 1, out);
  }
  if (end == RenderEnd::Settled) SetPen(terminal, console.attribute, out);
  if (out.size() == drawingStart && terminal.cursorVisible == visible) {
    out.resize(start);  // nothing changed: send nothing, not even the hide
    return;
  }
  if (visible) out += "\x1b[?25h";
  terminal.cursorVisible = visible;
}
