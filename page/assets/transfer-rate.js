// The batch's speed and the time it has left, as the status line tells them:
// "2.1 MB/s · about 4 min left". Pure: the caller records how many bytes
// have gone out and asks at its own times, with a clock it may replace.
import { formatBytes } from './byte-sizes.js';

// The speed is the bytes of the last few seconds over their time, so that
// one quick or slow file does not swing it; below a second of data it is
// not known yet.
const WINDOW_MS = 10000;
const MIN_SPAN_MS = 1000;
// Nothing moving for this long (a wait between attempts, a stalled line):
// there is no speed to tell, rather than one that slowly runs down.
const STILL_MS = 3000;
// The time left swings too much before this much data to be worth telling.
const STEADY_MS = 5000;
// Samples closer than this add nothing to a window of seconds.
const SAMPLE_GAP_MS = 100;

const SEPARATOR = ' \u00b7 ';

export function createTransferRate({ now = () => performance.now() } = {}) {
  // { at, moved }, oldest first; the first one at or before the window's
  // start is kept as its baseline.
  let samples = [];
  let firstMoveAt = null;
  let lastMoveAt = null;

  function prune(at) {
    let keepFrom = 0;
    while (keepFrom + 1 < samples.length && samples[keepFrom + 1].at <= at - WINDOW_MS) keepFrom += 1;
    if (keepFrom > 0) samples = samples.slice(keepFrom);
  }

  return {
    // movedBytes: every byte sent so far, counted once (an attempt sent
    // again counts again, as it goes over the line again).
    record(movedBytes) {
      const at = now();
      const last = samples.at(-1);
      if (last && movedBytes > last.moved) {
        firstMoveAt ??= at;
        lastMoveAt = at;
      }
      const beforeLast = samples.at(-2);
      if (beforeLast && at - beforeLast.at < SAMPLE_GAP_MS) {
        samples[samples.length - 1] = { at, moved: movedBytes };
      } else {
        samples.push({ at, moved: movedBytes });
      }
      prune(at);
    },

    // Bytes a second over the last seconds; null while not known or when
    // nothing has moved lately.
    bytesPerSecond() {
      const at = now();
      if (lastMoveAt === null || at - lastMoveAt >= STILL_MS) return null;
      prune(at);
      const base = samples[0];
      const span = at - base.at;
      if (span < MIN_SPAN_MS) return null;
      const moved = samples.at(-1).moved - base.moved;
      return moved > 0 ? (moved * 1000) / span : null;
    },

    isSteady() {
      return firstMoveAt !== null && now() - firstMoveAt >= STEADY_MS;
    },
  };
}

// Rounded as people say it: seconds to 5 under a minute, minutes under ten
// minutes, then to 5 minutes, and hours from an hour and a half.
export function timeLeftText(seconds) {
  if (!Number.isFinite(seconds) || seconds < 0) return null;
  const roundTo = (value, step) => Math.max(step, Math.round(value / step) * step);
  if (seconds < 57.5) return `about ${roundTo(seconds, 5)} s left`;
  const minutes = seconds / 60;
  if (minutes < 9.5) return `about ${roundTo(minutes, 1)} min left`;
  if (minutes < 90) return `about ${roundTo(minutes, 5)} min left`;
  return `about ${Math.round(minutes / 60)} h left`;
}

// What follows the batch's bytes: the speed once known, and the time left
// once the speed is steady and the bytes still to send are known (null
// while a file's size is not). Empty when the speed is not known.
export function speedAndTimeLeft({ bytesPerSecond, steady, remainingBytes }) {
  if (!(bytesPerSecond > 0)) return '';
  const speed = `${SEPARATOR}${formatBytes(Math.round(bytesPerSecond))}/s`;
  if (!steady || remainingBytes === null || remainingBytes <= 0) return speed;
  return `${speed}${SEPARATOR}${timeLeftText(remainingBytes / bytesPerSecond)}`;
}
