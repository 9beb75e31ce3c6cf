// A scrolling list that keeps in the document only the rows near the view, so
// that a list of thousands of rows costs no more per row than a list of ten.
// The rows share one height (the style sheet keeps each to one line); a margin
// above the first row kept and below the last stands in for the rows left
// out, so the scroll bar and every row's place are those of the whole list.
// (Not the list's padding: the list's height includes its padding, so padding
// would grow the list instead of its scrolled content.)
//
// Changing a row only writes to it. Whatever needs the list's geometry
// (bringing a row into view, choosing the rows to keep) waits for the next
// frame, which reads the geometry once and then writes: reading layout right
// after a write would lay out the list on every change.
//
// The list is one stop of the Tab key, however long: one row, the current
// one, takes the focus, and the arrow keys, Page Up, Page Down, Home and End
// move it. The current row is always one in the document; when a scroll
// takes it out, the row nearest to it in view becomes current, and takes the
// focus if the row that left had it.

// How far beyond each edge of the view rows are kept, so that a scroll shows
// no gap before the next frame has filled it: ten rows of the upload list,
// fewer of a list of taller rows, each of which costs more to lay out.
const KEPT_BEYOND_VIEW_PX = 440;
// Rows kept before the list has been measured. Rows that continue the kept
// ones at the end of the list are added at once up to the number a view
// holds, so a short list needs no frame to show its rows.
const ROWS_BEFORE_MEASURING = 40;
// How long a scroll of the user's holds the list where they took it before
// it follows the rows it is asked to again: long enough to read a row.
const USER_SCROLL_HOLD_MS = 10000;

export class VirtualList {
  #container;
  #createRow;
  #fillRow;
  #items = [];
  #first = 0;
  #shown = [];
  #rowsWithMargins = [];
  #rowsToKeep = ROWS_BEFORE_MEASURING;
  #revealIndex = -1;
  #frameRequested = false;
  #current = -1;
  #rowsPerPage = 1;
  #userScrolledAt = -Infinity;

  // createRow() makes an empty row element; fillRow(element, item) writes an
  // item into it and must only write.
  constructor(container, { createRow, fillRow }) {
    this.#container = container;
    this.#createRow = createRow;
    this.#fillRow = fillRow;
    container.addEventListener('scroll', () => this.#requestFrame(), { passive: true });
    // A scroll event cannot tell the user's scroll from the list's own, so
    // the user's is known by what starts it.
    const userScrolls = () => { this.#userScrolledAt = Date.now(); };
    for (const type of ['wheel', 'pointerdown', 'touchstart']) {
      container.addEventListener(type, userScrolls, { passive: true });
    }
    container.addEventListener('keydown', (event) => this.#moveFocus(event));
    container.addEventListener('focusin', (event) => {
      const shown = this.#shown.findIndex((row) => row.contains(event.target));
      if (shown >= 0) this.#setCurrent(this.#first + shown);
    });
    // Also brings back the rows of a list hidden while they were listed.
    new ResizeObserver(() => this.#requestFrame()).observe(container);
  }

  // Adds an item at the end; returns its index.
  append(item) {
    const index = this.#items.push(item) - 1;
    if (this.#current < 0) this.#current = 0;
    if (index === this.#first + this.#shown.length && this.#shown.length < this.#rowsToKeep) {
      const row = this.#rowAt(index);
      this.#container.append(row);
      this.#fillRow(row, item);
      this.#shown.push(row);
    }
    this.#requestFrame();
    return index;
  }

  // The item at index has changed.
  update(index) {
    const row = this.#shown[index - this.#first];
    if (row) this.#fillRow(row, this.#items[index]);
  }

  // Brings the row at index into view at the next frame and makes it the
  // current one, unless the user is reading elsewhere in the list: a row of
  // it has the focus, or they scrolled it a moment ago.
  follow(index) {
    const reading = this.#container.contains(document.activeElement)
      || Date.now() - this.#userScrolledAt < USER_SCROLL_HOLD_MS;
    if (reading) return;
    this.#setCurrent(index);
    this.#reveal(index);
  }

  // Every item may have changed: refills the rows in the document.
  refresh() {
    this.#shown.forEach((row, offset) => this.#fillRow(row, this.#items[this.#first + offset]));
  }

  clear() {
    this.#items = [];
    this.#first = 0;
    this.#shown = [];
    this.#rowsWithMargins = [];
    this.#revealIndex = -1;
    this.#current = -1;
    this.#container.replaceChildren();
  }

  // Scrolls, at the next frame, just enough to bring the row at index into view.
  #reveal(index) {
    this.#revealIndex = index;
    this.#requestFrame();
  }

  #moveFocus(event) {
    const steps = { ArrowDown: 1, ArrowUp: -1, PageDown: this.#rowsPerPage, PageUp: -this.#rowsPerPage, Home: -Infinity, End: Infinity };
    const step = steps[event.key];
    if (step === undefined || event.altKey || event.ctrlKey || event.metaKey || this.#current < 0) return;
    event.preventDefault();
    const index = Math.min(Math.max(this.#current + step, 0), this.#items.length - 1);
    this.#setCurrent(index);
    this.#reveal(index);
    // At once, not at the next frame: the row may not be in the document yet.
    this.#render();
    this.#shown[index - this.#first]?.focus({ preventScroll: true });
  }

  #setCurrent(index) {
    const previous = this.#shown[this.#current - this.#first];
    if (previous) previous.tabIndex = -1;
    this.#current = index;
    const row = this.#shown[index - this.#first];
    if (row) row.tabIndex = 0;
  }

  #requestFrame() {
    if (this.#frameRequested) return;
    this.#frameRequested = true;
    requestAnimationFrame(() => {
      this.#frameRequested = false;
      this.#render();
    });
  }

  #render() {
    const container = this.#container;
    const viewHeight = container.clientHeight;
    const rowHeight = this.#shown[0]?.offsetHeight ?? 0;
    // Nothing to measure while the list is empty or hidden; showing it again
    // brings the resize observer back here.
    if (viewHeight === 0 || rowHeight === 0) return;
    const pitch = rowHeight + (parseFloat(getComputedStyle(container).rowGap) || 0);
    const scrolledTo = container.scrollTop;

    let scrollTop = scrolledTo;
    if (this.#revealIndex >= 0) {
      const rowTop = this.#revealIndex * pitch;
      if (rowTop < scrollTop) scrollTop = rowTop;
      else if (rowTop + rowHeight > scrollTop + viewHeight) scrollTop = rowTop + rowHeight - viewHeight;
      this.#revealIndex = -1;
    }

    const count = this.#items.length;
    const rowsInView = Math.ceil(viewHeight / pitch) + 1;
    const rowsBeyondView = Math.ceil(KEPT_BEYOND_VIEW_PX / pitch);
    const start = Math.max(0, Math.floor(scrollTop / pitch) - rowsBeyondView);
    const end = Math.min(count, start + rowsInView + 2 * rowsBeyondView);
    this.#rowsToKeep = rowsInView + 2 * rowsBeyondView;
    this.#rowsPerPage = Math.max(1, Math.floor(viewHeight / pitch) - 1);

    const hadFocus = container.contains(document.activeElement);
    if (this.#current < start || this.#current >= end) {
      const firstInView = Math.ceil(scrollTop / pitch);
      const lastInView = Math.max(firstInView, Math.floor((scrollTop + viewHeight - rowHeight) / pitch));
      this.#current = Math.min(Math.max(this.#current, firstInView), lastInView, count - 1);
    }
    this.#showRange(start, end);
    this.#setMargins(start * pitch, (count - end) * pitch);
    if (scrollTop !== scrolledTo) container.scrollTop = scrollTop;
    const current = this.#shown[this.#current - this.#first];
    current.tabIndex = 0;
    if (hadFocus && !container.contains(document.activeElement)) current.focus({ preventScroll: true });
  }

  // Keeps the rows that stay in place (so a selection in them survives) and
  // adds the rows that come into range, filled before they are inserted.
  #showRange(start, end) {
    const shown = this.#shown;
    const oldStart = this.#first;
    const keptFrom = Math.max(start, oldStart);
    const keptTo = Math.min(end, oldStart + shown.length);
    const overlap = keptFrom < keptTo;
    const kept = overlap ? shown.slice(keptFrom - oldStart, keptTo - oldStart) : [];
    const leaving = overlap
      ? [...shown.slice(0, keptFrom - oldStart), ...shown.slice(keptTo - oldStart)]
      : shown;
    for (const row of leaving) row.remove();
    const before = this.#filledRows(start, overlap ? keptFrom : end);
    const after = overlap ? this.#filledRows(keptTo, end) : [];
    this.#container.prepend(...before);
    this.#container.append(...after);
    this.#shown = [...before, ...kept, ...after];
    this.#first = start;
  }

  #filledRows(from, to) {
    const rows = [];
    for (let index = from; index < to; index += 1) {
      const row = this.#rowAt(index);
      this.#fillRow(row, this.#items[index]);
      rows.push(row);
    }
    return rows;
  }

  // An empty row for the item at index; only the current row is a Tab stop.
  #rowAt(index) {
    const row = this.#createRow();
    row.tabIndex = index === this.#current ? 0 : -1;
    return row;
  }

  #setMargins(above, below) {
    for (const row of this.#rowsWithMargins) row.style.margin = '';
    const first = this.#shown[0];
    const last = this.#shown.at(-1);
    first.style.marginTop = `${above}px`;
    last.style.marginBottom = `${below}px`;
    this.#rowsWithMargins = [first, last];
  }
}
