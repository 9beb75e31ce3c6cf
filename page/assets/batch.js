// Batches of uploads: the queue of pending paths, one batch at a time, files
// sent strictly one after another, temporary failures put back in line.
import { alreadyInPhrase } from './already-sent.js';
import { clearBatchNote } from './batch-note.js';
import { reportBatchState, showPaused } from './batch-pause.js';
import { showBatchSummary, showPreparationCancelled } from './batch-summary.js';
import { invoke } from './bridge.js';
import { hideDropActions, setDropActions, showPauseOrResume } from './drop-actions.js';
import { DueQueue } from './due-queue.js';
import { errorMessage, normalizeError } from './errors.js';
import { graphArgument } from './file-graph.js';
import { graphLabel } from './graphs.js';
import { baseName } from './paths.js';
import { pendingUploadsChanged } from './pending-uploads.js';
import { RunningBatch } from './running-batch.js';
import { uiState } from './state.js';
import { clearUploadRows, setUploadRow } from './upload-list.js';
import { endBatchProgress, fileSent, fileWaiting, restartBatchSpeed, startBatchProgress } from './upload-progress.js';
import { isWorkspaceShown, setCountdownStatus, setDropZone, setFailureStatus, setStatus, showReadyDropZone } from './views.js';

// Waits before the first to fourth retry of one file; the fifth failure is final.
// The command line takes the same from core/app/batch_retries.h, and a core
// test holds these to those.
export const retryDelays = [15000, 30000, 60000, 120000];

// Phrases of the core's messages that ask the user to try again, whatever the
// error's type says (the same in core/app/batch_retries.h).
const RETRYABLE_PHRASES = ['too many uploads', 'waiting a moment', 'try again', 'interrupted', "can't reach"];

export function isRetryableUploadError(error) {
  const { message, recoverable, type } = normalizeError(error);
  if (recoverable || type === 'Upload' || type === 'Network') return true;
  const lowered = message.toLowerCase();
  return RETRYABLE_PHRASES.some((phrase) => lowered.includes(phrase));
}

// sendAnyway: the user asked for these files whatever was sent before, so
// the core does not look for an earlier upload of them. graph: where they go
// (see file-graph.js), by default the graph shown now. A path already
// waiting keeps the graph it came with.
export function enqueuePaths(paths, { sendAnyway = false, graph = uiState.activeGraphId } = {}) {
  for (const path of paths) {
    if (!uiState.queuedPaths.has(path)) uiState.queuedPaths.set(path, graph);
    if (sendAnyway) uiState.sendAnywayPaths.add(path);
  }
  pendingUploadsChanged();
  processQueue();
}

// Files that arrived while no graph was shown go where the workspace shows
// once it opens: the first graph the user could see and change.
export function queuedPathsTakeShownGraph() {
  for (const [path, graph] of uiState.queuedPaths) {
    if (graph === null) uiState.queuedPaths.set(path, uiState.activeGraphId);
  }
}

export async function processQueue() {
  while (canStartBatch() && uiState.queuedPaths.size > 0) {
    const { paths, graph } = takeQueuedForOneGraph();
    const sendAnyway = new Set(paths.filter((path) => uiState.sendAnywayPaths.delete(path)));
    await runBatch(paths, sendAnyway, graph);
  }
}

// A batch sends into one graph, so that its summary can name it: the first
// waiting path's, with the paths after it that share it, in the order they
// came. The next batch takes the rest.
function takeQueuedForOneGraph() {
  const paths = [];
  let graph;
  for (const [path, pathGraph] of uiState.queuedPaths) {
    if (paths.length === 0) graph = pathGraph;
    else if (pathGraph !== graph) break;
    paths.push(path);
  }
  for (const path of paths) uiState.queuedPaths.delete(path);
  return { paths, graph };
}

function canStartBatch() {
  return uiState.appReady && !uiState.uploading && isWorkspaceShown();
}

// The batch being sent, while one is.
let running = null;

// A batch of the signed-in account: one that a sign-out abandoned may still
// wait for its last upload's answer.
export function isBatchRunning() {
  return running !== null && !running.abandoned;
}

// Whether the batches already have a path: a row of the running batch,
// whatever became of it, a place in its preparation, or one in the queue.
// Made once for a whole list of paths.
export function batchesHavePath() {
  const preparing = new Set(uiState.preparingPaths);
  const rows = running ? uiState.uploadRows : new Map();
  return (path) => uiState.queuedPaths.has(path) || preparing.has(path) || rows.has(path);
}

export function cancelFile(path) {
  running?.cancel(path);
}

// Holds the running batch: the file being sent is stopped and goes first
// again on resume, and nothing else starts meanwhile, nor does any batch
// after it.
export function pauseBatch() {
  if (!running || running.abandoned || !running.pause()) return;
  uiState.batchPaused = true;
  restartBatchSpeed();
  showPauseOrResume(true);
  showPaused();
  reportBatchState('paused');
  pendingUploadsChanged();
}

export function resumeBatch() {
  if (!running?.resume()) return;
  uiState.batchPaused = false;
  restartBatchSpeed();
  // The line says what is sent next as soon as the batch goes on.
  showPauseOrResume(false);
  reportBatchState('running');
  pendingUploadsChanged();
}

// The core cannot stop an expansion, and a large folder or ZIP takes a
// while: a batch stopped while its files are prepared ends at once, and
// their list is dropped when it comes.
export function cancelBatch() {
  const batch = running;
  batch?.cancelAll();
  if (!batch?.preparing) return;
  endBatch();
  showPreparationCancelled();
  processQueue();
}

// A sign-out stops the batch as Cancel does and drops everything of it and
// of the files waiting for the next ones: they were the signed-out account's,
// and the account that signs in next must not send or keep them.
export function dropUploadsForSignOut() {
  const batch = running;
  batch?.abandon();
  if (batch?.preparing) endAbandonedBatch();
  uiState.batchPaused = false;
  uiState.queuedPaths.clear();
  uiState.sendAnywayPaths = new Set();
  uiState.preparingPaths = [];
  uiState.batchGraph = null;
  uiState.failedPaths = [];
  uiState.skippedPaths = [];
  clearUploadRows();
  clearBatchNote();
  endBatchProgress();
  hideDropActions();
  showReadyDropZone();
}

// Files the user chose: each is looked for among those sent before.
export async function runUploadBatch(paths) {
  if (paths.length === 0) return;
  if (!canStartBatch()) {
    enqueuePaths(paths);
    return;
  }
  await runBatch(paths, new Set(), uiState.activeGraphId);
}

// sendAnyway: the paths to send whatever was sent before. graph: where all
// of them go (see file-graph.js).
async function runBatch(paths, sendAnyway, graph) {
  // Made before the first wait, so that a sign-out while the files are
  // prepared reaches it too.
  const batch = new RunningBatch(sendAnyway);
  running = batch;
  uiState.uploading = true;
  uiState.batchGraph = graph;
  uiState.preparingPaths = paths;
  uiState.failedPaths = [];
  uiState.skippedPaths = [];
  setDropActions({ cancel: true, pause: true });
  reportBatchState('running');
  clearUploadRows();
  clearBatchNote();
  setDropZone('uploading', 'Preparing files', 'ZIP files will be expanded first');

  const { files, sizes, error } = await prepareFiles(paths, batch);
  // Cancelled or signed out meanwhile: the batch has ended already.
  if (batch.stopped) return;
  batch.preparing = false;
  if (error) {
    endBatch();
    const message = errorMessage(error);
    setDropZone('error', 'Could not prepare files', message);
    setFailureStatus(message || 'Could not prepare files');
    return;
  }
  uiState.preparingPaths = [];
  if (files.length === 0) {
    endBatch();
    setDropZone('error', 'No files found', 'The selected ZIP did not contain uploadable files');
    setFailureStatus('No files found');
    return;
  }

  for (const path of files) setUploadRow(path, 'queued', 'Queued');
  pendingUploadsChanged();
  startBatchProgress(files, sizes);
  setDropZone('uploading', `Uploading 0 of ${files.length}`, 'Please keep the app open');
  const outcomes = await uploadOneByOne(files, batch);
  if (batch.abandoned) {
    endAbandonedBatch();
    return;
  }
  endBatch();
  uiState.failedPaths = files.filter((path) => outcomes.get(path) === 'failed');
  uiState.skippedPaths = files.filter((path) => outcomes.get(path) === 'skipped');
  showBatchSummary(files.length, outcomes, batch.alreadyIn, graphLabel(graph));
  setDropActions({ retry: uiState.failedPaths.length > 0, sendAnyway: uiState.skippedPaths.length > 0 });
}

// The batch's files, each once, and their sizes for the batch's bytes: one
// call for the whole batch, however many files it has. Sizes are null when
// the core cannot tell them; the bytes then count what has been sent.
async function prepareFiles(paths, batch) {
  let files;
  try {
    // An archive may hold one name twice; its file is sent, and counted, once.
    files = [...new Set(await invoke('expand_upload_paths', { paths }))];
  } catch (error) {
    return { error };
  }
  if (files.length === 0 || batch.stopped) return { files, sizes: null };
  try {
    const sizes = await invoke('file_sizes', { paths: files });
    return { files, sizes: Array.isArray(sizes) && sizes.length === files.length ? sizes : null };
  } catch {
    return { files, sizes: null };
  }
}

// What the sign-out left of the batch: its place, free for the next one.
function endAbandonedBatch() {
  running = null;
  uiState.uploading = false;
  uiState.batchPaused = false;
  reportBatchState('idle');
}

function endBatch() {
  running = null;
  uiState.uploading = false;
  uiState.batchPaused = false;
  reportBatchState('idle');
  uiState.preparingPaths = [];
  endBatchProgress();
  pendingUploadsChanged();
}

async function uploadOneByOne(files, batch) {
  const total = files.length;
  const retryCounts = new Map();
  // First attempts (due at 0) keep the expansion's order and all come before
  // any retry.
  const workList = new DueQueue();
  for (const path of files) workList.push(0, path);

  while (workList.size > 0 && !batch.stopped) {
    const { dueAt: retryAt, value: path } = workList.peek();
    if (batch.outcomes.has(path)) {
      workList.pop();
      continue;
    }
    if (batch.paused) {
      // An upload that ended as the pause came may have written over it.
      showPaused();
      await batch.untilWoken();
      continue;
    }
    const wait = retryAt - batch.now();
    if (wait > 0) {
      setCountdownStatus(Date.now() + wait, (seconds) => `Waiting ${seconds}s before retrying delayed uploads`);
      await batch.waitFor(wait);
      continue;
    }
    workList.pop();

    const name = baseName(path);
    const position = Math.min(batch.outcomes.size + 1, total);
    setStatus(`Uploading ${position} of ${total}: ${name}`);
    setDropZone('uploading', `Uploading ${position} of ${total}`, name);
    setUploadRow(path, 'uploading', 'Uploading');

    let result;
    const retries = retryCounts.get(path) ?? 0;
    batch.sending = path;
    try {
      result = await invoke('upload_file', {
        filePath: path,
        windowVisible: true,
        skipAlreadySent: !batch.sendAnyway.has(path),
        ...graphArgument(uiState.batchGraph),
      });
    } catch (error) {
      const stopped = batch.cancelAsked.has(path) || normalizeError(error).type === 'Cancelled';
      if (stopped && batch.stoppedByPause(path)) {
        // Not an attempt that failed: it keeps its retries, and comes
        // before every other file once resumed.
        fileWaiting(path);
        setUploadRow(path, 'queued', 'Queued');
        workList.push(-Infinity, path);
      } else if (stopped) {
        batch.settle(path, 'cancelled');
      } else if (isRetryableUploadError(error) && retries < retryDelays.length) {
        const delay = retryDelays[retries];
        retryCounts.set(path, retries + 1);
        fileWaiting(path);
        setUploadRow(path, 'delayed', retries === 0 ? 'Delayed' : 'Queued');
        setStatus(`Delayed ${name}; retrying in ${delay / 1000}s`);
        workList.push(batch.now() + delay, path);
      } else {
        const message = errorMessage(error);
        batch.settle(path, 'failed', message || 'Failed');
        setFailureStatus(message || `Failed: ${name}`);
      }
      continue;
    } finally {
      batch.doneSending();
    }
    if (result?.alreadyIn) {
      const { graphName } = result.alreadyIn;
      batch.settleSkipped(path, graphName);
      setStatus(`${name} ${alreadyInPhrase(graphName)}`);
      continue;
    }
    // The backend had the whole file before any cancel reached it.
    fileSent(path, result?.size_bytes);
    batch.settle(path, 'uploaded');
  }
  return batch.outcomes;
}

// Retry failed and Send anyway offer files of the last batch until the next
// batch starts; taking one starts it, so both offers go.
function sendFromLastBatch(paths, options) {
  if (uiState.uploading || paths.length === 0) return;
  uiState.failedPaths = [];
  uiState.skippedPaths = [];
  hideDropActions();
  enqueuePaths(paths, options);
}

// The failed files were meant for the last batch's graph, whatever the
// selector shows now.
export function retryFailed() {
  sendFromLastBatch(uiState.failedPaths, { graph: uiState.batchGraph });
}

// Sent again on purpose, like a new drop: into the graph shown now.
export function sendSkippedAnyway() {
  sendFromLastBatch(uiState.skippedPaths, { sendAnyway: true });
}

// The core's own progress events; they touch only the status line. The core
// tells how an upload ended before it answers it, so while a batch that a
// sign-out abandoned waits for that answer, the events are that upload's and
// no news for the next account.
export function showUploadStatus({ payload }) {
  if (running?.abandoned) return;
  const { kind, filename, message } = payload ?? {};
  if (kind === 'complete') setStatus(`${filename} uploaded`);
  if (kind === 'failed') setFailureStatus(message || `Failed: ${filename}`);
}
