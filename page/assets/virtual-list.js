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

// Rows kept beyond each edge of the view, so that a scroll shows no gap
// before the next frame has filled it.
const ROWS_BEYOND_VIEW = 10;
// Rows kept before the list has been measured. Rows that continue the kept
// ones at the end of the list are added at once up to the number a view
// holds, so a short list needs no frame to show its rows.
const ROWS_BEFORE_MEASURING = 40;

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

  // createRow() makes an empty row element; fillRow(element, item) writes an
  // item into it and must only write.
  constructor(container, { createRow, fillRow }) {
    this.#container = container;
    this.#createRow = createRow;
    this.#fillRow = fillRow;
    container.addEventListener('scroll', () => this.#requestFrame(), { passive: true });
    // Also brings back the rows of a list hidden while they were listed.
    new ResizeObserver(() => this.#requestFrame()).observe(container);
  }

  // Adds an item at the end; returns its index.
  append(item) {
    const index = this.#items.push(item) - 1;
    if (index === this.#first + this.#shown.length && this.#shown.length < this.#rowsToKeep) {
      const row = this.#createRow();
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

  // Scrolls, at the next frame, just enough to bring the row at index into view.
  reveal(index) {
    this.#revealIndex = index;
    this.#requestFrame();
  }

  clear() {
    this.#items = [];
    this.#first = 0;
    this.#shown = [];
    this.#rowsWithMargins = [];
    this.#revealIndex = -1;
    this.#container.replaceChildren();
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
    const start = Math.max(0, Math.floor(scrollTop / pitch) - ROWS_BEYOND_VIEW);
    const end = Math.min(count, start + rowsInView + 2 * ROWS_BEYOND_VIEW);
    this.#rowsToKeep = rowsInView + 2 * ROWS_BEYOND_VIEW;

    this.#showRange(start, end);
    this.#setMargins(start * pitch, (count - end) * pitch);
    if (scrollTop !== scrolledTo) container.scrollTop = scrollTop;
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
      const row = this.#createRow();
      this.#fillRow(row, this.#items[index]);
      rows.push(row);
    }
    return rows;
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
