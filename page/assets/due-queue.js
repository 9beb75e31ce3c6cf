// Items in the order in which they fall due, items due at the same time in
// the order they were added. A binary heap: a batch of thousands of files
// takes its next file without sorting or shifting the rest.
export class DueQueue {
  #heap = [];
  #added = 0;

  get size() {
    return this.#heap.length;
  }

  push(dueAt, value) {
    const heap = this.#heap;
    heap.push({ dueAt, order: this.#added++, value });
    let child = heap.length - 1;
    while (child > 0) {
      const parent = (child - 1) >> 1;
      if (!comesFirst(heap[child], heap[parent])) break;
      [heap[child], heap[parent]] = [heap[parent], heap[child]];
      child = parent;
    }
  }

  // The earliest entry as { dueAt, value }, left in place; undefined when
  // there is none.
  peek() {
    const earliest = this.#heap[0];
    return earliest && { dueAt: earliest.dueAt, value: earliest.value };
  }

  // The earliest entry as { dueAt, value }, or undefined when there is none.
  pop() {
    const heap = this.#heap;
    const earliest = heap[0];
    const last = heap.pop();
    if (heap.length > 0) {
      heap[0] = last;
      let parent = 0;
      for (;;) {
        const left = 2 * parent + 1;
        let first = parent;
        if (left < heap.length && comesFirst(heap[left], heap[first])) first = left;
        if (left + 1 < heap.length && comesFirst(heap[left + 1], heap[first])) first = left + 1;
        if (first === parent) break;
        [heap[first], heap[parent]] = [heap[parent], heap[first]];
        parent = first;
      }
    }
    return earliest && { dueAt: earliest.dueAt, value: earliest.value };
  }
}

function comesFirst(a, b) {
  return a.dueAt < b.dueAt || (a.dueAt === b.dueAt && a.order < b.order);
}
