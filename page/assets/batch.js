// Batches of uploads: the queue of pending paths, one batch at a time, files
// sent strictly one after another, temporary failures put back in line.
import { clearBatchNote } from './batch-note.js';
import { invoke } from './bridge.js';
import { DueQueue } from './due-queue.js';
import { errorMessage, normalizeError } from './errors.js';
import { baseName } from './paths.js';
import { uiState } from './state.js';
import { clearUploadRows, setUploadRow } from './upload-list.js';
import { isWorkspaceShown, returnToReadyDropZoneAfter, setDropZone, setFailureStatus, setStatus } from './views.js';

// Waits before the first to fourth retry of one file; the fifth failure is final.
export const retryDelays = [15000, 30000, 60000, 120000];

const SUCCESS_DISPLAY_MS = 3000;
const FAILURE_DISPLAY_MS = 5000;

// Phrases of the core's messages that ask the user to try again, whatever the
// error's type says.
const RETRYABLE_PHRASES = ['too many uploads', 'waiting a moment', 'try again', 'interrupted', "can't reach"];

export function isRetryableUploadError(error) {
  const { message, recoverable, type } = normalizeError(error);
  if (recoverable || type === 'Upload' || type === 'Network') return true;
  const lowered = message.toLowerCase();
  return RETRYABLE_PHRASES.some((phrase) => lowered.includes(phrase));
}

export function enqueuePaths(paths) {
  for (const path of paths) uiState.queuedPaths.add(path);
  processQueue();
}

export async function processQueue() {
  while (canStartBatch() && uiState.queuedPaths.size > 0) {
    const paths = [...uiState.queuedPaths];
    uiState.queuedPaths.clear();
    await runUploadBatch(paths);
  }
}

function canStartBatch() {
  return uiState.appReady && !uiState.uploading && isWorkspaceShown();
}

export async function runUploadBatch(paths) {
  if (paths.length === 0) return;
  if (!canStartBatch()) {
    enqueuePaths(paths);
    return;
  }
  uiState.uploading = true;
  clearUploadRows();
  clearBatchNote();
  setDropZone('uploading', 'Preparing files', 'ZIP files will be expanded first');

  let files;
  try {
    // An archive may hold one name twice; its file is sent, and counted, once.
    files = [...new Set(await invoke('expand_upload_paths', { paths }))];
  } catch (error) {
    uiState.uploading = false;
    const message = errorMessage(error);
    setDropZone('error', 'Could not prepare files', message);
    setFailureStatus(message || 'Could not prepare files');
    return;
  }
  if (files.length === 0) {
    uiState.uploading = false;
    setDropZone('error', 'No files found', 'The selected ZIP did not contain uploadable files');
    setFailureStatus('No files found');
    return;
  }

  for (const path of files) setUploadRow(path, 'queued', 'Queued');
  setDropZone('uploading', `Uploading 0 of ${files.length}`, 'Please keep the app open');
  const tally = await uploadOneByOne(files);
  uiState.uploading = false;
  showSummary(files.length, tally);
}

async function uploadOneByOne(files) {
  const total = files.length;
  const tally = { uploaded: 0, failed: 0 };
  const retryCounts = new Map();
  const finished = new Set();
  // First attempts (due at 0) keep the expansion's order and all come before
  // any retry.
  const workList = new DueQueue();
  for (const path of files) workList.push(0, path);

  while (workList.size > 0) {
    const { dueAt: retryAt, value: path } = workList.pop();
    const wait = retryAt - Date.now();
    if (wait > 0) {
      setStatus(`Waiting ${Math.ceil(wait / 1000)}s before retrying delayed uploads`);
      await sleep(wait);
    }
    if (finished.has(path)) continue;

    const name = baseName(path);
    const position = Math.min(tally.uploaded + tally.failed + 1, total);
    setStatus(`Uploading ${position} of ${total}: ${name}`);
    setDropZone('uploading', `Uploading ${position} of ${total}`, name);
    setUploadRow(path, 'uploading', 'Uploading');

    try {
      await invoke('upload_file', { filePath: path, windowVisible: true });
    } catch (error) {
      const retries = retryCounts.get(path) ?? 0;
      if (isRetryableUploadError(error) && retries < retryDelays.length) {
        const delay = retryDelays[retries];
        retryCounts.set(path, retries + 1);
        setUploadRow(path, 'delayed', retries === 0 ? 'Delayed' : 'Queued');
        setStatus(`Delayed ${name}; retrying in ${delay / 1000}s`);
        workList.push(Date.now() + delay, path);
      } else {
        const message = errorMessage(error);
        tally.failed += 1;
        finished.add(path);
        setUploadRow(path, 'failed', message || 'Failed');
        setFailureStatus(message || `Failed: ${name}`);
      }
      continue;
    }
    tally.uploaded += 1;
    finished.add(path);
    setUploadRow(path, 'complete', 'Uploaded');
  }
  return tally;
}

function showSummary(total, { uploaded, failed }) {
  if (failed > 0) {
    setDropZone('error', `${failed} failed`, `${uploaded} uploaded`);
    setFailureStatus(`${uploaded} uploaded, ${failed} failed`);
    returnToReadyDropZoneAfter(FAILURE_DISPLAY_MS);
    return;
  }
  const filesUploaded = total === 1 ? '1 file uploaded' : `${total} files uploaded`;
  setDropZone('success', total === 1 ? 'Uploaded' : filesUploaded, 'Processing in Corvane');
  setStatus(filesUploaded);
  returnToReadyDropZoneAfter(SUCCESS_DISPLAY_MS);
}

// The core's own progress events; they touch only the status line.
export function showUploadStatus({ payload }) {
  const { kind, filename, message } = payload ?? {};
  if (kind === 'complete') setStatus(`${filename} uploaded`);
  if (kind === 'failed') setFailureStatus(message || `Failed: ${filename}`);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
