// The core's "upload-progress" events: a bar and a percentage on the row
// being sent, and the batch's bytes beside the status line.
//
// Events may come faster than frames, and a batch of small files brings one
// or two per file: each event only records its numbers, and one paint per
// frame writes the latest of them. Nothing here reads the layout.
import { formatBytes } from './byte-sizes.js';
import { setUploadRowPercent } from './upload-list.js';

const element = () => document.getElementById('batch-progress');

// The batch's files by path: { size, sent } with size null until known. The
// page learns a file's size from its first progress event or its upload's
// answer, so the total is whole only once every file has started.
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

// A file that ends or waits for another attempt is no longer being sent; one
// that was sent counts whole. `size` is the upload's answer's, when it gave one.
export function fileStoppedSending(path, { uploaded, size }) {
  const file = files.get(path);
  if (!file) return;
  latest.delete(path);
  if (Number(size) > 0) file.size = Number(size);
  file.sent = uploaded ? (file.size ?? 0) : 0;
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
