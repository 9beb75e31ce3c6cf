// The core's "upload-progress" events: a bar and a percentage on the row
// being sent, and the batch's bytes beside the status line.
//
// Events may come faster than frames, and a batch of small files brings one
// or two per file: each event only records its numbers, and one paint per
// frame writes the latest of them. Nothing here reads the layout.
import { formatBytes } from './byte-sizes.js';
import { setUploadRowPercent } from './upload-list.js';

const element = () => document.getElementById('batch-progress');

// The files of the batch still to be sent or sent, by path: { size, sent }
// with size null until known. The page learns a file's size from its first
// progress event or its upload's answer, so the total is whole only once
// every such file has started.
let files = new Map();
const latest = new Map();
let paintRequested = false;

export function startBatchProgress(paths) {
  files = new Map(paths.map((path) => [path, { size: null, sent: 0 }]));
  latest.clear();
  paint();
}

export function endBatchProgress() {
  files = new Map();
  latest.clear();
  element().hidden = true;
}

export function recordUploadProgress({ payload }) {
  const { filePath, sentBytes, totalBytes } = payload ?? {};
  if (!files.has(filePath)) return;
  latest.set(filePath, { sent: Number(sentBytes) || 0, size: Number(totalBytes) || 0 });
  if (paintRequested) return;
  paintRequested = true;
  requestAnimationFrame(() => {
    paintRequested = false;
    paint();
  });
}

// A file sent whole; `size` is its upload's answer's, when it gave one.
export function fileSent(path, size) {
  const file = files.get(path);
  if (!file) return;
  latest.delete(path);
  if (Number(size) > 0) file.size = Number(size);
  file.sent = file.size ?? 0;
  paint();
}

// An attempt that failed: the file waits for another, which starts from 0.
export function fileWaiting(path) {
  const file = files.get(path);
  if (!file) return;
  latest.delete(path);
  file.sent = 0;
  paint();
}

// A file that failed for good or was cancelled will not be sent, so its
// bytes leave the batch's.
export function fileDropped(path) {
  if (!files.delete(path)) return;
  latest.delete(path);
  paint();
}

function paint() {
  for (const [path, { sent, size }] of latest) {
    const file = files.get(path);
    if (!file) continue;
    file.size = size;
    file.sent = Math.min(sent, size);
    setUploadRowPercent(path, size > 0 ? Math.floor((100 * file.sent) / size) : 0);
  }
  latest.clear();
  showBatchBytes();
}

function showBatchBytes() {
  let sent = 0;
  let total = 0;
  let sizesKnown = files.size > 0;
  for (const file of files.values()) {
    sent += file.sent;
    if (file.size === null) sizesKnown = false;
    else total += file.size;
  }
  const text = sizesKnown ? `${formatBytes(sent)} of ${formatBytes(total)}` : `${formatBytes(sent)} sent`;
  const shown = element();
  if (shown.textContent !== text) shown.textContent = text;
  shown.hidden = files.size === 0;
}
