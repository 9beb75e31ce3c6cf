// The core's "upload-progress" events: a bar and a percentage on the row
// being sent, and the batch's bytes, speed and time left beside the status
// line.
//
// Events may come faster than frames, and a batch of small files brings one
// or two per file: each event, and each file's end, only records numbers,
// and one paint per frame writes the latest of them. Nothing here reads the
// layout.
import { formatBytes } from './byte-sizes.js';
import { createTransferRate, speedAndTimeLeft } from './transfer-rate.js';
import { setUploadRowPercent } from './upload-list.js';

const element = () => document.getElementById('batch-progress');

// The files of the batch still to be sent or sent, by path: { size, sent }
// with size null until known. The core tells the sizes when the batch starts;
// a size it could not tell is learnt from the file's first progress event or
// its upload's answer, and the total is whole only once every such file has
// started. The sums are kept as the files change, so that a file's end costs
// the same in a batch of ten and of ten thousand.
let files = new Map();
const sums = { sent: 0, size: 0, sizesUnknown: 0 };
// The newest event's numbers of each file being sent, not yet painted.
const latest = new Map();
let paintRequested = false;
// Every byte that went out, an attempt sent again counted again: what the
// speed is measured from, unlike the batch's bytes, which a retry takes back.
let moved = 0;
let rate = createTransferRate();
// While nothing moves no event comes, yet the speed must go and the time
// left grow: a paint a second keeps them true.
const QUIET_PAINT_MS = 1000;
let quietPaints = null;

// sizes: the size in bytes of each path in order, null for one not known;
// null as a whole when none is.
export function startBatchProgress(paths, sizes = null) {
  files = new Map();
  Object.assign(sums, { sent: 0, size: 0, sizesUnknown: 0 });
  paths.forEach((path, index) => {
    const size = sizes?.[index];
    const file = { size: Number.isSafeInteger(size) && size >= 0 ? size : null, sent: 0 };
    files.set(path, file);
    sums.size += file.size ?? 0;
    sums.sizesUnknown += file.size === null ? 1 : 0;
  });
  latest.clear();
  moved = 0;
  rate = createTransferRate();
  clearInterval(quietPaints);
  quietPaints = setInterval(requestPaint, QUIET_PAINT_MS);
  requestPaint();
}

export function endBatchProgress() {
  files = new Map();
  latest.clear();
  clearInterval(quietPaints);
  quietPaints = null;
  element().hidden = true;
}

// A held batch has no speed to tell, and once it goes on its speed is
// measured afresh: the still seconds of the pause would drag it down.
export function restartBatchSpeed() {
  rate = createTransferRate();
  requestPaint();
}

export function recordUploadProgress({ payload }) {
  const { filePath, sentBytes, totalBytes } = payload ?? {};
  if (!files.has(filePath)) return;
  latest.set(filePath, { sent: Number(sentBytes) || 0, size: Number(totalBytes) || 0 });
  requestPaint();
}

// A file sent whole; `size` is its upload's answer's, when it gave one.
export function fileSent(path, size) {
  const file = files.get(path);
  if (!file) return;
  latest.delete(path);
  const known = Number(size) > 0 ? Number(size) : file.size;
  setFile(file, { size: known, sent: known ?? 0 });
}

// An attempt that failed: the file waits for another, which starts from 0.
export function fileWaiting(path) {
  const file = files.get(path);
  if (!file) return;
  latest.delete(path);
  setFile(file, { size: file.size, sent: 0 });
}

// A file that failed for good, was cancelled or was found already sent
// will not be sent, so its bytes leave the batch's.
export function fileDropped(path) {
  const file = files.get(path);
  if (!file) return;
  latest.delete(path);
  setFile(file, { size: null, sent: 0 });
  sums.sizesUnknown -= 1;
  files.delete(path);
}

function setFile(file, { size, sent }) {
  moved += Math.max(0, sent - file.sent);
  sums.sent += sent - file.sent;
  sums.size += (size ?? 0) - (file.size ?? 0);
  sums.sizesUnknown += (size === null ? 1 : 0) - (file.size === null ? 1 : 0);
  file.size = size;
  file.sent = sent;
  requestPaint();
}

function requestPaint() {
  if (paintRequested) return;
  paintRequested = true;
  requestAnimationFrame(() => {
    // What the paint itself records needs no frame of its own.
    paint();
    paintRequested = false;
  });
}

function paint() {
  for (const [path, { sent, size }] of latest) {
    const file = files.get(path);
    if (!file) continue;
    setFile(file, { size, sent: Math.min(sent, size) });
    setUploadRowPercent(path, size > 0 ? Math.floor((100 * file.sent) / size) : 0);
  }
  latest.clear();
  // A paint may come after the batch has ended.
  if (files.size === 0) return;
  rate.record(moved);
  const sizesKnown = sums.sizesUnknown === 0;
  const bytes = sizesKnown ? `${formatBytes(sums.sent)} of ${formatBytes(sums.size)}` : `${formatBytes(sums.sent)} sent`;
  const text = bytes + speedAndTimeLeft({
    bytesPerSecond: rate.bytesPerSecond(),
    steady: rate.isSteady(),
    remainingBytes: sizesKnown ? sums.size - sums.sent : null,
  });
  const shown = element();
  if (shown.textContent !== text) shown.textContent = text;
  shown.hidden = false;
}
