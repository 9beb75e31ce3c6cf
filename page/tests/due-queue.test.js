import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { DueQueue } from '../assets/due-queue.js';

// Each step either adds [dueAt, value], takes the next entry ('pop') or
// looks at it without taking it ('peek').
function run(steps) {
  const queue = new DueQueue();
  const taken = [];
  for (const step of steps) {
    if (step === 'pop') taken.push(queue.pop());
    else if (step === 'peek') taken.push(queue.peek());
    else queue.push(...step);
  }
  while (queue.size > 0) taken.push(queue.pop());
  return taken.map((entry) => entry && [entry.dueAt, entry.value]);
}

describe('DueQueue', () => {
  const cases = [
    {
      name: 'the earliest first',
      steps: [[30, 'c'], [10, 'a'], [20, 'b']],
      taken: [[10, 'a'], [20, 'b'], [30, 'c']],
    },
    {
      name: 'equal times in the order they were added, among many',
      steps: Array.from({ length: 50 }, (_, index) => [index % 2 ? 5 : 0, `v${index}`]),
      taken: [
        ...Array.from({ length: 25 }, (_, index) => [0, `v${2 * index}`]),
        ...Array.from({ length: 25 }, (_, index) => [5, `v${2 * index + 1}`]),
      ],
    },
    {
      // A batch: first attempts at 0, then retries pushed while it runs.
      name: 'entries added between takes',
      steps: [[0, 'A'], [0, 'B'], [0, 'C'], 'pop', [15, 'A'], 'pop', [45, 'B'], [15, 'C']],
      taken: [[0, 'A'], [0, 'B'], [0, 'C'], [15, 'A'], [15, 'C'], [45, 'B']],
    },
    {
      name: 'a look at the earliest leaves it first in line',
      steps: [[20, 'b'], [10, 'a'], 'peek', [10, 'c'], 'peek', 'pop', 'peek'],
      taken: [[10, 'a'], [10, 'a'], [10, 'a'], [10, 'c'], [10, 'c'], [20, 'b']],
    },
    {
      name: 'nothing to take from an empty queue',
      steps: ['peek', 'pop'],
      taken: [undefined, undefined],
    },
  ];
  for (const { name, steps, taken } of cases) {
    test(name, () => assert.deepEqual(run(steps), taken));
  }

  test('a shuffled thousand come out sorted, ties in order of adding', () => {
    const entries = Array.from({ length: 1000 }, (_, index) => [(index * 7919) % 101, index]);
    const expected = [...entries].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    assert.deepEqual(run(entries), expected);
  });
});
