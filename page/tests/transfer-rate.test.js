import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createTransferRate, speedAndTimeLeft, timeLeftText } from '../assets/transfer-rate.js';

// A clock the test moves by hand.
function manualClock() {
  let ms = 0;
  return { now: () => ms, advance: (by) => { ms += by; } };
}

// Records `bytesPerStep` more every `stepMs` for `forMs`, from `moved`.
function feed(rate, clock, { moved = 0, bytesPerStep, stepMs = 50, forMs }) {
  for (let elapsed = 0; elapsed < forMs; elapsed += stepMs) {
    clock.advance(stepMs);
    moved += bytesPerStep;
    rate.record(moved);
  }
  return moved;
}

describe('the time left, rounded as people say it', () => {
  const cases = [
    [0, 'about 5 s left'],
    [3, 'about 5 s left'],
    [7.4, 'about 5 s left'],
    [8, 'about 10 s left'],
    [42, 'about 40 s left'],
    [57, 'about 55 s left'],
    [58, 'about 1 min left'],
    [90, 'about 2 min left'],
    [4 * 60 + 20, 'about 4 min left'],
    [9 * 60 + 20, 'about 9 min left'],
    [9 * 60 + 40, 'about 10 min left'],
    [12 * 60 + 20, 'about 10 min left'],
    [13 * 60, 'about 15 min left'],
    [87 * 60, 'about 85 min left'],
    [89 * 60, 'about 90 min left'],
    [90 * 60, 'about 2 h left'],
    [2 * 3600 + 20 * 60, 'about 2 h left'],
    [30 * 3600, 'about 30 h left'],
  ];
  for (const [seconds, text] of cases) {
    test(`${seconds} s reads "${text}"`, () => assert.equal(timeLeftText(seconds), text));
  }
  test('no time is told for a time that is not one', () => {
    for (const seconds of [Infinity, NaN, -1]) assert.equal(timeLeftText(seconds), null);
  });
});

describe('the text after the batch\u2019s bytes', () => {
  const cases = [
    { name: 'no speed yet: nothing', args: { bytesPerSecond: null, steady: false, remainingBytes: 10 }, text: '' },
    { name: 'a zero speed: nothing', args: { bytesPerSecond: 0, steady: true, remainingBytes: 10 }, text: '' },
    {
      name: 'a speed before it is steady: the speed alone',
      args: { bytesPerSecond: 2_100_000, steady: false, remainingBytes: 45_800_000 },
      text: ' \u00b7 2.1 MB/s',
    },
    {
      name: 'steady: the speed and the time the remaining bytes take at it',
      args: { bytesPerSecond: 2_100_000, steady: true, remainingBytes: 45_800_000 },
      text: ' \u00b7 2.1 MB/s \u00b7 about 20 s left',
    },
    {
      name: 'the example of a batch four minutes from its end',
      args: { bytesPerSecond: 190_000, steady: true, remainingBytes: 45_800_000 },
      text: ' \u00b7 190.0 KB/s \u00b7 about 4 min left',
    },
    {
      name: 'a file whose size is not known: the speed alone',
      args: { bytesPerSecond: 2_100_000, steady: true, remainingBytes: null },
      text: ' \u00b7 2.1 MB/s',
    },
    {
      name: 'every byte sent: the speed alone',
      args: { bytesPerSecond: 512, steady: true, remainingBytes: 0 },
      text: ' \u00b7 512 B/s',
    },
  ];
  for (const { name, args, text } of cases) {
    test(name, () => assert.equal(speedAndTimeLeft(args), text));
  }
});

describe('the speed, smoothed over the last seconds', () => {
  test('is not known before a second of data, then is the bytes over their time', () => {
    const clock = manualClock();
    const rate = createTransferRate(clock);
    rate.record(0);
    const moved = feed(rate, clock, { bytesPerStep: 10_000, forMs: 500 });
    assert.equal(rate.bytesPerSecond(), null);
    feed(rate, clock, { moved, bytesPerStep: 10_000, forMs: 1500 });
    assert.equal(rate.bytesPerSecond(), 200_000);
  });

  test('follows a change of speed within the window, and forgets what came before it', () => {
    const clock = manualClock();
    const rate = createTransferRate(clock);
    rate.record(0);
    let moved = feed(rate, clock, { bytesPerStep: 100_000, forMs: 20_000 });
    assert.equal(rate.bytesPerSecond(), 2_000_000);
    moved = feed(rate, clock, { moved, bytesPerStep: 2_500, forMs: 5000 });
    const halfway = rate.bytesPerSecond();
    assert.ok(halfway < 2_000_000 && halfway > 50_000, `between the two speeds: ${halfway}`);
    feed(rate, clock, { moved, bytesPerStep: 2_500, forMs: 10_000 });
    assert.equal(Math.round(rate.bytesPerSecond()), 50_000);
  });

  test('is gone once nothing has moved for a few seconds, and back when bytes move again', () => {
    const clock = manualClock();
    const rate = createTransferRate(clock);
    rate.record(0);
    const moved = feed(rate, clock, { bytesPerStep: 5_000, forMs: 6000 });
    clock.advance(2900);
    rate.record(moved);
    assert.ok(rate.bytesPerSecond() > 0, 'a short pause keeps it');
    clock.advance(200);
    rate.record(moved);
    assert.equal(rate.bytesPerSecond(), null);
    feed(rate, clock, { moved, bytesPerStep: 5_000, forMs: 100 });
    assert.ok(rate.bytesPerSecond() > 0);
  });

  test('is steady after five seconds from the first byte, however long the batch waited before it', () => {
    const clock = manualClock();
    const rate = createTransferRate(clock);
    rate.record(0);
    clock.advance(30_000);
    rate.record(0);
    assert.equal(rate.isSteady(), false);
    // The first byte moves 50 ms after the wait.
    const moved = feed(rate, clock, { bytesPerStep: 1_000, forMs: 5000 });
    assert.equal(rate.isSteady(), false);
    feed(rate, clock, { moved, bytesPerStep: 1_000, forMs: 50 });
    assert.equal(rate.isSteady(), true);
  });
});
