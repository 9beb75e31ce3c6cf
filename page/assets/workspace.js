// Entering the upload view, and catching up with the files that arrived
// (opened with the app, or whole in a watched folder) while the page was
// signed out or still starting.
import { isBatchRunning, processQueue, queuedPathsTakeShownGraph } from './batch.js';
import { loadGraphs, showGraphsStatus } from './graphs.js';
import { drainOpenedFiles } from './path-intake.js';
import { loadLeftFromLastTime } from './resume-panel.js';
import { uiState } from './state.js';
import { setStatus, showReadyDropZone, showWorkspace } from './views.js';
import { drainWatchedFiles } from './watched-files.js';

export async function enterWorkspace() {
  await loadGraphs();
  queuedPathsTakeShownGraph();
  await loadLeftFromLastTime();
  showWorkspace();
  // Signed in again after the session expired during a batch: the batch went
  // on behind the sign-in view, and its display is still the one to show.
  if (isBatchRunning()) return;
  showGraphsStatus();
  showReadyDropZone();
  // Nothing is sent of a batch paused before the quit until the user says so.
  if (uiState.leftPaused) setStatus('Paused');
}

// Never fails: the two steps report their own trouble.
export async function catchUpWithArrivedFiles() {
  await drainOpenedFiles();
  await drainWatchedFiles();
  await processQueue();
}

// Only enterWorkspace can fail here.
export async function enterWorkspaceAndCatchUp() {
  await enterWorkspace();
  await catchUpWithArrivedFiles();
}
