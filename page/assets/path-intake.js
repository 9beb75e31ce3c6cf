// The three ways paths reach the page: files opened with the application,
// the drop zone's file dialog, and items dragged onto the window.
import { enqueuePaths, processQueue, runUploadBatch } from './batch.js';
import { invoke, listen, openDialog } from './bridge.js';
import { errorMessage } from './errors.js';
import { UPLOAD_EXTENSIONS } from './file-types.js';
import { uiState } from './state.js';
import {
  setDropZone, setFailureStatus, setFailureStatusBriefly, showDisplayUnderDrag, showReadyDropZone, showUploadView,
} from './views.js';

// A file opened while a drain is in flight may have reached the core after
// the core emptied its list; its event is then remembered and answered by
// one more drain, instead of leaving the file waiting for the next event.
let openedFilesArrivedDuringDrain = false;

export async function drainOpenedFiles() {
  if (uiState.processingOpenedFiles) {
    openedFilesArrivedDuringDrain = true;
    return;
  }
  uiState.processingOpenedFiles = true;
  try {
    const paths = await invoke('drain_opened_files');
    if (paths.length > 0) takeArrivingPaths(paths);
  } catch (error) {
    const message = errorMessage(error);
    setDropZone('error', 'Could not open files', message);
    setFailureStatus(message || 'Could not open files');
  } finally {
    uiState.processingOpenedFiles = false;
  }
  if (openedFilesArrivedDuringDrain) {
    openedFilesArrivedDuringDrain = false;
    await drainOpenedFiles();
  }
}

export async function pickFiles() {
  if (uiState.uploading) return;
  const chosen = await openDialog({
    multiple: true,
    directory: false,
    filters: [{ name: 'Documents and archives', extensions: UPLOAD_EXTENSIONS }],
  });
  await runUploadBatch(dialogResultAsList(chosen));
  await processQueue();
}

function dialogResultAsList(chosen) {
  if (Array.isArray(chosen)) return chosen;
  return chosen ? [chosen] : [];
}

// Files that arrive are the user's next batch: the upload view, where it
// shows, comes back if the history view had taken its place.
function takeArrivingPaths(paths) {
  showUploadView();
  enqueuePaths(paths);
}

function showDragActive() {
  showUploadView();
  setDropZone('active', 'Release to upload', 'Files will go to the selected graph');
}

const NOTHING_USABLE_DROPPED = 'Only files can be dropped here';
const NOTHING_USABLE_SHOWN_MS = 4000;

// The display the drag covered: the running batch's, else the ready one.
function showDragEnded() {
  if (uiState.uploading) showDisplayUnderDrag();
  else showReadyDropZone();
}

function takeDroppedPaths(paths) {
  showDragEnded();
  if (paths.length === 0) {
    setFailureStatusBriefly(NOTHING_USABLE_DROPPED, NOTHING_USABLE_SHOWN_MS);
    return;
  }
  takeArrivingPaths(paths);
}

export function registerPathIntake() {
  const dropZone = document.getElementById('drop-zone');
  dropZone.addEventListener('click', pickFiles);
  dropZone.addEventListener('dragover', (event) => {
    event.preventDefault();
    showDragActive();
  });
  dropZone.addEventListener('dragleave', showDragEnded);
  // Files never get here: the shell takes them before the page sees the drag
  // and delivers their paths. What does get here is a link, a picture or a
  // place the file manager names by a network address, none of which is a
  // file the core can read. Dropped anywhere in the window, not only on the
  // zone, the engine would open it: a link in the user's browser or mail
  // program. Text dragged into a field of the form stays the field's.
  document.addEventListener('dragover', (event) => {
    if (!intoField(event)) event.preventDefault();
  });
  document.addEventListener('drop', (event) => {
    if (intoField(event)) return;
    event.preventDefault();
    takeDroppedPaths([]);
  });
}

function intoField(event) {
  return event.target instanceof Element && event.target.closest('input, textarea') !== null;
}

export function subscribeToWindowDrops() {
  listen('drag-over', showDragActive);
  listen('drag-leave', showDragEnded);
  listen('drag-drop', ({ payload }) => takeDroppedPaths(payload?.paths ?? []));
}

export function subscribeToOpenedFiles() {
  listen('opened-files-ready', drainOpenedFiles);
}
